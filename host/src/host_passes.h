// Helpers of the host's build passes: a pass split over threads by ranges, and huge-page
// advice for the large arrays written once.
#ifndef VEXCLD_HOST_PASSES_H
#define VEXCLD_HOST_PASSES_H

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vexcld::host {

// Part p of `parts` equal ranges of [0, n).
inline std::size_t PartBegin(std::size_t n, int p, int parts) {
  // n is below 2^33 (corners of int-counted triangles), p and parts small: no overflow.
  return n / static_cast<std::size_t>(parts) * static_cast<std::size_t>(p) +
         n % static_cast<std::size_t>(parts) * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts);
}

// Runs part(p) for p in 0..parts-1, the first on the calling thread; part must not throw. A part
// whose thread cannot start runs on the calling thread: the work is the same either way.
template <typename Part>
void RunParts(int parts, const Part& part) {
  if (parts <= 1) {
    part(0);
    return;
  }
  std::vector<std::thread> threads;
  std::vector<int> inline_parts;
  threads.reserve(static_cast<std::size_t>(parts - 1));
  for (int p = 1; p < parts; ++p) {
    try {
      threads.emplace_back([&part, p] { part(p); });
    } catch (const std::system_error&) {
      inline_parts.push_back(p);
    }
  }
  part(0);
  for (const int p : inline_parts) part(p);
  for (std::thread& t : threads) t.join();
}

// Asks the system to back [data, data + bytes) with huge pages before its first write: one
// fault per 2 MiB instead of per 4 KiB. Advice only; blocks below 8 MiB are left alone.
inline void AdviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (data == nullptr || bytes < 4 * kHuge) return;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // errors ignored
#else
  (void)data;
  (void)bytes;
#endif
}

// Sizes v to n elements, advised onto huge pages before anything is written to them. With
// an allocator that leaves elements uninitialised, no page is touched here.
template <typename Vector>
void SizeUntouched(Vector& v, std::size_t n) {
  v.clear();
  v.reserve(n);
  AdviseHugePages(v.data(), n * sizeof(typename Vector::value_type));
  v.resize(n);
}

}  // namespace vexcld::host

#endif
