// Clearing of repeated ids in the id array of an edge collapse: every positive id keeps
// its first position, later copies become 0 (empty slots).
#ifndef VEXCLD_SRC_REPAIR_REPEAT_CLEARING_H
#define VEXCLD_SRC_REPAIR_REPEAT_CLEARING_H

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vexcld {

// Up to this many ids every pair is compared; longer arrays (vertices of high valence) are
// sorted instead, which leaves the same array.
constexpr std::size_t kPairwiseRepeatLimit = 64;

// The plain rule: for each position holding a positive id, clear every later equal entry.
inline void ClearRepeatsPairwise(int* ids, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (ids[i] <= 0) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (ids[j] == ids[i]) ids[j] = 0;
    }
  }
}

// Same result in n log n: sort (id, position) pairs and clear all but the first position
// of each id. `order` is scratch kept by the caller across calls.
inline void ClearRepeats(int* ids, std::size_t n, std::vector<std::pair<int, std::size_t>>& order) {
  if (n <= kPairwiseRepeatLimit) {
    ClearRepeatsPairwise(ids, n);
    return;
  }
  order.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (ids[i] > 0) order.emplace_back(ids[i], i);
  }
  std::sort(order.begin(), order.end());
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (order[i].first == order[i - 1].first) ids[order[i].second] = 0;
  }
}

}  // namespace vexcld

#endif
