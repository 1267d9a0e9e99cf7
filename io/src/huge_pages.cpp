// Huge-page advice for the large arrays of the readers. Where the system backs memory
// with huge pages only on request, first writes to a block of hundreds of megabytes cost
// several times less with them (one fault per 2 MiB instead of per 4 KiB).
#include "mesh_io_internal.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vexcld::io::detail {

void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (data == nullptr || bytes < 4 * kHuge) return;
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // advice only: errors ignored
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace vexcld::io::detail
