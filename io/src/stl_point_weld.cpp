// The welded mesh of a binary STL, read straight from the file's bytes: corners at equal
// float points share one vertex. Two stored points are equal when their floats compare
// equal axis by axis (-0.0 equals 0.0; the reader refuses NaN and infinity), so the key of
// a corner is its three floats' bits with -0.0 folded onto 0.0. The vertices are numbered
// in order of the first corner that names them, each with that corner's coordinates, as a
// weld of the triangle soup in corner order gives.
//
// The corners are sorted by hash bits into parts small enough for a table in the cache
// (counting sort on several threads, slices in order, so each part lists its corners in
// increasing order); each part is welded alone, which gives each corner the first corner of
// its group; a last pass numbers the first corners in corner order. Every step gives the
// same answer for any number of threads and parts. No soup of doubles is built: the file's
// bytes are read in place, the output is the vertex array and the corner array.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "VexCldCommon/point_weld.h"
#include "VexCldCommon/threads.h"
#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kTriangleBytes = 50;
constexpr std::size_t kNormalBytes = 12;
// Corners per thread below which another thread costs more than it saves.
constexpr std::size_t kMinCornersPerThread = 1 << 15;
// Corners per part aimed at: the part's keys and table stay in the cache.
constexpr std::size_t kCornersPerPart = 1 << 12;
constexpr int kMaxPartBits = 16;
constexpr std::size_t kPrefetchAhead = 48;

// No work beside the slices.
struct NoAside {};

struct Key {
  std::uint32_t bits[3];
  bool operator==(const Key& other) const {
    return bits[0] == other.bits[0] && bits[1] == other.bits[1] && bits[2] == other.bits[2];
  }
};

const unsigned char* CornerBytes(const unsigned char* data, std::size_t corner) {
  return data + kHeaderBytes + corner / 3 * kTriangleBytes + kNormalBytes + 12 * (corner % 3);
}

// The float bits of a stored coordinate, -0.0 folded onto 0.0.
std::uint32_t FloatBits(const unsigned char* p) {
  std::uint32_t bits = Load<std::uint32_t>(p, false);
  return bits == 0x80000000u ? 0u : bits;
}

bool IsFiniteBits(std::uint32_t bits) { return (bits & 0x7f800000u) != 0x7f800000u; }

Key KeyOf(const unsigned char* data, std::size_t corner) {
  const unsigned char* p = CornerBytes(data, corner);
  return {{FloatBits(p), FloatBits(p + 4), FloatBits(p + 8)}};
}

// All 64 bits mixed: the part takes bits 32 and up, the table the top ones.
std::uint64_t HashOf(const Key& key) {
  std::uint64_t h = (static_cast<std::uint64_t>(key.bits[0]) << 32 | key.bits[1]) * 0x9E3779B97F4A7C15ull;
  h ^= (static_cast<std::uint64_t>(key.bits[2]) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

std::size_t PartOf(std::uint64_t hash, int partBits) {
  return static_cast<std::size_t>(hash >> 32) & ((std::size_t{1} << partBits) - 1);
}

// One thread's table for the parts it welds; its storage is kept from part to part.
class PartWelder {
 public:
  // For each corner of the part (increasing), first[corner] = the first corner of the part
  // with the same key. Returns the number of keys, the first corners.
  std::size_t Weld(const unsigned char* data, const std::uint32_t* corners, std::size_t size, int* first) {
    _keys.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      // The corners of a part are scattered over the file: fetch them ahead.
      if (i + kPrefetchAhead < size) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(CornerBytes(data, corners[i + kPrefetchAhead]));
        __builtin_prefetch(&first[corners[i + kPrefetchAhead]], 1);
#endif
      }
      _keys[i] = KeyOf(data, corners[i]);
    }
    std::size_t slots = 64;
    int shift = 58;
    while (slots < 2 * size) {
      slots *= 2;
      --shift;
    }
    _slots.assign(slots, 0u);
    const std::size_t mask = slots - 1;
    std::size_t filedKeys = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const Key& key = _keys[i];
      std::size_t slot = static_cast<std::size_t>(HashOf(key) >> shift);
      std::uint32_t filed;
      for (;;) {
        filed = _slots[slot];
        if (filed == 0) {
          _slots[slot] = static_cast<std::uint32_t>(i + 1);
          filed = static_cast<std::uint32_t>(i + 1);
          ++filedKeys;
          break;
        }
        if (_keys[filed - 1] == key) break;
        slot = (slot + 1) & mask;
      }
      first[corners[i]] = static_cast<int>(corners[filed - 1]);
    }
    return filedKeys;
  }

 private:
  std::vector<Key> _keys;
  std::vector<std::uint32_t> _slots;  // 1 + the index of a filed key in _keys, 0 for empty
};

}  // namespace

MeshData ReadBinaryStlWelded(const unsigned char* data, std::size_t triangles, const std::string& name,
                             unsigned int threads) {
  if (triangles > INT_MAX / 3) ThrowAtByte(name, 80, "too many triangles: " + std::to_string(triangles));
  MeshData mesh = EmptyMesh(Format::Stl, true);
  const std::size_t count = 3 * triangles;
  if (count == 0) return mesh;
  const std::size_t threadCount =
      std::max<std::size_t>(1, std::min<std::size_t>(threads, count / kMinCornersPerThread));
  int partBits = 0;
  while (partBits < kMaxPartBits && (kCornersPerPart << partBits) < count) ++partBits;
  const std::size_t parts = std::size_t{1} << partBits;
  // Slices of whole triangles, so that each thread's first bad value is the first of its
  // triangles. With `aside`, one more thread runs it meanwhile (on one thread: after): the
  // zeroing of an output array, the first touch of its pages, would otherwise hold up the
  // calling thread alone.
  const auto slices = [&](auto&& body, auto&& aside) {
    constexpr bool hasAside = !std::is_same_v<std::decay_t<decltype(aside)>, NoAside>;
    const bool apart = hasAside && threadCount > 1;
    common::RunOnThreads(threadCount + (apart ? 1 : 0), [&](std::size_t t) {
      if (t < threadCount) {
        body(t, 3 * common::SliceBegin(t, threadCount, triangles), 3 * common::SliceBegin(t + 1, threadCount, triangles));
      } else if constexpr (hasAside) {
        aside();
      }
    });
    if constexpr (hasAside) {
      if (!apart) aside();
    }
  };
  const NoAside nothing;

  // Counts of each part per slice, and the first value that is not finite; the corner array
  // sized aside.
  std::vector<std::uint32_t> offsets(threadCount * parts, 0);
  std::vector<std::size_t> badAt(threadCount, std::numeric_limits<std::size_t>::max());
  slices([&](std::size_t t, std::size_t begin, std::size_t end) {
    std::uint32_t* tally = &offsets[t * parts];
    for (std::size_t c = begin; c < end; ++c) {
      const Key key = KeyOf(data, c);
      if (!(IsFiniteBits(key.bits[0]) && IsFiniteBits(key.bits[1]) && IsFiniteBits(key.bits[2]))) {
        const int axis = IsFiniteBits(key.bits[0]) ? IsFiniteBits(key.bits[1]) ? 2 : 1 : 0;
        badAt[t] = static_cast<std::size_t>(CornerBytes(data, c) + 4 * axis - data);
        return;
      }
      ++tally[PartOf(HashOf(key), partBits)];
    }
  }, [&] { ResizeLarge(mesh.corners, count); });
  const std::size_t bad = *std::min_element(badAt.begin(), badAt.end());
  if (bad != std::numeric_limits<std::size_t>::max()) {
    ThrowAtByte(name, bad,
                "triangle " + std::to_string((bad - kHeaderBytes) / kTriangleBytes) +
                    " has a coordinate that is not finite");
  }
  const std::vector<std::size_t> partStart = common::PlaceParts(offsets, threadCount, parts);
  // Left uninitialised: every entry is written once, by the threads, which also take the
  // first touch of the pages.
  std::unique_ptr<std::uint32_t[]> order(new std::uint32_t[count]);
  slices([&](std::size_t t, std::size_t begin, std::size_t end) {
    std::uint32_t* next = &offsets[t * parts];
    for (std::size_t c = begin; c < end; ++c) {
      order[next[PartOf(HashOf(KeyOf(data, c)), partBits)]++] = static_cast<std::uint32_t>(c);
    }
  }, nothing);

  // Each corner's first corner of its group, into the corner array.
  int* first = mesh.corners.data();
  std::atomic<std::size_t> nextPart{0};
  std::atomic<std::size_t> vertices{0};
  common::RunOnThreads(threadCount, [&](std::size_t) {
    PartWelder welder;
    std::size_t keys = 0;
    for (std::size_t part; (part = nextPart.fetch_add(1, std::memory_order_relaxed)) < parts;) {
      keys += welder.Weld(data, &order[partStart[part]], partStart[part + 1] - partStart[part], first);
    }
    vertices.fetch_add(keys, std::memory_order_relaxed);
  });
  order.reset();

  // The first corners, numbered in corner order: a count per slice (the vertex array sized
  // aside), then each slice numbers its own and stores the number v as ~v (negative), with
  // the vertex's coordinates. Then every other corner takes the number of its first corner
  // (a negative entry, which this pass does not change), and last the first corners'
  // entries are turned back.
  std::vector<std::size_t> kept(threadCount + 1, 0);
  slices([&](std::size_t t, std::size_t begin, std::size_t end) {
    std::size_t n = 0;
    for (std::size_t c = begin; c < end; ++c) n += static_cast<std::size_t>(first[c]) == c;
    kept[t + 1] = n;
  }, [&] { ResizeLarge(mesh.coordinates, 3 * vertices.load()); });
  for (std::size_t t = 0; t < threadCount; ++t) kept[t + 1] += kept[t];
  if (kept[threadCount] != vertices.load()) throw std::logic_error("STL weld: first corners miscounted");
  double* xyz = mesh.coordinates.data();
  slices([&](std::size_t t, std::size_t begin, std::size_t end) {
    std::size_t v = kept[t];
    for (std::size_t c = begin; c < end; ++c) {
      if (static_cast<std::size_t>(first[c]) != c) continue;
      const unsigned char* p = CornerBytes(data, c);
      for (int axis = 0; axis < 3; ++axis) xyz[3 * v + axis] = Load<float>(p + 4 * axis, false);
      first[c] = ~static_cast<int>(v++);
    }
  }, nothing);
  slices([&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      if (first[c] >= 0) first[c] = ~first[first[c]];
    }
  }, nothing);
  slices([&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      if (first[c] < 0) first[c] = ~first[c];
    }
  }, nothing);
  return mesh;
}

}  // namespace vexcld::io::detail
