// Entry points of the mesh file library: format names, loading a file into one buffer,
// choosing the reader or writer, and the checks every written mesh passes first.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <string>

#include "VexCldCommon/threads.h"
#include "VexCldMeshIO.h"
#include "mesh_io_internal.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace vexcld::io {
namespace detail {

// Ends a text reader with an Error of kind Malformed. The line is 1-based, since TextCursor starts
// counting at 1; byte offsets in ThrowAtByte start at 0.
void ThrowAtLine(const std::string& name, std::size_t line, const std::string& message) {
  throw Error(Error::Kind::Malformed, name + ": line " + std::to_string(line) + ": " + message);
}

void ThrowAtByte(const std::string& name, std::size_t offset, const std::string& message) {
  throw Error(Error::Kind::Malformed, name + ": byte " + std::to_string(offset) + ": " + message);
}

void ThrowWrite(const std::string& name, const std::string& message) {
  throw Error(Error::Kind::Write, name + ": " + message);
}

void CheckNoNul(const unsigned char* data, std::size_t size, const std::string& name) {
  const void* nul = std::memchr(data, '\0', size);
  if (nul == nullptr) return;
  const unsigned char* at = static_cast<const unsigned char*>(nul);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(data, at, '\n'));
  ThrowAtLine(name, line, "NUL byte: not a text file");
}

// Only the address of name is kept, so the string must outlive the buffer. The file stays the
// caller's to close.
OutputBuffer::OutputBuffer(std::FILE* file, const std::string& name)
    : _buffer(new char[kCapacity]), _file(file), _name(&name) {}

// In this form _file and _name stay null, and Flush chooses its target by testing _memory first.
OutputBuffer::OutputBuffer(std::string* memory) : _buffer(new char[kCapacity]), _memory(memory) {}

void OutputBuffer::Append(const void* data, std::size_t n) {
  const char* bytes = static_cast<const char*>(data);
  // A block as large as the buffer goes out as it is, after what the buffer holds.
  if (n >= kCapacity) {
    Flush();
    Put(bytes, n);
    return;
  }
  while (n > 0) {
    if (_used == kCapacity) Flush();
    const std::size_t part = n < kCapacity - _used ? n : kCapacity - _used;
    std::memcpy(_buffer.get() + _used, bytes, part);
    _used += part;
    bytes += part;
    n -= part;
  }
}

void OutputBuffer::Flush() {
  if (_used == 0) return;
  Put(_buffer.get(), _used);
  _used = 0;
}

void OutputBuffer::Put(const char* bytes, std::size_t n) {
  if (_memory != nullptr) {
    _memory->append(bytes, n);
  } else if (std::fwrite(bytes, 1, n, _file) != n) {
    ThrowWrite(*_name, std::string("write failed: ") + std::strerror(errno));
  }
}

}  // namespace detail

namespace {

using detail::ThrowWrite;

// Only the text is folded to lower case, so suffix must already be lowercase: "Part.STL" matches
// ".stl". The length test comes first because the index below would wrap for a shorter text.
bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// A whole file in one buffer.
struct FileBytes {
  std::unique_ptr<unsigned char[]> data;
  std::size_t size = 0;
};

// Bytes per thread below which another reading thread costs more than it saves.
constexpr std::size_t kMinBytesPerReadThread = std::size_t{16} << 20;

#if defined(__unix__) || defined(__APPLE__)
// Reads the `size` bytes a regular file had when it was looked at into buffer (of at least
// size bytes) on several threads, each taking a slice: the first writes to the fresh pages,
// which the kernel clears, are spread over the threads as much as the copies. False when
// the file gave fewer bytes (it shrank) or one more (it grew): the caller reads it again
// the plain way.
bool ReadInSlices(std::FILE* file, const std::string& path, unsigned char* buffer, std::size_t size,
                  unsigned int threads) {
  const int descriptor = fileno(file);
  const std::size_t threadCount = std::min<std::size_t>(threads, size / kMinBytesPerReadThread);
  std::atomic<bool> complete{true};
  std::atomic<int> failure{0};
  common::RunOnSlices(threadCount, size, [&](std::size_t, std::size_t begin, std::size_t end) {
    while (begin < end) {
      const ssize_t got = pread(descriptor, buffer + begin, end - begin, static_cast<off_t>(begin));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) failure.store(errno);
        complete.store(false);
        return;
      }
      begin += static_cast<std::size_t>(got);
    }
  });
  if (failure.load() != 0) throw Error(Error::Kind::Read, path + ": read failed: " + std::strerror(failure.load()));
  unsigned char beyond;
  return complete.load() && pread(descriptor, &beyond, 1, static_cast<off_t>(size)) == 0;
}
#endif

FileBytes LoadFile(const std::string& path, unsigned int threads) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) throw Error(Error::Kind::Read, path + ": cannot read: is a directory");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw Error(Error::Kind::Read, path + ": cannot open: " + std::strerror(errno));
  }
  FileBytes bytes;
  try {
    // A regular file is read in one piece; anything else (a pipe) in growing blocks. The
    // + 1 makes a complete read end short, so the loop ends without growing.
    const std::uintmax_t known = std::filesystem::is_regular_file(path, code) ? std::filesystem::file_size(path, code) : 0;
    std::size_t capacity = code || known == 0 ? std::size_t{1} << 16 : static_cast<std::size_t>(known) + 1;
    bytes.data.reset(new unsigned char[capacity]);
    detail::AdviseHugePages(bytes.data.get(), capacity);
#if defined(__unix__) || defined(__APPLE__)
    if (!code && known >= 2 * kMinBytesPerReadThread && threads > 1 &&
        ReadInSlices(file, path, bytes.data.get(), static_cast<std::size_t>(known), threads)) {
      bytes.size = static_cast<std::size_t>(known);
      std::fclose(file);
      return bytes;
    }
#else
    (void)threads;
#endif
    for (;;) {
      bytes.size += std::fread(bytes.data.get() + bytes.size, 1, capacity - bytes.size, file);
      if (bytes.size < capacity) break;
      std::unique_ptr<unsigned char[]> larger(new unsigned char[capacity * 2]);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
      capacity *= 2;
    }
    if (std::ferror(file)) {
      throw Error(Error::Kind::Read, path + ": read failed: " + std::strerror(errno));
    }
  } catch (...) {
    // Running out of memory passes on as such: it says nothing about the file.
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  return bytes;
}

// Shapes, index range and finite coordinates: what every format needs to store the mesh
// and read it back; for STL, coordinates within the float range.
void CheckWritable(const MeshData& mesh, Format format, const std::string& name) {
  if (mesh.coordinates.size() % 3 != 0) {
    ThrowWrite(name, "coordinates hold " + std::to_string(mesh.coordinates.size()) +
                         " values, not 3 per vertex");
  }
  if (mesh.corners.size() % 3 != 0) {
    ThrowWrite(name, "corners hold " + std::to_string(mesh.corners.size()) +
                         " indices, not 3 per triangle");
  }
  const std::size_t vertices = mesh.coordinates.size() / 3;
  const std::size_t triangles = mesh.corners.size() / 3;
  if (vertices > INT_MAX || triangles > INT_MAX) ThrowWrite(name, "mesh too large");
  if (!mesh.faceColours.empty() && mesh.faceColours.size() != triangles * 3) {
    ThrowWrite(name, "face colours hold " + std::to_string(mesh.faceColours.size()) +
                         " bytes, not 3 per triangle");
  }
  const auto checkColumns = [&](const std::vector<VexCldMeshAttribute>& columns, std::size_t records, const char* scope) {
    for (const VexCldMeshAttribute& column : columns) {
      if (column.components < 1 || column.values.size() != records * column.RecordBytes()) {
        ThrowWrite(name, std::string(scope) + " attribute \"" + column.name + "\" holds " +
                             std::to_string(column.values.size()) + " bytes, not one record per " + scope);
      }
      if (column.labels.empty()) continue;
      const bool shape = column.type == VexCldValueType::kInt32 && column.components == 1;
      for (std::size_t r = 0; r < records; ++r) {
        if (!shape || !(column.Get(r, 0) >= 0.0 && column.Get(r, 0) < static_cast<double>(column.labels.size()))) {
          ThrowWrite(name, std::string(scope) + " attribute \"" + column.name + "\": record " + std::to_string(r) +
                               " names no label");
        }
      }
    }
  };
  for (std::size_t i = 0; i < mesh.polygons.size(); i += 2) {
    const long long first = mesh.polygons[i];
    const long long count = i + 1 < mesh.polygons.size() ? mesh.polygons[i + 1] : 0;
    const long long end = i >= 2 ? static_cast<long long>(mesh.polygons[i - 2]) + mesh.polygons[i - 1] : 0;
    if (count < 2 || first < end || first + count > static_cast<long long>(triangles)) {
      ThrowWrite(name, "polygon " + std::to_string(i / 2) + " names no run of triangles after the one before");
    }
  }
  checkColumns(mesh.vertexAttributes, vertices, "vertex");
  checkColumns(mesh.cornerAttributes, 3 * triangles, "corner");
  checkColumns(mesh.triangleAttributes, triangles, "triangle");
  for (std::size_t i = 0; i < mesh.coordinates.size(); ++i) {
    if (!std::isfinite(mesh.coordinates[i])) {
      ThrowWrite(name, "vertex " + std::to_string(i / 3) + " has a coordinate that is not finite");
    }
    // Rounding to float must not make a coordinate infinite: the file would not read back.
    if (format == Format::Stl && !std::isfinite(static_cast<float>(mesh.coordinates[i]))) {
      ThrowWrite(name, "vertex " + std::to_string(i / 3) + " has a coordinate beyond the float range of STL");
    }
  }
  for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
    const int v = mesh.corners[i];
    if (v < 0 || static_cast<std::size_t>(v) >= vertices) {
      ThrowWrite(name, "triangle " + std::to_string(i / 3) + " has vertex index " +
                           std::to_string(v) + " (the mesh has " + std::to_string(vertices) +
                           " vertices)");
    }
  }
}

// Only a regular file is removed: a path naming a device (or a link to one) stays.
void RemovePartialFile(const std::string& path) {
  // The error_code overloads do not throw on file system errors, so a failed removal cannot
  // replace the write error being reported.
  std::error_code code;
  if (std::filesystem::is_regular_file(path, code)) std::filesystem::remove(path, code);
}

void WriteFormat(const MeshData& mesh, Format format, const WriteProgress& progress,
                 detail::OutputBuffer& out) {
  const std::size_t triangles = mesh.corners.size() / 3;
  const std::size_t elements = format == Format::Stl ? triangles : mesh.coordinates.size() / 3 + triangles;
  out.StartProgress(&progress, elements);
  switch (format) {
    case Format::Ply: detail::WritePly(mesh, out); break;
    case Format::Stl: detail::WriteStl(mesh, out); break;
    case Format::Obj: detail::WriteObj(mesh, out); break;
    case Format::Off: detail::WriteOff(mesh, out); break;
  }
  out.Flush();
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::Stl: return "stl";
    case Format::Obj: return "obj";
    case Format::Ply: return "ply";
    case Format::Off: return "off";
  }
  return "unknown";
}

// Looks at the name alone, so the file need not exist. WriteMesh relies on the kind being Read and
// changes it.
Format FormatFromPath(const std::string& path) {
  if (EndsWith(path, ".stl")) return Format::Stl;
  if (EndsWith(path, ".obj")) return Format::Obj;
  if (EndsWith(path, ".ply")) return Format::Ply;
  if (EndsWith(path, ".off")) return Format::Off;
  throw Error(Error::Kind::Read,
              path + ": unknown mesh file extension (expected .stl, .obj, .ply or .off)");
}

MeshData ReadMeshFromMemory(const void* data, std::size_t size, Format format,
                            const std::string& nameForMessages, const ReadOptions& options) {
  // A null pointer with size 0 is an empty file; point at something valid anyway.
  static const unsigned char kNothing = 0;
  const unsigned char* bytes = data != nullptr ? static_cast<const unsigned char*>(data) : &kNothing;
  if (data == nullptr) size = 0;
  if (size == 0) detail::ThrowAtByte(nameForMessages, 0, "empty file");
  MeshData mesh;
  switch (format) {
    case Format::Stl: mesh = detail::ReadStl(bytes, size, nameForMessages, options); break;
    case Format::Obj: mesh = detail::ReadObj(bytes, size, nameForMessages); break;
    case Format::Ply: mesh = detail::ReadPly(bytes, size, nameForMessages, options.threads); break;
    case Format::Off: mesh = detail::ReadOff(bytes, size, nameForMessages); break;
  }
  if (mesh.corners.size() / 3 > INT_MAX) {
    throw Error(Error::Kind::Malformed, nameForMessages + ": too many triangles");
  }
  return mesh;
}

MeshData ReadMesh(const std::string& path, const ReadOptions& options) {
  const Format format = FormatFromPath(path);
  const FileBytes bytes = LoadFile(path, options.threads);
  return ReadMeshFromMemory(bytes.data.get(), bytes.size, format, path, options);
}

std::string WriteMeshToMemory(const MeshData& mesh, Format format, const WriteProgress& progress) {
  const std::string name = std::string("<") + FormatName(format) + " output>";
  CheckWritable(mesh, format, name);
  std::string bytes;
  if (format == Format::Stl) bytes.reserve(84 + 50 * (mesh.corners.size() / 3));  // its exact size
  detail::OutputBuffer out(&bytes);
  WriteFormat(mesh, format, progress, out);
  return bytes;
}

void WriteMesh(const std::string& path, const MeshData& mesh, const WriteProgress& progress) {
  Format format;
  try {
    format = FormatFromPath(path);
  } catch (const Error& error) {
    throw Error(Error::Kind::Write, error.what());
  }
  CheckWritable(mesh, format, path);  // before the file is touched: a refused mesh leaves it as it was
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) ThrowWrite(path, std::string("cannot open for writing: ") + std::strerror(errno));
  try {
    detail::OutputBuffer out(file, path);
    WriteFormat(mesh, format, progress, out);
  } catch (...) {
    std::fclose(file);
    RemovePartialFile(path);
    throw;
  }
  if (std::fclose(file) != 0) {
    const int code = errno;
    RemovePartialFile(path);
    ThrowWrite(path, std::string("write failed: ") + std::strerror(code));
  }
}

}  // namespace vexcld::io
