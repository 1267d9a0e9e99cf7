// One read of every triangle of a mesh through T_Mesh into flat arrays, with each vertex's
// number of triangles and one of them: what the repairs that look at every vertex's fans
// read instead of asking the mesh for one vertex's triangles at a time.
#ifndef VEXCLD_REPAIR_SRC_MESH_SNAPSHOT_H
#define VEXCLD_REPAIR_SRC_MESH_SNAPSHOT_H

#include <VexCldMeshCleaner>

#include "large_buffer.h"

namespace vexcld::repair::detail {

// A triangle as GetTriangle gave it; left unset until read (see LargeBufferAllocator).
struct SnapshotTriangle {
  int vertices[3];
  int neighbours[3];
};

struct MeshSnapshot {
  int triangleCount = 0;  // GetTriangleCount(), negative taken as 0
  int vertexCount = 0;    // GetVertexCount(), negative taken as 0
  // Triangle t at triangles[t - 1] as GetTriangle gave it, valid[t - 1] its IsValidTriangle;
  // zeros for a removed one.
  LargeVector<SnapshotTriangle> triangles;
  LargeVector<unsigned char> valid;
  // Per vertex v (1..vertexCount) at index v: the number of valid triangles that name it
  // (once each) and one of them (0 for none).
  LargeVector<int> starSize;
  LargeVector<int> someTriangle;

  bool NamesVertex(int t, int v) const {
    const int* c = triangles[static_cast<std::size_t>(t - 1)].vertices;
    return c[0] == v || c[1] == v || c[2] == v;
  }
};

// GetTriangleCount() and GetVertexCount(), negative ones taken as 0.
struct MeshCounts {
  int triangles = 0;
  int vertices = 0;
};
MeshCounts GetMeshCounts(VexCldMeshCleaner::T_Mesh& mesh);

// One IsValidTriangle and one GetTriangle per triangle id; corners outside
// 1..GetVertexCount() count for no vertex. Linear in the triangle and vertex counts. A large
// VexCldIndexedMesh, whose reads may run at once, is read on several threads; any other mesh
// on the calling thread alone. The snapshot does not depend on the threads.
MeshSnapshot ReadMeshSnapshot(VexCldMeshCleaner::T_Mesh& mesh);

}  // namespace vexcld::repair::detail

#endif
