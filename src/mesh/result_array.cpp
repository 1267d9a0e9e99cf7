#include "result_array.h"

#include <algorithm>

namespace vexcld {

int HandOut(const VexCldIntList& list, int*& out) {
  const int count = list.Size();
  if (count < 1) return 0;
  int* array = new int[static_cast<unsigned int>(count)];
  for (int i = 1; i <= count; ++i) array[i - 1] = list.Get(i);
  out = array;
  return count;
}

int HandOut(const std::vector<int>& list, int*& out) {
  if (list.empty()) return 0;
  int* array = new int[list.size()];
  std::copy(list.begin(), list.end(), array);
  out = array;
  return static_cast<int>(list.size());
}

}  // namespace vexcld
