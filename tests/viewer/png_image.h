// Reads the PNG screenshots of the browser for the page tests: 8-bit RGB or RGBA, not
// interlaced.
#ifndef VEXCLD_TESTS_VIEWER_PNG_IMAGE_H
#define VEXCLD_TESTS_VIEWER_PNG_IMAGE_H

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "inflate.h"

namespace vexcld::viewertest {

// Turns the bytes of a PNG into RGB pixels that can be looked up by position. ReadPng walks the
// chunks, takes size and channel count from IHDR, joins the IDAT data, inflates it and undoes the
// row filters from the top down, since a row may be predicted from the one above. Alpha is
// dropped, so both kinds end as three bytes a pixel.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> pixels;  // row by row from the top

  // The caller keeps x and y inside the image: at width 10, At(10, 0) would give the first pixel
  // of row 1.
  std::array<std::uint8_t, 3> At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

namespace detail {

// The unsigned char casts stop bytes from 0x80 up being sign-extended where char is signed. Bytes
// 00 00 04 4C give 1100.
inline std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<unsigned char>(bytes[at + 3]);
}

}  // namespace detail

inline PngImage ReadPng(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    throw std::runtime_error("not a PNG file");
  }
  PngImage image;
  int channels = 0;
  std::vector<std::uint8_t> compressed;
  // A chunk is length, type, data and CRC, so 12 bytes besides its data; the CRC is not compared.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = detail::BigEndian(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) throw std::runtime_error("PNG chunk past the end");
    const std::size_t data = at + 8;
    if (type == "IHDR") {
      image.width = static_cast<int>(detail::BigEndian(bytes, data));
      image.height = static_cast<int>(detail::BigEndian(bytes, data + 4));
      const int depth = static_cast<unsigned char>(bytes[data + 8]);
      const int colour = static_cast<unsigned char>(bytes[data + 9]);
      const int interlace = static_cast<unsigned char>(bytes[data + 12]);
      channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
      if (depth != 8 || channels == 0 || interlace != 0) {
        throw std::runtime_error("PNG of a kind the tests do not read");
      }
    } else if (type == "IDAT") {
      // One compressed stream may be split over several IDAT chunks, so the pieces are joined
      // before inflating.
      compressed.insert(compressed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(data),
                        bytes.begin() + static_cast<std::ptrdiff_t>(data + length));
    }
    at += 12 + length;
  }
  if (channels == 0 || compressed.size() < 2) throw std::runtime_error("PNG without image");
  compressed.erase(compressed.begin(), compressed.begin() + 2);  // the zlib header
  const std::vector<std::uint8_t> raw = testing::Inflate(compressed);
  // Excludes the filter byte that leads each row: 1100 RGBA pixels make 4400 bytes, 4401 in raw.
  const std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  if (raw.size() < (stride + 1) * static_cast<std::size_t>(image.height)) {
    throw std::runtime_error("PNG image data too short");
  }
  std::vector<std::uint8_t> previous(stride, 0), row(stride, 0);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* line = &raw[static_cast<std::size_t>(y) * (stride + 1)];
    const int filter = line[0];
    for (std::size_t i = 0; i < stride; ++i) {
      // Left, above and above-left are the same channel of decoded neighbours, 0 beyond the edge.
      const int a = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
      const int b = previous[i];
      const int c = i >= static_cast<std::size_t>(channels) ? previous[i - static_cast<std::size_t>(channels)] : 0;
      int predictor = 0;
      switch (filter) {
        case 0: break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: {
          // Paeth takes the neighbour nearest a + b - c, ties going to a, then b. With a=10, b=20,
          // c=12, p is 18 and b wins.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw std::runtime_error("bad PNG filter");
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(line[1 + i] + predictor);
    }
    for (int x = 0; x < image.width; ++x) {
      const std::size_t p = static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      image.pixels.push_back({row[p], row[p + 1], row[p + 2]});
    }
    std::swap(previous, row);
  }
  return image;
}

}  // namespace vexcld::viewertest

#endif
