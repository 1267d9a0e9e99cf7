// Split non-manifold vertices: a vertex whose triangles form more than one fan becomes one
// vertex per fan, all at the same point.
//
// Definition. The fans of a vertex v are the groups of its valid triangles linked to each
// other across the edges at v by the mesh's neighbour links (which exist across manifold edges
// only), whatever a geometric test of the cleaner would say. A vertex of k > 1 fans keeps its
// id for the fan that holds its lowest triangle id; every other fan gets a new vertex at v's
// point (AddVertex) and SetTriangle re-points its corners at v. No triangle is removed, no
// link is lost (the edges at v between fans had none) and no edge gains a use.
//
// Run after FixNonManifoldEdges: the triangles of a non-manifold edge are not linked, so at
// its ends they would fall into fans that only the edge resolution pairs correctly.
//
// Edge cases. Removed triangles take no part. A triangle that names v twice is re-pointed at
// both corners and belongs to the fan of its links. Isolated vertices (no triangle) and the
// vertices added here are left alone. A link to a triangle that does not use v, or one that the
// other triangle does not return, is not followed, and a triangle that the mesh lists for v but
// that does not name v is no part of v's fans.
// The active flags play no part.
//
// Cost. One read of every triangle (GetTriangle; on several threads for a VexCldIndexedMesh,
// whose reads may run at once) settles which vertices have at most one fan by their
// triangles' corners and links; GetVertexTriangles is asked only for the others (a star
// of more than 32 triangles or a triangle naming the vertex twice among them) and for the
// corners of re-pointed triangles. Linear in the mesh, about 30 bytes per triangle of working
// memory; the edits are linear in the triangles around the split vertices.
#ifndef VEXCLD_REPAIR_NON_MANIFOLD_VERTEX_SPLIT_H
#define VEXCLD_REPAIR_NON_MANIFOLD_VERTEX_SPLIT_H

#include <VexCldMeshCleaner>

#include "VexCldRepair/element_map.h"
#include "VexCldRepair/repair_api.h"
#include "VexCldRepair/vertex_copy.h"

namespace vexcld::repair {

struct VexCldRepairVertexSplit : VexCldRepairDetachment {
  int splitVertices = 0;  // vertices of more than one fan
};

// Exceptions of the mesh pass to the caller; the edits made before stay in the mesh.
VEXCLD_REPAIR_API VexCldRepairVertexSplit FixNonManifoldVertices(VexCldMeshCleaner::T_Mesh& mesh);
// The same, also filling *map (when not null) with the map of the call: element_map.h gives
// its rules and cost. Each vertex copy names its source; no triangle is made or
// removed.
VEXCLD_REPAIR_API VexCldRepairVertexSplit FixNonManifoldVertices(VexCldMeshCleaner::T_Mesh& mesh,
                                                                 VexCldElementMap* map);

}  // namespace vexcld::repair

#endif
