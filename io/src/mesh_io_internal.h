// Shared pieces of the mesh file readers and writers: error messages, a cursor over text
// held in memory, byte loads of either order, and the buffered output of the writers.
#ifndef VEXCLD_IO_MESH_IO_INTERNAL_H
#define VEXCLD_IO_MESH_IO_INTERNAL_H

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "VexCldMeshIO.h"

namespace vexcld::io::detail {

// ---- Errors ---------------------------------------------------------------------------------

[[noreturn]] void ThrowAtLine(const std::string& name, std::size_t line, const std::string& message);
[[noreturn]] void ThrowAtByte(const std::string& name, std::size_t offset, const std::string& message);
[[noreturn]] void ThrowWrite(const std::string& name, const std::string& message);

// No text mesh format holds a NUL byte: a file with one is binary data under a text
// format's name. Throws naming the line of the first NUL in the text (line 1 at data).
void CheckNoNul(const unsigned char* data, std::size_t size, const std::string& name);

// A word of the file for a message: at most 24 characters, control and non-ASCII bytes
// shown as '?'.
inline std::string Printable(std::string_view word) {
  std::string text(word.substr(0, 24));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  return text;
}

// ---- Large arrays -----------------------------------------------------------------------------

// Asks for huge pages behind a block not yet written (no effect on small blocks or where
// the system has no such advice).
void AdviseHugePages(void* data, std::size_t bytes);

// reserve and resize for arrays of many megabytes: the advice comes between the
// allocation and the first write.
template <typename T>
void ReserveLarge(std::vector<T>& values, std::size_t n) {
  if (values.capacity() >= n) return;
  values.reserve(n);
  AdviseHugePages(values.data(), n * sizeof(T));
}
template <typename T>
void ResizeLarge(std::vector<T>& values, std::size_t n) {
  ReserveLarge(values, n);
  values.resize(n);
}

// ---- Readers: bytes in memory, the name for messages; they fill every field of MeshData ----

MeshData ReadStl(const unsigned char* data, std::size_t size, const std::string& name,
                 const ReadOptions& options);
// The triangles of a binary STL (count checked against the size), welded as
// ReadOptions::weldBinaryStl says, on up to `threads` threads.
MeshData ReadBinaryStlWelded(const unsigned char* data, std::size_t triangles, const std::string& name,
                             unsigned int threads);
MeshData ReadObj(const unsigned char* data, std::size_t size, const std::string& name);
MeshData ReadPly(const unsigned char* data, std::size_t size, const std::string& name, unsigned int threads);
MeshData ReadOff(const unsigned char* data, std::size_t size, const std::string& name);

// A mesh with nothing in it yet, marked with what the reader sees.
inline MeshData EmptyMesh(Format format, bool binary) {
  MeshData mesh;
  mesh.format = format;
  mesh.binary = binary;
  return mesh;
}

// Fans a polygon into triangles from its first corner: (0, k - 1, k) for k >= 2.
class PolygonFan {
 public:
  explicit PolygonFan(std::vector<int>& corners) : _corners(corners) {}
  void Add(int vertex) {
    if (_count == 0) {
      _first = vertex;
    } else if (_count >= 2) {
      _corners.push_back(_first);  // push_back inlines; a range insert is a call per triangle
      _corners.push_back(_previous);
      _corners.push_back(vertex);
    }
    _previous = vertex;
    ++_count;
  }
  long long Count() const { return _count; }

 private:
  std::vector<int>& _corners;
  int _first = 0;
  int _previous = 0;
  long long _count = 0;
};

// Notes that the last `triangles` triangles of mesh are the fan of one polygon.
inline void NotePolygon(MeshData& mesh, std::size_t triangles) {
  mesh.polygons.push_back(static_cast<int>(mesh.corners.size() / 3 - triangles));
  mesh.polygons.push_back(static_cast<int>(triangles));
  ++mesh.polygonsFanned;
}

// ---- Text cursor ----------------------------------------------------------------------------

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
inline bool IsSpace(char c) { return IsBlank(c) || c == '\n'; }

// Walks text held in memory, counting lines for messages. Numbers end at a blank, a line
// end or the end of the text; anything else after them is an error.
class TextCursor {
 public:
  TextCursor(const char* begin, const char* end, const std::string& name, std::size_t line = 1)
      : _position(begin), _end(end), _name(name), _line(line) {}
  TextCursor(const unsigned char* data, std::size_t size, const std::string& name)
      : TextCursor(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size, name) {}

  bool AtEnd() const { return _position == _end; }
  // True at a line end or the end of the text (call after SkipBlanks).
  bool AtLineEnd() const { return _position == _end || *_position == '\n'; }
  char Peek() const { return _position == _end ? '\0' : *_position; }
  const char* Position() const { return _position; }
  void Advance(std::size_t n) { _position += n; }
  std::size_t Line() const { return _line; }
  std::size_t Remaining() const { return static_cast<std::size_t>(_end - _position); }

  void SkipBlanks() {
    while (_position != _end && IsBlank(*_position)) ++_position;
  }

  // Moves past the next line end (or to the end of the text).
  void SkipLine() {
    const void* newline = std::memchr(_position, '\n', static_cast<std::size_t>(_end - _position));
    if (newline == nullptr) {
      _position = _end;
      return;
    }
    _position = static_cast<const char*>(newline) + 1;
    ++_line;
  }

  // Skips blanks and line ends, and with comments also '#' to the end of the line.
  void SkipSpace(bool comments) {
    while (_position != _end) {
      const char c = *_position;
      if (c == '\n') {
        ++_position;
        ++_line;
      } else if (IsBlank(c)) {
        ++_position;
      } else if (comments && c == '#') {
        SkipLine();
      } else {
        return;
      }
    }
  }

  // The characters up to the next blank or line end (after SkipBlanks: empty at a line end).
  std::string_view Word() {
    const char* start = _position;
    while (_position != _end && !IsSpace(*_position)) ++_position;
    return {start, static_cast<std::size_t>(_position - start)};
  }

  // A finite double; what names the value in the message. alsoEnds, when not 0, ends the
  // number as a blank does (a comment sign written against it).
  double Double(const char* what, char alsoEnds = '\0') {
    SkipBlanks();
    const char* start = _position;
    if (start != _end && *start == '+') ++start;  // from_chars takes no plus sign
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(start, _end, value);
    const bool ends = EndsToken(result.ptr) || (alsoEnds != '\0' && *result.ptr == alsoEnds);
    if (result.ec == std::errc::invalid_argument || !ends) {
      Fail(std::string("expected ") + what + ", found \"" + Excerpt() + "\"");
    }
    if (result.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero, as a C library does; overflow is an error.
      if (!IsUnderflow(start, result.ptr)) Fail(std::string(what) + " is out of range");
      value = *start == '-' ? -0.0 : 0.0;
    } else if (!std::isfinite(value)) {
      Fail(std::string(what) + " is not a finite number");
    }
    _position = result.ptr;
    return value;
  }

  // A decimal integer of at most 18 digits with an optional sign. If slashEnds, a '/' may
  // end it too (OBJ face corners).
  long long Integer(const char* what, bool slashEnds = false) {
    SkipBlanks();
    const char* p = _position;
    bool negative = false;
    if (p != _end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* digits = p;
    long long value = 0;
    while (p != _end && static_cast<unsigned>(*p - '0') < 10u) {
      if (p - digits == 18) Fail(std::string(what) + " is too large");
      value = value * 10 + (*p - '0');
      ++p;
    }
    if (p == digits || !(EndsToken(p) || (slashEnds && *p == '/'))) {
      Fail(std::string("expected ") + what + ", found \"" + Excerpt() + "\"");
    }
    _position = p;
    return negative ? -value : value;
  }

  [[noreturn]] void Fail(const std::string& message) const { ThrowAtLine(_name, _line, message); }

 private:
  bool EndsToken(const char* p) const { return p == _end || IsSpace(*p); }

  static bool IsUnderflow(const char* begin, const char* end) {
    for (const char* p = begin; p + 1 < end; ++p) {
      if ((*p == 'e' || *p == 'E') && p[1] == '-') return true;
    }
    return false;
  }

  // The token at the cursor, shortened, for messages ("" at a line end).
  std::string Excerpt() const {
    const char* p = _position;
    while (p != _end && IsBlank(*p)) ++p;
    const char* start = p;
    while (p != _end && !IsSpace(*p) && p - start < 24) ++p;
    return Printable({start, static_cast<std::size_t>(p - start)});
  }

  const char* _position;
  const char* _end;
  const std::string& _name;
  std::size_t _line;
};

// Case-insensitive comparison of a word with a lowercase keyword.
inline bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != keyword[i]) return false;
  }
  return true;
}

// ---- Binary values ----------------------------------------------------------------------------

template <typename T>
inline T ByteSwapped(T value) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else {
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    Bits bits;
    std::memcpy(&bits, &value, sizeof(T));
    Bits swapped = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) swapped = static_cast<Bits>((swapped << 8) | ((bits >> (8 * i)) & 0xff));
    std::memcpy(&value, &swapped, sizeof(T));
    return value;
  }
}

// A value stored at p in little-endian (bigEndian false) or big-endian order.
template <typename T>
inline T Load(const unsigned char* p, bool bigEndian) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  if (bigEndian != (std::endian::native == std::endian::big)) value = ByteSwapped(value);
  return value;
}

// ---- Output -----------------------------------------------------------------------------------

// The writers' output: a large buffer flushed to a file or appended to a string.
class OutputBuffer {
 public:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;
  // Room that Space guarantees at most; text writers ask for one line at a time.
  static constexpr std::size_t kMaxSpace = 256;

  OutputBuffer(std::FILE* file, const std::string& name);
  explicit OutputBuffer(std::string* memory);

  // A pointer to at least n (<= kMaxSpace) writable bytes; Commit(end) keeps what was
  // written up to end.
  char* Space(std::size_t n) {
    if (kCapacity - _used < n) Flush();
    return _buffer.get() + _used;
  }
  void Commit(char* end) { _used = static_cast<std::size_t>(end - _buffer.get()); }

  void Append(const void* data, std::size_t n);
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  // A value in little-endian order.
  template <typename T>
  void AppendLittle(T value) {
    if (std::endian::native == std::endian::big) value = ByteSwapped(value);
    char* p = Space(sizeof(T));
    std::memcpy(p, &value, sizeof(T));
    Commit(p + sizeof(T));
  }
  void Flush();

  // The writer's progress: StartProgress names the elements to write, CountWritten adds
  // a block of them; each tells the callback (when one is set).
  void StartProgress(const WriteProgress* progress, std::size_t total) {
    _progress = progress != nullptr && *progress ? progress : nullptr;
    _total = total;
    _done = 0;
    if (_progress != nullptr) (*_progress)(0, _total);
  }
  void CountWritten(std::size_t elements) {
    _done += elements;
    if (_progress != nullptr) (*_progress)(_done, _total);
  }

 private:
  // Writes n bytes to the file or the string.
  void Put(const char* bytes, std::size_t n);

  const WriteProgress* _progress = nullptr;
  std::size_t _total = 0;
  std::size_t _done = 0;
  std::unique_ptr<char[]> _buffer;
  std::size_t _used = 0;
  std::FILE* _file = nullptr;
  std::string* _memory = nullptr;
  const std::string* _name = nullptr;
};

// Shortest decimal that reads back as the same double.
inline char* PutDouble(char* p, double value) { return std::to_chars(p, p + 32, value).ptr; }
inline char* PutInt(char* p, long long value) { return std::to_chars(p, p + 24, value).ptr; }

// "prefix a b c\n" of three doubles (shortest decimals) or three ints plus offset.
inline void AppendLine(OutputBuffer& out, std::string_view prefix, const double* values) {
  char* p = out.Space(3 * 32 + 16);
  std::memcpy(p, prefix.data(), prefix.size());
  p += prefix.size();
  for (int k = 0; k < 3; ++k) {
    if (k > 0 || !prefix.empty()) *p++ = ' ';
    p = PutDouble(p, values[k]);
  }
  *p++ = '\n';
  out.Commit(p);
}
inline void AppendLine(OutputBuffer& out, std::string_view prefix, const int* values, int offset) {
  char* p = out.Space(3 * 24 + 16);
  std::memcpy(p, prefix.data(), prefix.size());
  p += prefix.size();
  for (int k = 0; k < 3; ++k) {
    *p++ = ' ';
    p = PutInt(p, static_cast<long long>(values[k]) + offset);
  }
  *p++ = '\n';
  out.Commit(p);
}

// Runs write(i) for every i below count, counting each block of elements written.
inline constexpr std::size_t kProgressBlock = 16384;
template <typename Write>
void WriteElements(OutputBuffer& out, std::size_t count, Write&& write) {
  for (std::size_t begin = 0; begin < count;) {
    const std::size_t end = count - begin > kProgressBlock ? begin + kProgressBlock : count;
    for (std::size_t i = begin; i < end; ++i) write(i);
    out.CountWritten(end - begin);
    begin = end;
  }
}

// ---- Attributes -------------------------------------------------------------------------------

// The names of an attribute's components in a file: its parts, else the common names
// (normal: nx ny nz; colour: red green blue alpha; uv: u v w), else the name (one component)
// or name_0, name_1, ...
std::vector<std::string> PartNames(const VexCldMeshAttribute& attribute);

// A column PLY stores: one without labels.
inline bool IsPlyColumn(const VexCldMeshAttribute& attribute) { return attribute.labels.empty(); }
// The corner column PLY stores as the face's texcoord list: the first "uv" of 2 float values.
const VexCldMeshAttribute* PlyTexcoords(const std::vector<VexCldMeshAttribute>& corner);

// The first attribute of that name, without labels, of minComponents..maxComponents whose
// values a text format can write (all finite; with noneAllowed also records all NaN, a corner
// without a value), or null.
const VexCldMeshAttribute* FindAttribute(const std::vector<VexCldMeshAttribute>& attributes,
                                         std::string_view name, int minComponents, int maxComponents,
                                         bool noneAllowed = false);

// The columns OBJ and OFF write (the first of each common name that fits the format).
bool IsObjLabel(const VexCldMeshAttribute& attribute);
bool IsObjVertexColumn(const std::vector<VexCldMeshAttribute>& vertex, const VexCldMeshAttribute& attribute);
bool IsObjCornerColumn(const std::vector<VexCldMeshAttribute>& corner, const VexCldMeshAttribute& attribute);
bool IsOffVertexColumn(const std::vector<VexCldMeshAttribute>& vertex, const VexCldMeshAttribute& attribute);

// The faces a writer writes: each polygon whose triangles still form its fan, of at most
// maxCorners corners, as one face; every other triangle alone. Faces are visited by their
// first triangle in increasing order.
class FacePlan {
 public:
  FacePlan(const MeshData& mesh, std::size_t maxCorners) {
    const std::vector<int>& p = mesh.polygons;
    const int* c = mesh.corners.data();
    _faces = mesh.corners.size() / 3;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
      const std::size_t first = static_cast<std::size_t>(p[i]);
      const std::size_t count = static_cast<std::size_t>(p[i + 1]);
      bool fan = count + 2 <= maxCorners;
      for (std::size_t t = first + 1; fan && t < first + count; ++t) {
        fan = c[3 * t] == c[3 * first] && c[3 * t + 1] == c[3 * t - 1];
      }
      if (!fan) continue;
      _polygons.emplace_back(first, count);
      _faces -= count - 1;
    }
  }
  std::size_t Faces() const { return _faces; }
  // The triangles of the face that begins at triangle t: 1 for a triangle alone, the fan's
  // count for a polygon, 0 for a triangle inside a fan (called with t increasing).
  std::size_t TrianglesAt(std::size_t t) {
    while (_next < _polygons.size() && _polygons[_next].first + _polygons[_next].second <= t) ++_next;
    if (_next == _polygons.size() || t < _polygons[_next].first) return 1;
    return t == _polygons[_next].first ? _polygons[_next].second : 0;
  }
  // The corner (index into corners) of corner j of the face that begins at triangle t.
  static std::size_t Corner(std::size_t t, std::size_t j) { return j < 2 ? 3 * t + j : 3 * (t + j - 2) + 2; }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> _polygons;
  std::size_t _next = 0;
  std::size_t _faces = 0;
};

// ---- Writers ----------------------------------------------------------------------------------
// The mesh is already checked: shapes, index range, finite coordinates, for STL the float range.
// Each writes its elements through WriteElements: the vertices, then the triangles (STL: the
// triangles only).

void WritePly(const MeshData& mesh, OutputBuffer& out);
void WriteStl(const MeshData& mesh, OutputBuffer& out);
void WriteObj(const MeshData& mesh, OutputBuffer& out);
void WriteOff(const MeshData& mesh, OutputBuffer& out);

}  // namespace vexcld::io::detail

#endif
