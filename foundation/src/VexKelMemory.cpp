#include "VexFoundation/VexKelMemory.h"

#include <cstdlib>
#include <new>

namespace {
// Bookings left before the simulated exhaustion; negative means no limit.
thread_local long bookingsBeforeFailure = -1;
}  // namespace

void VexKelemSetFailureCountdown(long bookings) noexcept { bookingsBeforeFailure = bookings; }

bool VexKelemBookingMustFail() noexcept {
  if (bookingsBeforeFailure < 0) return false;
  if (bookingsBeforeFailure == 0) return true;
  --bookingsBeforeFailure;
  return false;
}

void* VexKelemBook(std::size_t bytes, unsigned char /*pool*/) {
  if (VexKelemBookingMustFail()) throw std::bad_alloc();
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void VexKelemClear(void* block, unsigned char /*pool*/) noexcept { std::free(block); }
