// Base64, packed floats and delta-coded ids for the page of `vexcld view`.
#include "page_encoding.h"

#include "deflate.h"

#include <bit>
#include <cstring>

namespace vexcld::tool {

// Turns number arrays and byte strings into base64 text for a page. PackFloats and PackDeltas
// produce binary bytes, not text; EncodeBlock deflates such bytes and passes the result to
// EncodeBase64. The functions keep no state between calls, and empty input to the two packers
// gives an empty string.
std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    // Going through unsigned char keeps a byte of 0x80 or more from sign-extending over its
    // neighbours' bits.
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                                static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kDigits[(group >> shift) & 63]);
  }
  const std::size_t left = bytes.size() - at;
  // One byte left gives two digits and two pads: 0x4D becomes "TQ==".
  if (left > 0) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
    if (left == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    text.push_back(kDigits[(group >> 18) & 63]);
    text.push_back(kDigits[(group >> 12) & 63]);
    text.push_back(left == 2 ? kDigits[(group >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

std::string PackFloats(std::span<const double> values) {
  const std::size_t n = values.size();
  std::string bytes(n * 4, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    // Narrowing to float drops digits beyond its precision.
    std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(values[i]));
    for (std::size_t plane = 0; plane < 4; ++plane) {
      // With two values, 1.0 (0x3F800000) at index 0 puts 00 00 80 3F at offsets 0, 2, 4, 6.
      bytes[plane * n + i] = static_cast<char>(bits & 0xFF);
      bits >>= 8;
    }
  }
  return bytes;
}

std::string EncodeBlock(std::string_view bytes) { return EncodeBase64(DeflateRaw(bytes)); }

std::string PackDeltas(std::span<const int> values) {
  std::string bytes;
  bytes.reserve(values.size() * 2);
  std::int64_t previous = 0;
  for (const int value : values) {
    // 64 bits, since two ints can differ by more than an int holds.
    const std::int64_t delta = static_cast<std::int64_t>(value) - previous;
    previous = value;
    // Small negatives stay short: -1 becomes 1, 300 becomes 600, written D8 04.
    std::uint64_t zigzag =
        (static_cast<std::uint64_t>(delta) << 1) ^ static_cast<std::uint64_t>(delta >> 63);
    while (zigzag >= 0x80) {
      bytes.push_back(static_cast<char>((zigzag & 0x7F) | 0x80));
      zigzag >>= 7;
    }
    bytes.push_back(static_cast<char>(zigzag));
  }
  return bytes;
}

}  // namespace vexcld::tool
