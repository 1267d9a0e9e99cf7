#include "result_array.h"

namespace vexcld {

int HandOut(const VexCldIntList& list, int*& out) {
  const int count = list.Size();
  if (count < 1) return 0;
  int* array = new int[static_cast<unsigned int>(count)];
  for (int i = 1; i <= count; ++i) array[i - 1] = list.Get(i);
  out = array;
  return count;
}

}  // namespace vexcld
