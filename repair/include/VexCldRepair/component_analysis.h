// Component analysis: what each connected component of a mesh is, read through T_Mesh only.
//
// Definitions. Only valid triangles take part (IsValidTriangle; active flags play no part).
// - A triangle's winding is its corners in order, reversed when its orientation byte is
//   non-zero: the rule of the cleaner's GetNonOrientableTriangles.
// - Two triangles are linked across edge k of t when GetTriangle(t) names u in slot k and
//   GetTriangle(u) names t in a slot over the same undirected edge. The host links only
//   across manifold edges; a one-sided link, or one to a removed or out-of-range triangle
//   or to t itself, is no link.
// - A component is a maximal set of triangles connected by links. Components that meet at
//   a non-manifold edge or at a vertex alone are separate components.
// - An edge is an unordered pair of different vertices that a triangle slot joins. A slot
//   whose two corners are one vertex is no edge. The triangles of an edge are the distinct
//   valid triangles of the whole mesh with a slot on it (a triangle folded onto the edge,
//   corners a, b, a, counts once). A free edge has one triangle, a non-manifold edge three
//   or more.
// - Closed: every edge slot of its triangles is linked, so every edge it uses has exactly
//   two triangles, both in it. An isolated triangle is open (three free edges).
// - Winding consistent: every link runs the shared edge in opposite directions in its two
//   triangles. Orientable: some choice of flips would make it winding consistent (a Möbius
//   strip or a Klein bottle is not; a shuffled closed surface is).
// - Boundary loops: the connected pieces of the graph of its free edges. Two loops that
//   touch at a vertex count as one.
// - Euler characteristic: V - E + F over the distinct vertices and edges its triangles use.
//   A vertex or edge shared with another component counts in both.
// - Signed volume (closed components only, 0 for open ones): the sum over its triangles of
//   det(a - o, b - o, c - o) / 6 with the windings as given and o the first corner of its
//   largest triangle. Positive for a consistent surface whose windings face outward; for an
//   inconsistent one it is a number without meaning.
// - Area: the sum of |(b - a) x (c - a)| / 2 of its triangles.
// Degenerate triangles take part like any other: zero area, and an edge slot whose two
// corners are one vertex neither links nor counts. A triangle with three equal corners is a
// component of one vertex, no edge and one face, closed (it has no edge slot to be free).
//
// Errors: a valid triangle with a corner outside 1..GetVertexCount() is refused with
// std::invalid_argument naming it. The mesh is never changed.
// Cost: linear in the triangle and vertex counts: one GetTriangle per triangle, three
// GetVertexCoordinates per valid triangle for the areas and three more for one of a closed
// component (the volume). Working memory: about 37 bytes per triangle at its peak, while the
// links are checked and the components labelled, and about 31 while each vertex's corners
// are counted (sized by GetTriangleCount() and GetVertexCount(), whatever number of them is
// valid or used). A large VexCldIndexedMesh, whose reads may run at once, is read on several
// threads; the result does not depend on their number.
#ifndef VEXCLD_REPAIR_COMPONENT_ANALYSIS_H
#define VEXCLD_REPAIR_COMPONENT_ANALYSIS_H

#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldRepair/repair_api.h"

namespace vexcld::repair {

struct VexCldComponentReport {
  int lowestTriangle = 0;   // its lowest triangle id
  int largestTriangle = 0;  // its triangle of largest area, lowest id on a tie
  int triangleCount = 0;
  int vertexCount = 0;
  int edgeCount = 0;
  int eulerCharacteristic = 0;  // vertexCount - edgeCount + triangleCount
  int freeEdges = 0;
  int nonManifoldEdges = 0;
  int boundaryLoops = 0;
  bool closed = false;
  bool orientable = false;
  bool windingConsistent = false;
  double area = 0.0;
  double signedVolume = 0.0;  // closed components only
};

struct VexCldMeshAnalysis {
  // In increasing order of their lowest triangle id.
  std::vector<VexCldComponentReport> components;
  // Component index of each triangle id t at componentOf[t - 1]; -1 for a removed one.
  std::vector<int> componentOf;
  // Over the whole mesh: the vertices, edges and triangles that valid triangles use.
  int vertexCount = 0;
  int edgeCount = 0;
  int triangleCount = 0;
  int eulerCharacteristic = 0;
  int freeEdges = 0;
  int nonManifoldEdges = 0;
  int boundaryLoops = 0;  // sum over the components
  int closedComponents = 0;
  int orientableComponents = 0;
  int nonOrientableComponents = 0;
  int consistentComponents = 0;
  bool windingConsistent = true;  // every component is
  double area = 0.0;
  double signedVolume = 0.0;  // sum over the closed components
};

// Analyses the mesh as it stands; see the header comment for the definitions.
VEXCLD_REPAIR_API VexCldMeshAnalysis GetComponentAnalysis(VexCldMeshCleaner::T_Mesh& mesh);

}  // namespace vexcld::repair

#endif
