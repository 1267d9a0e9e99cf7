// Reads of points, corners and edges that the hole filling and the patch refinement share;
// internal to the repair library.
#ifndef VEXCLD_REPAIR_SRC_MESH_READS_H
#define VEXCLD_REPAIR_SRC_MESH_READS_H

#include <array>

#include <VexCldMeshCleaner>

#include "hole_triangulation.h"
#include "vertex_fans.h"

namespace vexcld::repair::detail {

inline Point3 GetPoint(VexCldMeshCleaner::T_Mesh& mesh, int v) {
  Point3 p;
  mesh.GetVertexCoordinates(v, p.data());
  return p;
}

inline std::array<int, 3> GetCorners(VexCldMeshCleaner::T_Mesh& mesh, int t) {
  const VexCldRepairTriangle triangle = GetTriangleCorners(mesh, t);
  return {triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]};
}

// Whether a valid triangle of a has b as a corner, so that an edge joins them.
inline bool IsJoined(VexCldMeshCleaner::T_Mesh& mesh, int a, int b) {
  for (const int t : GetVertexStar(mesh, a)) {
    const std::array<int, 3> c = GetCorners(mesh, t);
    if (c[0] == b || c[1] == b || c[2] == b) return true;
  }
  return false;
}

}  // namespace vexcld::repair::detail

#endif
