// Non-manifold vertices, and the switch that picks the test.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetNonManifoldVertices(int*& vertices, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(vertices);
  return 0;
}

unsigned char VexCldMeshCleaner::_IsANonManifoldVertex(int /*v*/) { return 0; }
