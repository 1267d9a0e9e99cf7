// The flat read of a mesh's triangles and the size and one triangle of each vertex's star.
#include "mesh_snapshot.h"

#include <atomic>

#include <VexCldIndexedMesh.h>

#include "VexCldCommon/threads.h"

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

MeshSnapshot ReadMeshSnapshot(VexCldMeshCleaner::T_Mesh& mesh, std::size_t threads) {
  MeshSnapshot s;
  const int triangles = mesh.GetTriangleCount();
  const int vertices = mesh.GetVertexCount();
  s.triangleCount = triangles > 0 ? triangles : 0;
  s.vertexCount = vertices > 0 ? vertices : 0;
  const auto n = static_cast<std::size_t>(s.triangleCount);
  s.triangles.resize(n);
  s.valid.resize(n);
  s.starSize.assign(static_cast<std::size_t>(s.vertexCount) + 1, 0);
  s.someTriangle.assign(static_cast<std::size_t>(s.vertexCount) + 1, 0);
  // Only the project's host promises that its reads may run on several threads at once.
  if (dynamic_cast<VexCldIndexedMesh*>(&mesh) == nullptr) threads = 1;
  common::RunOnSlices(threads, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    ReadSlice(mesh, s, begin, end);
  });
  return s;
}

}  // namespace vexcld::repair::detail
