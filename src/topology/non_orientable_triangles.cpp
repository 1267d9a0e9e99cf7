// Neighbour pairs whose orientations contradict each other.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetNonOrientableTriangles(int*& pairs, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(pairs);
  return 0;
}
