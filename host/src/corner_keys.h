// Corner arithmetic and the edge keys shared by the host's source files.
#ifndef VEXCLD_HOST_CORNER_KEYS_H
#define VEXCLD_HOST_CORNER_KEYS_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vexcld::host {

constexpr std::uint8_t kValid = 1;
constexpr std::uint8_t kActive = 2;
constexpr std::uint8_t kEdited = 4;  // SetTriangle changed its corners

// Bits of a vertex's byte.
constexpr std::uint8_t kVertexActive = 1;
constexpr std::uint8_t kVertexPending = 2;  // an end of an edge that waits for its matching

inline int NextCorner(int c) { return c % 3 == 2 ? c - 2 : c + 1; }
inline int PrevCorner(int c) { return c % 3 == 0 ? c + 2 : c - 1; }
inline int TriangleOf(int c) { return c / 3; }  // 0-based triangle index

inline std::uint64_t Key(int other, int payload) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(other)) << 32) |
         static_cast<std::uint32_t>(payload);
}
inline int KeyOther(std::uint64_t key) { return static_cast<int>(key >> 32); }
inline int KeyPayload(std::uint64_t key) { return static_cast<int>(key & 0xffffffffu); }

// The key of the undirected edge {a, b} (1-based ids), smaller first; 0 for a degenerate
// edge or one of a removed triangle (an id 0).
inline std::uint64_t EdgeKeyOf(int a, int b) {
  if (a == b || a == 0 || b == 0) return 0;
  return a < b ? Key(a, b) : Key(b, a);
}

// Keys are (other vertex id << 32) | payload. Around an ordinary vertex there are a
// handful, so insertion sort; a high-valence vertex gets std::sort (n log n, never n^2).
inline void SortKeys(std::vector<std::uint64_t>& keys) {
  const std::size_t n = keys.size();
  if (n > 24) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint64_t key = keys[i];
    std::size_t j = i;
    for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
    keys[j] = key;
  }
}

// Calls group(i, j) for each run keys[i..j) of sorted keys with the same other end.
template <typename Group>
void ForEachGroup(const std::vector<std::uint64_t>& keys, const Group& group) {
  const std::size_t count = keys.size();
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    const int b = KeyOther(keys[i]);
    while (j < count && KeyOther(keys[j]) == b) ++j;
    group(i, j);
    i = j;
  }
}

}  // namespace vexcld::host

#endif
