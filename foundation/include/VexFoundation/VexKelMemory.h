// Memory booking of the foundation: the only source of memory of the paged containers.
#ifndef VEXFOUNDATION_VEXKELMEMORY_H
#define VEXFOUNDATION_VEXKELMEMORY_H

#include <cstddef>

#include "VexFoundationExport.h"

// Books a block of `bytes` bytes (at least one byte is booked for 0). Never returns null:
// when the memory cannot be had it throws std::bad_alloc. `pool` is a caller tag, kept for
// symmetry with VexKelemClear; it does not change where the block comes from.
VEXFND_API void* VexKelemBook(std::size_t bytes, unsigned char pool);

// Releases a block that VexKelemBook gave. A null block is ignored.
VEXFND_API void VexKelemClear(void* block, unsigned char pool) noexcept;

// Testing aid: after `bookings` more successful bookings, every later booking (and every
// VexCldBitsArray::SetSize that needs storage) fails as if memory were exhausted, until the
// limit is reset with a negative value. The limit is per thread. Default: no limit.
VEXFND_API void VexKelemSetFailureCountdown(long bookings) noexcept;

// Internal: true when the countdown says this booking must fail (consumes one booking).
VEXFND_API bool VexKelemBookingMustFail() noexcept;

#endif
