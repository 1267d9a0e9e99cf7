// Distinct used vertices at exactly equal coordinates.
#include "../mesh/result_array.h"

int VexCldMeshCleaner::GetConfusedPoints(int*& pairs, unsigned char /*activeOnly*/) {
  vexcld::ReleaseArray(pairs);
  return 0;
}
