// Orientation: makes every orientable component winding consistent by flipping triangles.
//
// Components, links, windings and closure are those of component_analysis.h. A flip is a
// SetTriangle with corners 1 and 2 swapped (a, b, c becomes a, c, b); the orientation byte
// and the active flag stay. No triangle is removed or added, no vertex moves.
//
// Each component is walked breadth first from its largest triangle (largest area, lowest id
// on a tie); every triangle reached is flipped when the link it was reached by runs the
// shared edge the same way in both triangles. Then, for an orientable component, which of
// its two orientations it keeps:
// - closed: the one of positive signed volume (faces outward), unless the component lies
//   inside an odd number of other closed orientable components (a cavity), where it takes
//   negative volume (faces inward). Inside means: the centroid of its largest triangle has a
//   winding number of magnitude above 1/2 with respect to the other component. A closed
//   component of zero signed volume keeps the walk's orientation, its largest triangle as
//   given.
// - open: the one that agrees with the larger share of its area as given, so that the
//   flipped triangles carry at most half its area; on a tie the largest triangle as given.
// A non-orientable component keeps the walk's flips, its largest triangle as given, and is
// reported with the links that stay inconsistent (its contradiction edges); nothing of it is
// removed. Afterwards the cleaner's GetNonOrientableTriangles lists exactly those pairs
// (but for two triangles linked across more than one edge, which that query compares at the
// first slot that names the other).
//
// Edge cases: removed triangles are passed over; degenerate triangles are flipped like any
// other (their winding still decides their links). Components that meet at a non-manifold
// edge are oriented independently. A component touching another at the test point gives a
// winding number near 1/2 and may count either way.
//
// Errors: a valid triangle with a corner outside 1..GetVertexCount() is refused with
// std::invalid_argument before anything changes. An exception from the host's SetTriangle
// leaves the flips made before it (each flip leaves a valid mesh) and propagates.
// Cost: linear in the mesh size apart from the nesting test, which for each closed
// component visits the triangles of every other closed component whose bounding box holds
// its test point. A component of 1024 triangles or more whose box holds enough test points
// (test points times triangles at least 2^22) is tested through a grid of its triangles in
// the y-z plane instead: the signed crossings of a ray along +x, the same integer as the
// winding number, built once in linear time and read per point in the triangles of one
// cell; a ray that meets an edge or a vertex falls back to the solid angles. (Many small
// solids in the box of one large surface, a scan's debris, cost so about one pass over the
// surface instead of one per solid.) A large
// VexCldIndexedMesh, whose reads may run at once, is read on several threads (the flips are
// written from the calling thread); the result does not depend on their number.
#ifndef VEXCLD_REPAIR_ORIENTATION_H
#define VEXCLD_REPAIR_ORIENTATION_H

#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldRepair/element_map.h"
#include "VexCldRepair/repair_api.h"

namespace vexcld::repair {

// A link left inconsistent in a non-orientable component: triangles t < u across the edge
// of vertices a < b.
struct VexCldContradictionEdge {
  int triangle = 0;
  int neighbour = 0;
  int vertexA = 0;
  int vertexB = 0;
};

struct VexCldNonOrientableComponent {
  int largestTriangle = 0;  // where the walk started
  int triangleCount = 0;
  std::vector<VexCldContradictionEdge> contradictions;
};

struct VexCldOrientReport {
  std::vector<int> flippedTriangles;  // increasing ids
  int orientedComponents = 0;         // orientable components, all consistent now
  int changedComponents = 0;          // of those, the ones with at least one flip
  int cavities = 0;                   // closed components turned to face inward
  std::vector<VexCldNonOrientableComponent> nonOrientable;  // by lowest triangle id
};

// Orients the mesh in place as described above and reports what it did.
VEXCLD_REPAIR_API VexCldOrientReport FixOrientation(VexCldMeshCleaner::T_Mesh& mesh);
// The same, also filling *map (when not null) with the map of the call: element_map.h gives
// its rules and cost. No vertex or triangle is made or removed: each keeps its id.
VEXCLD_REPAIR_API VexCldOrientReport FixOrientation(VexCldMeshCleaner::T_Mesh& mesh, VexCldElementMap* map);

}  // namespace vexcld::repair

#endif
