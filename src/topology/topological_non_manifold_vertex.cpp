// The fan walk around one vertex over neighbour links, each triangle asked of the mesh.
#include <memory>

#include "../mesh/visiting_rule.h"
#include "fan_walk.h"

unsigned char VexCldMeshCleaner::_IsATopologicalNonManifoldVertex(int v) {
  if (_mesh == nullptr || v < 1 || v > _mesh->GetVertexCount()) return 0;
  int* star = nullptr;
  const int starCount = _mesh->GetVertexTriangles(v, star);
  // A list handed over with a count below 1 is still the cleaner's to release.
  const std::unique_ptr<int[]> owner(star);
  if (starCount < 1 || star == nullptr) return 0;
  vexcld::Mesh& mesh = *_mesh;
  auto read = [&mesh](int t, vexcld::FanTriangle& scratch) -> const vexcld::FanTriangle& {
    return vexcld::ReadFanTriangle(mesh, t, scratch);
  };
  return vexcld::IsPinchedStar(read, v, star, starCount);
}
