// Safe degenerate removal: takes out degenerate triangles by local edits that keep the surface
// manifold, its boundary and its bounding box, and leaves (and counts) those it cannot.
//
// Definition. A triangle is degenerate at a limit of angleDeg degrees when one of its corner
// angles is at or below the limit, by the cleaner's small-angle test: |e_i| |e_j| sin(limit)
// >= |e_i x e_j| for two edges that meet at a corner. At 0 (the default) these are exactly the
// zero-area triangles. The cleaner's needle test sorts each into
// - a needle (one short edge: the foot of the perpendicular from the corner opposite the
//   longest edge falls within a fifth of its length from one end; also a triangle whose three
//   corners coincide), removed by collapsing its shortest edge a-b onto one endpoint: the
//   triangles of both a and b are removed, those of b alone are re-pointed at a (SetTriangle)
//   and b is left without triangles. No vertex moves. The kept endpoint is the boundary one
//   when only one is on the boundary; a collapse of an inner edge between two boundary vertices
//   is refused. Otherwise the lower id is kept, unless losing the other would shrink the
//   bounding box (it holds a bound that the kept one does not share).
// - a cap (no short edge: a corner over the middle of the longest edge), removed by flipping
//   its longest edge a-b with the neighbour (b, a, d) across it: (a, b, c) and (b, a, d)
//   become (c, a, d) and (c, d, b) in the same two ids, which keeps their winding.
// Each edit is made only where
// - the link condition holds: the vertices joined to both a and b are exactly the corners
//   opposite a-b (collapse), and c-d is an edge of no triangle yet (flip);
// - the edge is in at most two triangles (collapse) or in exactly two, linked to each other,
//   wound oppositely and of one orientation byte (flip);
// - the result has no edge in more than two triangles and no two triangles of one vertex set;
// - no changed triangle turns over (its normal keeps a positive dot product with the old one,
//   or with the sum of the two old ones for a flip);
// - no re-pointed triangle becomes degenerate at the limit, and the two triangles of a flip
//   hold fewer degenerate ones than the cap and its neighbour did;
// - no vertex but b is left without triangles.
// Triangles are tried in increasing ids, in passes until a pass changes nothing. Since no edit
// makes a new degenerate triangle, every edit lowers their number, and the triangles left are
// those that no edit can remove in the mesh as it ends: a second run changes nothing.
//
// Edge cases. Removed triangles take no part; the active flags play no part. A triangle that
// names a vertex twice is left. A cap whose longest edge is on the boundary or non-manifold is
// left. A degenerate triangle that an edit near it made non-degenerate is neither removed nor
// left. Non-finite coordinates make a triangle no candidate, or fail the normal test.
//
// Errors. An angle that is not a number in [0, 60) (at 60 every triangle has a corner at or
// below the limit), or a valid triangle with a corner outside 1..GetVertexCount(), is refused
// with std::invalid_argument before anything changes. An exception from the host passes to the
// caller with the calls made before it in the mesh: a collapse cut short may have removed the
// triangles of its edge without re-pointing all of b's, a flip cut short has set only the cap.
//
// Cost. One read of every vertex's point and one pass over the triangles to find the candidates
// and the bounds (both on several threads for a large VexCldIndexedMesh, whose reads may run
// at once; the result does not depend on them); then, per pass, the
// stars of the two or four vertices of each remaining candidate. Passes beyond the first only
// happen where one edit unblocks another.
#ifndef VEXCLD_REPAIR_DEGENERATE_REMOVAL_H
#define VEXCLD_REPAIR_DEGENERATE_REMOVAL_H

#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldRepair/element_map.h"
#include "VexCldRepair/repair_api.h"

namespace vexcld::repair {

// A needle's edge collapsed: removed lost its triangles to kept.
struct VexCldCollapsedEdge {
  int triangle = 0;  // the needle
  int kept = 0;
  int removed = 0;
};

// A cap's longest edge a-b flipped to c-d; triangle is the cap, neighbour the one across a-b.
struct VexCldFlippedEdge {
  int triangle = 0;
  int neighbour = 0;
  int vertexA = 0;
  int vertexB = 0;
  int vertexC = 0;
  int vertexD = 0;
};

struct VexCldDegenerateRemovalReport {
  std::vector<int> removedTriangles;  // in increasing ids
  std::vector<VexCldCollapsedEdge> collapsedEdges;  // in the order made
  std::vector<VexCldFlippedEdge> flippedEdges;      // in the order made
  std::vector<int> leftTriangles;  // still degenerate at the end, in increasing ids
  int leftCount = 0;
};

VEXCLD_REPAIR_API VexCldDegenerateRemovalReport FixDegenerateTriangles(VexCldMeshCleaner::T_Mesh& mesh,
                                                                      double angleDeg = 0.0);
// The same, also filling *map (when not null) with the map of the call: element_map.h gives
// its rules and cost. No vertex is made (a collapsed end b stays, without
// triangles: a compaction drops it); the removed triangles are kRemovedElement.
VEXCLD_REPAIR_API VexCldDegenerateRemovalReport FixDegenerateTriangles(VexCldMeshCleaner::T_Mesh& mesh,
                                                                      double angleDeg, VexCldElementMap* map);

}  // namespace vexcld::repair

#endif
