// The split of vertices whose triangles form more than one fan.
//
// One snapshot of the mesh settles, on several threads, which vertices certainly have at most
// one fan (each answer depends on the snapshot alone, not on the threads). The others are
// walked through the mesh in increasing ids as before. A split re-points triangles and the
// mesh relinks the edges around them, so the corners of every re-pointed triangle are walked
// through the mesh too when their turn comes.
#include "VexCldRepair/non_manifold_vertex_split.h"

#include "mesh_snapshot.h"
#include "vertex_fans.h"
#include "work_threads.h"

namespace vexcld::repair {

namespace {

// Marks the corners of t as the mesh holds them now. Re-pointing t changes the uses of edges
// between its old and new corners only, so the mesh relinks no other edge, and a vertex's
// fans depend on the links of the edges at it alone.
void MarkCorners(VexCldMeshCleaner::T_Mesh& mesh, int t, std::vector<unsigned char>& walkAgain) {
  for (const int corner : detail::GetTriangleCorners(mesh, t).vertices) {
    if (corner >= 1 && static_cast<std::size_t>(corner) < walkAgain.size()) {
      walkAgain[static_cast<std::size_t>(corner)] = 1;
    }
  }
}

}  // namespace

VexCldRepairVertexSplit FixNonManifoldVertices(VexCldMeshCleaner::T_Mesh& mesh) {
  VexCldRepairVertexSplit report;
  // The copies added on the way have one fan each: only the vertices there at the start.
  const detail::MeshSnapshot snapshot = detail::ReadMeshSnapshot(mesh);
  const int vertexCount = snapshot.vertexCount;
  std::vector<unsigned char> walk(static_cast<std::size_t>(vertexCount) + 1, 0);
  detail::RunSlices(detail::WorkThreads(vertexCount), static_cast<std::size_t>(vertexCount),
                      [&](std::size_t, std::size_t begin, std::size_t end) {
                        for (std::size_t v = begin + 1; v <= end; ++v) {
                          walk[v] = detail::HasAtMostOneFan(snapshot, static_cast<int>(v)) ? 0 : 1;
                        }
                      });
  detail::VexCldRepairFanWalker walker;
  for (int v = 1; v <= vertexCount; ++v) {
    if (walk[static_cast<std::size_t>(v)] == 0) continue;
    const int fans = walker.GetVertexFans(mesh, v);
    if (fans < 2) continue;
    ++report.splitVertices;
    for (int f = 1; f < fans; ++f) {
      detail::MoveToCopy(mesh, v, walker.GetFan(f), report);
      for (const int t : walker.GetFan(f)) MarkCorners(mesh, t, walk);
    }
  }
  detail::FinishDetachment(report);
  return report;
}

}  // namespace vexcld::repair
