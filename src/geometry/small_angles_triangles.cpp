// Triangles with a corner angle at or below a limit.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetSmallAnglesTriangles(double /*angle*/, int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}
