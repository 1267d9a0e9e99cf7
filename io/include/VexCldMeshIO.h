// VexCldMeshIO: reading and writing triangle mesh files (STL, OBJ, PLY, OFF).
//
// Meshes are held as plain 0-based arrays, the form VexCldIndexedMesh is built from.
#ifndef VEXCLD_IO_MESHIO_H
#define VEXCLD_IO_MESHIO_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexcld::io {

enum class Format { Stl, Obj, Ply, Off };

// "stl", "obj", "ply", "off".
const char* FormatName(Format format);

struct MeshData {
  std::vector<double> coordinates;  // x, y, z per vertex
  std::vector<int> corners;         // 3 0-based vertex indices per triangle
  // Optional: 3 bytes (r, g, b) per triangle, written by the PLY writer when not empty.
  std::vector<std::uint8_t> faceColours;
  // What the reader saw, for reports: the format and, for STL, whether it was binary.
  Format format = Format::Ply;
  bool binary = false;
};

// A file that cannot be read or written. what() is one line naming the file and the line
// (text) or byte offset (binary) where the fault was found.
class Error : public std::runtime_error {
 public:
  enum class Kind { Read, Malformed, Write };
  Error(Kind kind, const std::string& message) : std::runtime_error(message), _kind(kind) {}
  Kind GetKind() const noexcept { return _kind; }

 private:
  Kind _kind;
};

// Reads a mesh, choosing the reader by content (STL binary vs ASCII by size and content)
// and by extension. Polygons are fanned into triangles. An STL arrives as stored: three
// vertices of its own per triangle. Throws Error.
MeshData ReadMesh(const std::string& path);

// Writes binary PLY, binary STL, OBJ or OFF, chosen by the extension of path (throws Error
// of kind Write for an unknown extension or a failed write). The file is written in place;
// callers that need atomic replacement write to a temporary name and rename.
void WriteMesh(const std::string& path, const MeshData& mesh);

// The format an extension names (".ply", ".STL", ...); throws Error for an unknown one.
Format FormatFromPath(const std::string& path);

}  // namespace vexcld::io

#endif
