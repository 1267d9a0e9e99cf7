// Triangles with an edge reaching a length limit.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetLongEdgesTriangles(double /*limit*/, int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}
