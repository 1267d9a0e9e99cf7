// VexCldBitsArray: one bit per 1-based id, used as visited marks.
//
// Id i is bit i - 1 of the storage: byte (i - 1) / 8, bit (i - 1) % 8 from the lowest bit.
#ifndef VEXFOUNDATION_VEXCLDBITSARRAY_H
#define VEXFOUNDATION_VEXCLDBITSARRAY_H

#include "VexFoundationExport.h"

class VEXFND_API VexCldBitsArray {
 public:
  VexCldBitsArray() noexcept = default;
  VexCldBitsArray(const VexCldBitsArray&) = delete;
  VexCldBitsArray& operator=(const VexCldBitsArray&) = delete;
  virtual ~VexCldBitsArray();

  // Resizes to n ids, every bit set to `value` (0 clears, non-zero sets). n = 0 releases the
  // storage. Returns 1 on success, 0 when the storage cannot be had (the array is then
  // empty). Never throws.
  unsigned char SetSize(unsigned int n, unsigned char value) noexcept;
  unsigned int GetSize() const noexcept { return _count; }

  // Sets (state non-zero) or clears the bit of id; ids outside 1..size are ignored.
  void SetBitState(unsigned int id, unsigned char state) noexcept;
  // 1 when id is set; ids outside 1..size read as clear.
  unsigned char GetBitState(unsigned int id) const noexcept { return IsSet(id) ? 1 : 0; }

  // Inline mark test of the inner loops: reads the storage directly. An id of 0, an id
  // above the size (negative ints passed in included) or missing storage reads as clear.
  bool IsSet(unsigned int id) const noexcept {
    const unsigned int bit = id - 1u;
    return _bits != nullptr && bit < _count && ((_bits[bit >> 3] >> (bit & 7u)) & 1u) != 0;
  }
  // Inline set of an id known to lie in 1..size.
  void SetInRange(unsigned int id) noexcept {
    const unsigned int bit = id - 1u;
    _bits[bit >> 3] = static_cast<unsigned char>(_bits[bit >> 3] | (1u << (bit & 7u)));
  }

 private:
  unsigned char* _bits = nullptr;
  unsigned int _count = 0;
};

#endif
