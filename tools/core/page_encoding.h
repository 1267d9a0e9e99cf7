// The encodings of the arrays a page of `vexcld view` carries, as text an HTML file can hold
// and its script decodes: little-endian floats laid out byte plane by byte plane (the
// exponent bytes of neighbouring points repeat), and the rising-or-near ids of corners and
// elements as zigzag deltas in 7-bit groups, one or two bytes for most of them instead of
// four; each array deflated, then in base64.
#ifndef VEXCLD_TOOLS_PAGE_ENCODING_H
#define VEXCLD_TOOLS_PAGE_ENCODING_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexcld::tool {

// Standard base64 with padding.
std::string EncodeBase64(std::string_view bytes);

// values as 32-bit little-endian floats: the lowest byte of every value, then the next, up to
// the highest.
std::string PackFloats(std::span<const double> values);

// Each value as the zigzag-coded difference from the one before (the first from 0), in
// groups of 7 bits, low first, the high bit set on all groups but a value's last.
std::string PackDeltas(std::span<const int> values);

// The text of a block of the page: bytes deflated, in base64.
std::string EncodeBlock(std::string_view bytes);

}  // namespace vexcld::tool

#endif
