// The fans around a vertex: its triangles grouped by the neighbour links across the edges
// that meet at the vertex. Shared by the edge resolution and the vertex split; internal to
// the repair library.
#ifndef VEXCLD_REPAIR_VERTEX_FANS_H
#define VEXCLD_REPAIR_VERTEX_FANS_H

#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldRepair/vertex_copy.h"

namespace vexcld::repair::detail {

// The corners and neighbours of one triangle as the mesh reports them.
struct VexCldRepairTriangle {
  int vertices[3] = {0, 0, 0};
  int neighbours[3] = {0, 0, 0};
};

VexCldRepairTriangle GetTriangleCorners(VexCldMeshCleaner::T_Mesh& mesh, int t);

struct MeshSnapshot;

// Whether the valid triangles that name v in the snapshot form at most one fan, each naming v
// once, for a mesh whose vertex lists hold exactly those triangles: then the fan walker finds
// one fan or none there. False also when the answer would take longer to find than the
// walker takes (a star of more than 32 triangles). Reads the snapshot only.
bool HasAtMostOneFan(const MeshSnapshot& snapshot, int v);

// The valid triangles that use v, increasing and each once, whatever order the mesh lists
// them in. Empty for an id outside 1..GetVertexCount().
std::vector<int> GetVertexStar(VexCldMeshCleaner::T_Mesh& mesh, int v);
void ReadVertexStar(VexCldMeshCleaner::T_Mesh& mesh, int v, std::vector<int>& star);

// The fans around a vertex, with scratch memory kept from one vertex to the next.
class VexCldRepairFanWalker {
 public:
  // The fans of v: the triangles of its star grouped by links across the edges at v that both
  // triangles state (a link to a triangle outside the star is not followed). Returns their
  // number; GetFan(f) gives fan f in increasing ids, fans in increasing order of their lowest
  // id, until the next call.
  int GetVertexFans(VexCldMeshCleaner::T_Mesh& mesh, int v);
  const std::vector<int>& GetFan(int f) const { return _fans[static_cast<std::size_t>(f)]; }

  // The triangles reachable from seeds (triangles that use v) across links of edges at v,
  // seeds included, in increasing ids.
  std::vector<int> GetVertexFan(VexCldMeshCleaner::T_Mesh& mesh, int v, const std::vector<int>& seeds);

 private:
  void ReadStar(VexCldMeshCleaner::T_Mesh& mesh, int v);
  // Marks with fan every star triangle reachable from star position start.
  void Walk(int v, int start, int fan);

  std::vector<int> _star;
  std::vector<VexCldRepairTriangle> _triangles;  // of _star, read once
  std::vector<int> _fanOf;                       // fan of each star position, -1 unmarked
  std::vector<int> _queue;
  std::vector<std::vector<int>> _fans;
};

// Adds a vertex at the point of source and re-points every corner at source of the given
// triangles to it (both corners of a triangle that names source twice); both go to report,
// whose re-pointed list FinishDetachment puts in order.
void MoveToCopy(VexCldMeshCleaner::T_Mesh& mesh, int source, const std::vector<int>& triangles,
                VexCldRepairDetachment& report);
void FinishDetachment(VexCldRepairDetachment& report);

}  // namespace vexcld::repair::detail

#endif
