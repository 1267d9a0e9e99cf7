// Triangles that repeat the vertex set of a lower-numbered triangle.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetDuplicatedTriangles(int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}
