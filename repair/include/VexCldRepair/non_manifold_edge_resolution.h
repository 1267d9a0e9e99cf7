// Resolve non-manifold edges: an edge used by more than two triangles is undone by pairing its
// triangles and giving every pair but one its own copies of the edge's two vertices.
//
// Definition. An edge {a, b} (a != b) is used once by every edge slot of a valid triangle that
// joins a and b; it is non-manifold when it has more than two uses. Its triangles are ordered
// by the angle of their third corner around the edge (measured in the plane across the edge)
// and paired greedily among neighbours in that order: a pair already joined around one of the
// edge's ends (in one fan there, as the two sides of a surface that a flap stands on) comes
// first, since parting it would cut that fan; among equals the two with the smallest angle
// between them close the surface best. The pair formed leaves the order and the pairing goes
// on over the rest. The first pair formed keeps a and b. Every other group
// gets a new vertex at the point of a and one at the point of b (AddVertex), and SetTriangle
// re-points it to them, so that no edge keeps more than two uses and no triangle is lost.
// At each end the copy takes over the group's whole fan (its triangles and the triangles linked
// to them around that end), so that a sheet or a closed part leaves in one piece and opens no
// free edge; when that fan also holds a triangle of another group on the edge (the sheets
// meet around that end), only the group's own triangles move, opening free edges beside them
// (whose far ends may become vertices of two fans, which FixNonManifoldVertices then splits).
// An edge of an odd count of triangles leaves one triangle unpaired: it is detached alone and
// its edge becomes a free edge. Edges that a move splits are checked again, so that on return
// the mesh has no non-manifold edge.
//
// Edge cases. Removed (invalid) triangles take no part. A triangle that uses the edge twice
// (corners a, b, a) is never paired: it is detached alone. A triangle whose third corner lies on
// the edge's line (zero area), or names an id outside the vertex range, is ordered at angle 0. An edge whose two ends are one vertex is
// no edge. Isolated vertices and vertices away from non-manifold edges are left alone. The
// active flags play no part: every valid triangle counts.
//
// Cost. Finding the edges walks every triangle once and, for each of its edge slots without a
// neighbour, the triangles of one end; resolving an edge is linear in the triangles around its
// two ends (a sort of the edge's own few triangles aside).
//
// Run before FixNonManifoldVertices: a non-manifold edge makes its two vertices non-manifold
// as well, and the split is defined over the links that only manifold edges have.
#ifndef VEXCLD_REPAIR_NON_MANIFOLD_EDGE_RESOLUTION_H
#define VEXCLD_REPAIR_NON_MANIFOLD_EDGE_RESOLUTION_H

#include <VexCldMeshCleaner>

#include "VexCldRepair/element_map.h"
#include "VexCldRepair/repair_api.h"
#include "VexCldRepair/vertex_copy.h"

namespace vexcld::repair {

struct VexCldRepairEdgeResolution : VexCldRepairDetachment {
  int resolvedEdges = 0;  // non-manifold edges found and undone (a split part counts again)
};

// Exceptions of the mesh pass to the caller; the edits made before stay in the mesh.
VEXCLD_REPAIR_API VexCldRepairEdgeResolution FixNonManifoldEdges(VexCldMeshCleaner::T_Mesh& mesh);
// The same, also filling *map (when not null) with the map of the call: element_map.h gives
// its rules and cost. Each vertex copy names its source; no triangle is made or
// removed.
VEXCLD_REPAIR_API VexCldRepairEdgeResolution FixNonManifoldEdges(VexCldMeshCleaner::T_Mesh& mesh,
                                                                 VexCldElementMap* map);

}  // namespace vexcld::repair

#endif
