// Connected zones of the whole mesh.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetConnectedZones(int*& zones, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(zones);
  return 0;
}

void VexCldMeshCleaner::GetConnectedZones(int*& zones, int& zoneCount, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(zones);
  zoneCount = 0;
}
