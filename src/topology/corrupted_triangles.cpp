// Triangles that name one vertex at two or three corners.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetCorruptedTriangles(int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}

unsigned char VexCldMeshCleaner::_IsACorruptedTriangle(int /*t*/) { return 0; }
