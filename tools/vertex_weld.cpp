// Merging of vertices at identical coordinates. The vertices are split by the high bits
// of their hash into parts small enough for a hash table in the cache; the parts are
// merged on several threads, each keeping the lowest index of every group of equal points.
// Numbering the kept vertices in index order then gives the same result as one pass in
// vertex order.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mesh_input.h"

namespace vexcld::tool {

namespace {

// Vertices per thread below which another thread costs more than it saves.
constexpr std::size_t kMinVerticesPerThread = 1 << 15;
// Vertices per part aimed at: the part's table (two slots a vertex) stays in the cache.
constexpr std::size_t kVerticesPerPart = 1 << 12;
constexpr int kMaxPartBits = 16;
constexpr std::size_t kPrefetchAhead = 16;
// Marks, in a vertex's entry, the index of the earlier vertex it merges into.
constexpr std::uint32_t kMerged = 0x80000000u;

std::uint64_t Bits(double value) {
  if (value == 0.0) value = 0.0;  // -0.0 and 0.0 are one point
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

std::uint64_t PointHash(const double* p) {
  return Mix(Bits(p[0]) ^ Mix(Bits(p[1]) ^ Mix(Bits(p[2]))));
}

bool SamePoint(const double* a, const double* b) {
  return Bits(a[0]) == Bits(b[0]) && Bits(a[1]) == Bits(b[1]) && Bits(a[2]) == Bits(b[2]);
}

// Runs body(thread) on threads 0..threads-1, the last on the calling thread, and rethrows
// the first exception any of them threw once all have ended.
template <typename Body>
void OnThreads(std::size_t threads, Body body) {
  std::exception_ptr error;
  std::mutex errorMutex;
  auto guarded = [&](std::size_t thread) {
    try {
      body(thread);
    } catch (...) {
      std::lock_guard<std::mutex> lock(errorMutex);
      if (!error) error = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  try {
    for (std::size_t t = 0; t + 1 < threads; ++t) pool.emplace_back(guarded, t);
  } catch (...) {
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  guarded(threads - 1);
  for (std::thread& thread : pool) thread.join();
  if (error) std::rethrow_exception(error);
}

// Runs body(thread, begin, end) on each thread over its slice of [0, count), the slices
// in thread order.
template <typename Body>
void OnSlices(std::size_t threads, std::size_t count, Body body) {
  auto begin = [&](std::size_t t) { return count / threads * t + std::min(t, count % threads); };
  OnThreads(threads, [&](std::size_t t) { body(t, begin(t), begin(t + 1)); });
}

// Merges one part: indices holds its vertices in increasing order, so the first of each
// group of equal points is its lowest index. entry[v] becomes v for a kept vertex, and
// kMerged | kept index for the others.
void MergePart(const std::vector<double>& xyz, const std::uint32_t* indices, std::size_t size,
               std::vector<std::uint32_t>& table, std::uint32_t* entry) {
  std::size_t capacity = 16;
  while (capacity < 2 * size) capacity <<= 1;
  const std::size_t mask = capacity - 1;
  // Slot holds 1 + index of a kept vertex, 0 when empty.
  table.assign(capacity, 0);
  for (std::size_t i = 0; i < size; ++i) {
    // The points of a part are scattered over the array: fetch them ahead.
    if (i + kPrefetchAhead < size) {
      __builtin_prefetch(&xyz[3 * static_cast<std::size_t>(indices[i + kPrefetchAhead])]);
      __builtin_prefetch(&entry[indices[i + kPrefetchAhead]], 1);
    }
    const std::uint32_t v = indices[i];
    const double* point = &xyz[3 * static_cast<std::size_t>(v)];
    std::size_t slot = PointHash(point) & mask;
    for (;;) {
      const std::uint32_t held = table[slot];
      if (held == 0) {
        table[slot] = v + 1;
        entry[v] = v;
        break;
      }
      const std::uint32_t k = held - 1;
      if (SamePoint(&xyz[3 * static_cast<std::size_t>(k)], point)) {
        entry[v] = kMerged | k;
        break;
      }
      slot = (slot + 1) & mask;  // linear probing
    }
  }
}

}  // namespace

void WeldEqualPoints(io::MeshData& mesh, unsigned int jobs) {
  std::vector<double>& xyz = mesh.coordinates;
  const std::size_t count = xyz.size() / 3;
  if (count == 0) return;
  const std::size_t threads = std::max<std::size_t>(
      1, std::min<std::size_t>(jobs, count / kMinVerticesPerThread));
  int partBits = 0;
  while (partBits < kMaxPartBits && (kVerticesPerPart << partBits) < count) ++partBits;
  const std::size_t parts = std::size_t{1} << partBits;
  auto partOf = [&](std::size_t v) -> std::size_t {
    return partBits == 0 ? 0 : PointHash(&xyz[3 * v]) >> (64 - partBits);
  };

  // Counting sort of the vertex indices by part, each thread taking a slice of the
  // vertices; slices in order keep the indices of each part increasing.
  // Scratch arrays are left uninitialised: every element is written before it is read, by
  // the threads, which also take the first touch of the pages.
  std::unique_ptr<std::uint16_t[]> partOfVertex(new std::uint16_t[count]);
  std::vector<std::uint32_t> offsets(threads * parts, 0);
  OnSlices(threads, count, [&](std::size_t t, std::size_t begin, std::size_t end) {
    std::uint32_t* tally = &offsets[t * parts];
    for (std::size_t v = begin; v < end; ++v) {
      const std::size_t part = partOf(v);
      partOfVertex[v] = static_cast<std::uint16_t>(part);
      ++tally[part];
    }
  });
  std::vector<std::size_t> partStart(parts + 1, 0);
  std::size_t running = 0;
  for (std::size_t part = 0; part < parts; ++part) {
    partStart[part] = running;
    for (std::size_t t = 0; t < threads; ++t) {
      const std::uint32_t tally = offsets[t * parts + part];
      offsets[t * parts + part] = static_cast<std::uint32_t>(running);
      running += tally;
    }
  }
  partStart[parts] = running;
  std::unique_ptr<std::uint32_t[]> order(new std::uint32_t[count]);
  OnSlices(threads, count, [&](std::size_t t, std::size_t begin, std::size_t end) {
    std::uint32_t* next = &offsets[t * parts];
    for (std::size_t v = begin; v < end; ++v) {
      order[next[partOfVertex[v]]++] = static_cast<std::uint32_t>(v);
    }
  });
  partOfVertex.reset();

  // The parts, handed out in turn to the threads.
  std::unique_ptr<std::uint32_t[]> entry(new std::uint32_t[count]);
  std::atomic<std::size_t> nextPart{0};
  OnThreads(threads, [&](std::size_t) {
    std::vector<std::uint32_t> table;
    for (std::size_t part; (part = nextPart.fetch_add(1, std::memory_order_relaxed)) < parts;) {
      MergePart(xyz, &order[partStart[part]], partStart[part + 1] - partStart[part], table,
                entry.get());
    }
  });
  order.reset();

  // New numbers of the kept vertices in index order, their points copied down.
  std::vector<std::size_t> keptBefore(threads + 1, 0);
  OnSlices(threads, count, [&](std::size_t t, std::size_t begin, std::size_t end) {
    std::size_t kept = 0;
    for (std::size_t v = begin; v < end; ++v) {
      kept += (entry[v] & kMerged) == 0 ? 1 : 0;
    }
    keptBefore[t + 1] = kept;
  });
  for (std::size_t t = 0; t < threads; ++t) keptBefore[t + 1] += keptBefore[t];
  std::vector<double> welded(3 * keptBefore[threads]);
  OnSlices(threads, count, [&](std::size_t t, std::size_t begin, std::size_t end) {
    std::size_t number = keptBefore[t];
    for (std::size_t v = begin; v < end; ++v) {
      if ((entry[v] & kMerged) != 0) continue;
      std::copy_n(&xyz[3 * v], 3, &welded[3 * number]);
      entry[v] = static_cast<std::uint32_t>(number++);
    }
  });
  xyz = std::move(welded);
  // A merged vertex takes the number of the lower, kept one (renumbered above).
  OnSlices(threads, count, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t v = begin; v < end; ++v) {
      if ((entry[v] & kMerged) != 0) entry[v] = entry[entry[v] & ~kMerged];
    }
  });

  std::vector<int>& corners = mesh.corners;
  OnSlices(threads, corners.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      // Indices the reader let through out of range are left for the mesh to refuse.
      const int corner = corners[c];
      if (corner >= 0 && static_cast<std::size_t>(corner) < count) {
        corners[c] = static_cast<int>(entry[static_cast<std::size_t>(corner)]);
      }
    }
  });
}

}  // namespace vexcld::tool
