// The encodings of the arrays a page of `vexcld view` carries, as text an HTML file can hold
// and its script decodes: base64 over little-endian floats, and over the rising-or-near ids
// of corners and elements as zigzag deltas in 7-bit groups, which takes one or two bytes
// for most of them instead of four.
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

// values as 32-bit little-endian floats.
std::string PackFloats(std::span<const double> values);

// Each value as the zigzag-coded difference from the one before (the first from 0), in
// groups of 7 bits, low first, the high bit set on all groups but a value's last.
std::string PackDeltas(std::span<const int> values);

}  // namespace vexcld::tool

#endif
