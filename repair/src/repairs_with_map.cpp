// The forms of the repairs that also fill an element map: each runs the repair as its form
// without a map does and then fills the map from the counts before the call and from what the
// report names (the vertex copies, the triangles added). A call that throws leaves the map
// as it was.
#include <vector>

#include "VexCldRepair/degenerate_removal.h"
#include "VexCldRepair/element_map.h"
#include "VexCldRepair/hole_filling.h"
#include "VexCldRepair/non_manifold_edge_resolution.h"
#include "VexCldRepair/non_manifold_vertex_split.h"
#include "VexCldRepair/orientation.h"

namespace vexcld::repair {

namespace {

using T_Mesh = VexCldMeshCleaner::T_Mesh;

// Runs run() and, when map is given, fills it: the counts are read before the call, the
// vertex copies (a member of the report named by copies, or none) and the added triangles
// after it.
template <typename Run, typename Named>
auto WithMap(T_Mesh& mesh, VexCldElementMap* map, Run&& run, Named&& named) {
  const int vertices = map != nullptr ? mesh.GetVertexCount() : 0;
  const int triangles = map != nullptr ? mesh.GetTriangleCount() : 0;
  auto report = run();
  if (map != nullptr) {
    const auto [copies, added] = named(report);
    *map = GetElementMap(mesh, vertices, triangles, copies, added);
  }
  return report;
}

struct VexCldNamed {
  std::vector<VexCldRepairVertexCopy> copies;
  std::vector<int> addedTriangles;
};

}  // namespace

VexCldOrientReport FixOrientation(T_Mesh& mesh, VexCldElementMap* map) {
  return WithMap(mesh, map, [&] { return FixOrientation(mesh); }, [](const auto&) { return VexCldNamed{}; });
}

VexCldRepairEdgeResolution FixNonManifoldEdges(T_Mesh& mesh, VexCldElementMap* map) {
  return WithMap(mesh, map, [&] { return FixNonManifoldEdges(mesh); },
                 [](const auto& report) { return VexCldNamed{report.addedVertices, {}}; });
}

VexCldRepairVertexSplit FixNonManifoldVertices(T_Mesh& mesh, VexCldElementMap* map) {
  return WithMap(mesh, map, [&] { return FixNonManifoldVertices(mesh); },
                 [](const auto& report) { return VexCldNamed{report.addedVertices, {}}; });
}

VexCldDegenerateRemovalReport FixDegenerateTriangles(T_Mesh& mesh, double angleDeg, VexCldElementMap* map) {
  return WithMap(mesh, map, [&] { return FixDegenerateTriangles(mesh, angleDeg); },
                 [](const auto&) { return VexCldNamed{}; });
}

VexCldHoleFillingReport FixHoles(VexCldIndexedMesh& mesh, int maxEdges, int splitEdges, VexCldElementMap* map) {
  return WithMap(mesh, map, [&] { return FixHoles(mesh, maxEdges, splitEdges); },
                 [](const auto& report) { return VexCldNamed{{}, report.addedTriangles}; });
}

VexCldPatchRefinementReport RefineHolePatches(VexCldIndexedMesh& mesh, const VexCldHoleFillingReport& filled,
                                              double densityFactor, VexCldElementMap* map) {
  return WithMap(mesh, map, [&] { return RefineHolePatches(mesh, filled, densityFactor); },
                 [](const auto& report) { return VexCldNamed{{}, report.addedTriangles}; });
}

}  // namespace vexcld::repair
