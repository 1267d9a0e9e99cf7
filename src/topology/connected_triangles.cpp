// Triangles reachable from a seed, with and without a normal limit.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetConnectedTriangles(int /*seed*/, int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}

int VexCldMeshCleaner::GetConnectedTriangles(int /*seed*/, double /*limit*/, int*& triangles,
                                             unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}
