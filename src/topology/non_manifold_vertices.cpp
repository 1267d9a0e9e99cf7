// Non-manifold vertices, and the switch that picks the test.
#include <cstring>
#include <memory>

#include <VexFoundation/VexSysEnv.h>

#include "../mesh/result_array.h"
#include "../mesh/visiting_rule.h"
#include "fan_walk.h"

namespace {

// The process-wide choice of test, read from the environment at first use and fixed from
// then on. Only the exact value "yes" selects the geometric test. The local static is
// initialised once under the language's thread-safe initialisation; should the read throw,
// it stays uninitialised and the next call tries again.
bool UsesGeometricTest() {
  static const bool geometric = [] {
    const char* value = VexGetEnv("CLD_GEOMETRIC_NMF_VERTEX");
    return value != nullptr && std::strcmp(value, "yes") == 0;
  }();
  return geometric;
}

// The triangles of a small star, read before the walk in list order: reads that do not wait
// on one another, where each step of the walk would wait for the read before it. The walk
// then finds its triangles here; one that it meets outside the star is read as it comes.
class StarTriangles {
 public:
  static constexpr int kCapacity = 16;

  // Reads the star when it has at most kCapacity triangles, else holds none.
  void Read(vexcld::Mesh& mesh, const int* star, int count) {
    _count = count <= kCapacity ? count : 0;
    for (int i = 0; i < _count; ++i) vexcld::ReadFanTriangle(mesh, star[i], _triangles[i]);
  }

  // The held triangle t, or t read from the mesh into scratch.
  const vexcld::FanTriangle& Get(vexcld::Mesh& mesh, int t, vexcld::FanTriangle& scratch) const {
    for (int i = 0; i < _count; ++i) {
      if (_triangles[i].id == t) return _triangles[i];
    }
    return vexcld::ReadFanTriangle(mesh, t, scratch);
  }

 private:
  vexcld::FanTriangle _triangles[kCapacity];
  int _count = 0;
};

// The topological test of every vertex 1..count, in increasing order: what the test of one
// vertex answers for each, without asking the vertex count again per vertex.
void CollectPinchedVertices(vexcld::Mesh& mesh, int count, unsigned char activeOnly,
                            VexCldIntList& list) {
  StarTriangles held;
  auto read = [&mesh, &held](int t, vexcld::FanTriangle& scratch) -> const vexcld::FanTriangle& {
    return held.Get(mesh, t, scratch);
  };
  for (int v = 1; v <= count; ++v) {
    if (activeOnly != 0 && mesh.IsActiveVertex(v) == 0) continue;
    int* star = nullptr;
    const int starCount = mesh.GetVertexTriangles(v, star);
    const std::unique_ptr<int[]> owner(star);  // also when the count is below 1
    if (starCount < 1 || star == nullptr) continue;
    held.Read(mesh, star, starCount);
    if (vexcld::IsPinchedStar(read, v, star, starCount) != 0) list.Append(v);
  }
}

}  // namespace

int VexCldMeshCleaner::GetNonManifoldVertices(int*& vertices, unsigned char activeOnly) {
  vexcld::ReleaseArray(vertices);
  if (_mesh == nullptr) return 0;
  const int count = _mesh->GetVertexCount();
  if (count <= 0) return 0;
  VexCldIntList list(vexcld::kListPage);
  if (!UsesGeometricTest()) {
    CollectPinchedVertices(*_mesh, count, activeOnly, list);
    return vexcld::HandOut(list, vertices);
  }
  for (unsigned int id = 1; id <= static_cast<unsigned int>(count); ++id) {
    const int v = static_cast<int>(id);
    if (activeOnly != 0 && _mesh->IsActiveVertex(v) == 0) continue;
    if (_IsANonManifoldVertex(v) != 0) list.Append(v);
  }
  return vexcld::HandOut(list, vertices);
}

unsigned char VexCldMeshCleaner::_IsANonManifoldVertex(int v) {
  return UsesGeometricTest() ? _IsAGeometricalNonManifoldVertex(v)
                             : _IsATopologicalNonManifoldVertex(v);
}
