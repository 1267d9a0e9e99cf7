// STL reader, binary and ASCII. Every triangle gets three vertices of its own, in file
// order: the mesh arrives as stored.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

constexpr std::size_t kHeaderBytes = 84;    // 80 bytes of text, uint32 triangle count
constexpr std::size_t kTriangleBytes = 50;  // normal, 3 vertices (12 floats), uint16 attribute

// An ASCII STL begins with "solid" in any case, after optional whitespace.
bool StartsWithSolid(const unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && IsSpace(static_cast<char>(data[i]))) ++i;
  return size - i >= 5 && IsKeyword({reinterpret_cast<const char*>(data) + i, 5}, "solid");
}

// A NUL or other control byte (whitespace aside) in the first bytes: binary data. A
// binary STL has one there whatever its header says: a count below 2^24 has a zero byte,
// and so do the floats of nearly any first triangle; text has none.
bool HasBinaryBytes(const unsigned char* data, std::size_t size) {
  const std::size_t n = size < 512 ? size : 512;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = data[i];
    if (c < 0x20 && !IsSpace(static_cast<char>(c))) return true;
  }
  return false;
}

MeshData ReadBinary(const unsigned char* data, std::size_t count, const std::string& name) {
  if (count > INT_MAX / 3) ThrowAtByte(name, 80, "too many triangles: " + std::to_string(count));
  MeshData mesh = EmptyMesh(Format::Stl, true);
  ResizeLarge(mesh.coordinates, count * 9);
  ResizeLarge(mesh.corners, count * 3);
  double* out = mesh.coordinates.data();
  for (std::size_t t = 0; t < count; ++t) {
    const unsigned char* vertices = data + kHeaderBytes + t * kTriangleBytes + 12;  // past the normal
    for (int k = 0; k < 9; ++k) {
      const float value = Load<float>(vertices + 4 * k, false);
      if (!std::isfinite(value)) {
        ThrowAtByte(name, static_cast<std::size_t>(vertices + 4 * k - data),
                    "triangle " + std::to_string(t) + " has a coordinate that is not finite");
      }
      *out++ = value;
    }
  }
  for (std::size_t c = 0; c < count * 3; ++c) mesh.corners[c] = static_cast<int>(c);
  return mesh;
}

void Expect(TextCursor& text, std::string_view keyword) {
  text.SkipSpace(false);
  const std::string_view word = text.Word();
  if (!IsKeyword(word, keyword)) {
    if (word.empty()) text.Fail("unexpected end of file, expected \"" + std::string(keyword) + "\"");
    text.Fail("expected \"" + std::string(keyword) + "\", found \"" +
              std::string(word.substr(0, 24)) + "\"");
  }
}

MeshData ReadAscii(const unsigned char* data, std::size_t size, const std::string& name) {
  CheckNoNul(data, size, name);
  TextCursor text(data, size, name);
  MeshData mesh = EmptyMesh(Format::Stl, false);
  // Room for facets of 128 bytes of text (most take more); shorter ones grow the array.
  ReserveLarge(mesh.coordinates, size / 128 * 9);
  Expect(text, "solid");
  text.SkipLine();  // the solid's name
  for (;;) {
    text.SkipSpace(false);
    const std::string_view word = text.Word();
    if (IsKeyword(word, "endsolid")) {
      text.SkipLine();
      text.SkipSpace(false);
      if (text.AtEnd()) break;
      Expect(text, "solid");  // files that hold several solids
      text.SkipLine();
      continue;
    }
    if (!IsKeyword(word, "facet")) {
      if (word.empty()) text.Fail("unexpected end of file, expected \"endsolid\"");
      text.Fail("expected \"facet\" or \"endsolid\", found \"" + std::string(word.substr(0, 24)) + "\"");
    }
    Expect(text, "normal");
    // The normal is not kept; some writers put "nan" there for degenerate facets.
    for (int k = 0; k < 3; ++k) {
      text.SkipBlanks();
      if (text.Word().empty()) text.Fail("expected 3 values after \"normal\"");
    }
    Expect(text, "outer");
    Expect(text, "loop");
    for (int k = 0; k < 3; ++k) {
      Expect(text, "vertex");
      for (int axis = 0; axis < 3; ++axis) mesh.coordinates.push_back(text.Double("a coordinate"));
    }
    Expect(text, "endloop");
    Expect(text, "endfacet");
    if (mesh.coordinates.size() / 3 > INT_MAX - 3) text.Fail("too many triangles");
  }
  ResizeLarge(mesh.corners, mesh.coordinates.size() / 3);
  for (std::size_t c = 0; c < mesh.corners.size(); ++c) mesh.corners[c] = static_cast<int>(c);
  return mesh;
}

}  // namespace

// Binary or ASCII, in this order:
// - a size of exactly 84 + 50 x (the count at byte 80) is binary, even after "solid" (many
//   binary headers begin with it): text whose bytes 80..83 gave a count that matches its
//   size would be gigabytes long;
// - text that begins with "solid" (any case) is ASCII;
// - binary data (see HasBinaryBytes) is a binary STL: trailing bytes after the counted
//   triangles are ignored, and a file shorter than its count claims is a truncated one;
// - anything else, text that does not begin with "solid", is not an STL file: its bytes
//   80..83 are no triangle count.
MeshData ReadStl(const unsigned char* data, std::size_t size, const std::string& name,
                 const ReadOptions& options) {
  const auto readBinary = [&](std::size_t count) {
    return options.weldBinaryStl ? ReadBinaryStlWelded(data, count, name, options.threads)
                                 : ReadBinary(data, count, name);
  };
  const bool solid = StartsWithSolid(data, size);
  const bool binary = HasBinaryBytes(data, size);
  if (size >= kHeaderBytes) {
    const std::size_t count = Load<std::uint32_t>(data + 80, false);
    const std::size_t needed = kHeaderBytes + count * kTriangleBytes;
    if (size == needed) return readBinary(count);
    if (binary) {
      if (size > needed) return readBinary(count);
      const std::size_t whole = (size - kHeaderBytes) / kTriangleBytes;
      ThrowAtByte(name, kHeaderBytes + whole * kTriangleBytes,
                  "truncated binary STL: the header counts " + std::to_string(count) +
                      " triangles (" + std::to_string(needed) + " bytes), the file has " +
                      std::to_string(size) + " bytes");
    }
    if (!solid) ThrowAtByte(name, 0, "not an STL file: text that does not begin with \"solid\"");
  } else if (!solid) {
    ThrowAtByte(name, 0, "not an STL file: neither \"solid\" nor an 84-byte binary header");
  }
  return ReadAscii(data, size, name);
}

}  // namespace vexcld::io::detail
