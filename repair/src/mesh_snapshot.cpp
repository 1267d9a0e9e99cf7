// The flat read of a mesh's triangles and the size and one triangle of each vertex's star.
#include "mesh_snapshot.h"

#include <algorithm>
#include <atomic>

#include "work_threads.h"

namespace vexcld::repair::detail {

namespace {

// Reads triangles [begin, end) (0-based) into the snapshot; the star counts are shared with
// the other slices, so they are updated atomically.
void ReadSlice(VexCldMeshCleaner::T_Mesh& mesh, MeshSnapshot& s, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const int t = static_cast<int>(i) + 1;
    SnapshotTriangle& triangle = s.triangles[i];
    s.valid[i] = mesh.IsValidTriangle(t) != 0 ? 1 : 0;
    if (s.valid[i] == 0) {
      triangle = SnapshotTriangle{{0, 0, 0}, {0, 0, 0}};
      continue;
    }
    unsigned char orientation = 0;
    mesh.GetTriangle(t, triangle.vertices, triangle.neighbours, orientation);
    const int* c = triangle.vertices;
    for (int k = 0; k < 3; ++k) {
      // A triangle that names a vertex twice is in its star once.
      if (c[k] < 1 || c[k] > s.vertexCount || (k > 0 && c[k] == c[0]) || (k == 2 && c[2] == c[1])) continue;
      const auto v = static_cast<std::size_t>(c[k]);
      std::atomic_ref<int>(s.starSize[v]).fetch_add(1, std::memory_order_relaxed);
      std::atomic_ref<int>(s.someTriangle[v]).store(t, std::memory_order_relaxed);
    }
  }
}

}  // namespace

MeshCounts GetMeshCounts(VexCldMeshCleaner::T_Mesh& mesh) {
  const int triangles = mesh.GetTriangleCount();
  const int vertices = mesh.GetVertexCount();
  return {triangles > 0 ? triangles : 0, vertices > 0 ? vertices : 0};
}

MeshSnapshot ReadMeshSnapshot(VexCldMeshCleaner::T_Mesh& mesh) {
  MeshSnapshot s;
  const MeshCounts counts = GetMeshCounts(mesh);
  s.triangleCount = counts.triangles;
  s.vertexCount = counts.vertices;
  const auto n = static_cast<std::size_t>(s.triangleCount);
  s.triangles.resize(n);
  s.valid.resize(n);
  s.starSize.assign(static_cast<std::size_t>(s.vertexCount) + 1, 0);
  s.someTriangle.assign(static_cast<std::size_t>(s.vertexCount) + 1, 0);
  RunSlices(
      ReadThreads(mesh, s.triangleCount), n,
      [&](std::size_t, std::size_t begin, std::size_t end) { ReadSlice(mesh, s, begin, end); },
      [&] {
        std::fill(s.starSize.begin(), s.starSize.end(), 0);
        std::fill(s.someTriangle.begin(), s.someTriangle.end(), 0);
      });
  return s;
}

}  // namespace vexcld::repair::detail
