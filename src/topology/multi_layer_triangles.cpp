// Stacks of identical layers: the greatest common divisor of the copy counts.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetMultiLayerTriangles(int& length, int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  length = 0;
  return 0;
}
