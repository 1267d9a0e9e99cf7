// Oriented zones: triangles connected through neighbours with the same orientation byte.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetOrientedTriangles(int /*seed*/, int*& triangles, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(triangles);
  return 0;
}

int VexCldMeshCleaner::GetOrientedZones(int*& zones, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(zones);
  return 0;
}
