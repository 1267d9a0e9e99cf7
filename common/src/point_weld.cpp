// The weld of a point array. The points are split by hash bits into parts small enough for
// a hash table in the cache, and the parts are welded on several threads. Within a part
// the points are taken in increasing index order, so the first point filed of each group is
// its lowest index: the same answer as one pass over the whole array in index order, for
// any number of threads and parts.
#include "VexCldCommon/point_weld.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <vector>

#include "VexCldCommon/equal_points.h"
#include "VexCldCommon/threads.h"

namespace vexcld::common {

namespace {

// Points per thread below which another thread costs more than it saves.
constexpr std::size_t kMinPointsPerThread = 1 << 15;
// Points per part aimed at: the part's table stays in the cache.
constexpr std::size_t kPointsPerPart = 1 << 12;
constexpr int kMaxPartBits = 16;
constexpr std::size_t kPrefetchAhead = 16;

// The part of a point: hash bits below those the part's table takes its slots from, and
// above those of its tags.
std::size_t PartOf(std::uint64_t hash, int partBits) {
  return static_cast<std::size_t>(hash >> 32) & ((std::size_t{1} << partBits) - 1);
}

// Welds one part, whose point indices `indices` holds in increasing order.
void WeldPart(const double* xyz, const std::uint32_t* indices, std::size_t size,
              VexCldPointTable& table, std::uint32_t* first) {
  table.Reset(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The points of a part are scattered over the array: fetch them ahead.
    if (i + kPrefetchAhead < size) {
#if defined(__GNUC__) || defined(__clang__)
      __builtin_prefetch(&xyz[3 * static_cast<std::size_t>(indices[i + kPrefetchAhead])]);
      __builtin_prefetch(&first[indices[i + kPrefetchAhead]], 1);
#endif
    }
    const std::uint32_t v = indices[i];
    first[v] = table.Take(xyz, v, PointHash(&xyz[3 * static_cast<std::size_t>(v)]));
  }
}

}  // namespace

std::vector<std::size_t> PlaceParts(std::vector<std::uint32_t>& tallies, std::size_t threads,
                                    std::size_t parts) {
  std::vector<std::size_t> partStart(parts + 1, 0);
  std::size_t running = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    partStart[part] = running;
    for (std::size_t t = 0; t < threads; ++t) {
      const std::uint32_t tally = tallies[t * parts + part];
      tallies[t * parts + part] = static_cast<std::uint32_t>(running);
      running += tally;
    }
  }
  partStart[parts] = running;
  return partStart;
}

std::unique_ptr<std::uint32_t[]> WeldPoints(const double* xyz, std::size_t count,
                                            unsigned int threads) {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many points to weld");
  }
  // Left uninitialised: every entry is written once, by the threads, which also take the
  // first touch of the pages.
  std::unique_ptr<std::uint32_t[]> first(new std::uint32_t[count]);
  if (count == 0) return first;
  const std::size_t threadCount = std::max<std::size_t>(
      1, std::min<std::size_t>(threads, count / kMinPointsPerThread));
  int partBits = 0;
  while (partBits < kMaxPartBits && (kPointsPerPart << partBits) < count) ++partBits;
  const std::size_t parts = std::size_t{1} << partBits;

  // Counting sort of the point indices by part, each thread taking a slice of the points;
  // slices in order keep the indices of each part increasing.
  std::unique_ptr<std::uint16_t[]> partOfPoint(new std::uint16_t[count]);
  std::vector<std::uint32_t> offsets(threadCount * parts, 0);
  RunOnSlices(threadCount, count, [&](std::size_t t, std::size_t begin, std::size_t end) {
    std::uint32_t* tally = &offsets[t * parts];
    for (std::size_t v = begin; v < end; ++v) {
      const std::size_t part = PartOf(PointHash(&xyz[3 * v]), partBits);
      partOfPoint[v] = static_cast<std::uint16_t>(part);
      ++tally[part];
    }
  });
  const std::vector<std::size_t> partStart = PlaceParts(offsets, threadCount, parts);
  std::unique_ptr<std::uint32_t[]> order(new std::uint32_t[count]);
  RunOnSlices(threadCount, count, [&](std::size_t t, std::size_t begin, std::size_t end) {
    std::uint32_t* next = &offsets[t * parts];
    for (std::size_t v = begin; v < end; ++v) {
      order[next[partOfPoint[v]]++] = static_cast<std::uint32_t>(v);
    }
  });
  partOfPoint.reset();

  // The parts, handed out in turn to the threads.
  std::atomic<std::size_t> nextPart{0};
  RunOnThreads(threadCount, [&](std::size_t) {
    VexCldPointTable table(kPointsPerPart);
    for (std::size_t part; (part = nextPart.fetch_add(1, std::memory_order_relaxed)) < parts;) {
      WeldPart(xyz, &order[partStart[part]], partStart[part + 1] - partStart[part], table,
               first.get());
    }
  });
  return first;
}

}  // namespace vexcld::common
