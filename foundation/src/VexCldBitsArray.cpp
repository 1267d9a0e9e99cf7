#include "VexFoundation/VexCldBitsArray.h"

#include <cstring>
#include <new>

#include "VexFoundation/VexKelMemory.h"

VexCldBitsArray::~VexCldBitsArray() { delete[] _bits; }

unsigned char VexCldBitsArray::SetSize(unsigned int n, unsigned char value) noexcept {
  delete[] _bits;
  _bits = nullptr;
  _count = 0;
  if (n == 0) return 1;
  if (VexKelemBookingMustFail()) return 0;
  const std::size_t bytes = (static_cast<std::size_t>(n) + 7u) / 8u;
  _bits = new (std::nothrow) unsigned char[bytes];
  if (_bits == nullptr) return 0;
  std::memset(_bits, value != 0 ? 0xFF : 0x00, bytes);
  _count = n;
  return 1;
}

void VexCldBitsArray::SetBitState(unsigned int id, unsigned char state) noexcept {
  const unsigned int bit = id - 1u;
  if (_bits == nullptr || bit >= _count) return;
  const unsigned char mask = static_cast<unsigned char>(1u << (bit & 7u));
  if (state != 0) {
    _bits[bit >> 3] = static_cast<unsigned char>(_bits[bit >> 3] | mask);
  } else {
    _bits[bit >> 3] = static_cast<unsigned char>(_bits[bit >> 3] & ~mask);
  }
}
