// Non-manifold vertices, and the switch that picks the test.
#include <cstring>

#include <VexFoundation/VexSysEnv.h>

#include "../mesh/result_array.h"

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

}  // namespace

int VexCldMeshCleaner::GetNonManifoldVertices(int*& vertices, unsigned char activeOnly) {
  vexcld::ReleaseArray(vertices);
  if (_mesh == nullptr) return 0;
  const int count = _mesh->GetVertexCount();
  if (count <= 0) return 0;
  VexCldIntList list(vexcld::kListPage);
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
