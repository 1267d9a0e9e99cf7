// VexCldMeshIO: reading and writing triangle mesh files (STL, OBJ, PLY, OFF).
//
// Meshes are held as plain 0-based arrays, the form VexCldIndexedMesh is built from.
//
// Readers take the whole file into one buffer and parse it in place: no allocation per
// element, and no array is sized from a header count before the count has been checked
// against the bytes that remain. Every fault of the content is an Error of kind Malformed
// whose message names the file and the line (text) or byte offset (binary):
//   "part.ply: byte 1310: face 12 has vertex index 4000 (the file has 3000 vertices)"
//   "part.obj: line 17: expected a number"
// Coordinates must be finite: "nan" or "inf" in a text file, or a NaN or infinite binary
// value, is an error. Face indices outside the vertex range are an error.
//
// Writers validate the whole mesh first (shape of the arrays, index range, finite
// coordinates), so a mesh they refuse leaves no file behind; output is built in large
// buffers. Text writers print the shortest decimal that reads back as the same double, so
// every writer's file reads back as the mesh that was written (STL: as a triangle soup of
// float coordinates; PLY: with its face colours).
#ifndef VEXCLD_IO_MESHIO_H
#define VEXCLD_IO_MESHIO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VexCldMeshAttributes.h"

#if defined(__GNUC__) || defined(__clang__)
#define VEXCLD_MESHIO_API __attribute__((visibility("default")))
#else
#define VEXCLD_MESHIO_API
#endif

namespace vexcld::io {

enum class Format { Stl, Obj, Ply, Off };

// "stl", "obj", "ply", "off".
VEXCLD_MESHIO_API const char* FormatName(Format format);

struct MeshData {
  std::vector<double> coordinates;  // x, y, z per vertex
  std::vector<int> corners;         // 3 0-based vertex indices per triangle
  // Optional: 3 bytes (r, g, b) per triangle, written by the PLY writer when not empty.
  std::vector<std::uint8_t> faceColours;
  // What the reader saw, for reports: the format and, for STL, whether it was binary.
  Format format = Format::Ply;
  bool binary = false;
  // Attributes, each with one record per vertex, per corner (3 per triangle, in the order of
  // corners) or per triangle. A polygon's face values go to each triangle of its fan.
  std::vector<VexCldMeshAttribute> vertexAttributes = {};
  std::vector<VexCldMeshAttribute> cornerAttributes = {};
  std::vector<VexCldMeshAttribute> triangleAttributes = {};
  // OBJ: the material libraries named by `mtllib`, in file order.
  std::vector<std::string> materialLibraries = {};
  // Read: the faces of more than three corners that were fanned into triangles.
  std::size_t polygonsFanned = 0;
  // Faces of more than three corners, as pairs (first triangle, triangle count) of their fans,
  // in increasing order: the reader gives the file's; a writer writes each as one face when
  // its triangles still form the fan (t = (a, b, c), t + 1 = (a, c, d), ...), else as triangles.
  std::vector<int> polygons = {};
  // Read: what the file holds that the reader does not keep, one phrase each
  // ("the PLY element \"edge\" (12 records)").
  std::vector<std::string> notKept = {};
};

// A file that cannot be read or written. what() is one line naming the file and the line
// (text) or byte offset (binary) where the fault was found.
// Kinds: Read, the file cannot be opened or read (or its extension names no format);
// Malformed, its content is not a valid mesh file; Write, the output cannot be written or
// the mesh cannot be stored in the format asked for.
class VEXCLD_MESHIO_API Error : public std::runtime_error {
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
//
// STL: binary when the size is 84 + 50 x (the count at byte 80); else ASCII when it is text
// that begins with "solid" (in any case); else binary when its first bytes hold binary
// data (trailing bytes after the triangles are ignored, a shorter file is a truncated
// one); any other file is not an STL file. OBJ: `v` and `f` (forms a, a/b, a//c, a/b/c,
// negative indices counted back from the last vertex); the format's other statements are
// skipped, and a line that begins with no OBJ statement is an error. A NUL byte in a text
// file (OBJ, OFF, ASCII PLY, ASCII STL) is an error. PLY: ascii and binary of both
// byte orders; x, y, z of any scalar type; `vertex_indices` or `vertex_index` lists of
// any integer type; uchar red, green, blue of the face element into faceColours. OFF: `OFF`
// headers with optional ST, C, N prefixes, `#` comments.
// Attributes: what each format holds goes into vertexAttributes, cornerAttributes and
// triangleAttributes (each reader's file comment lists them: PLY's other vertex and face
// properties by name and type, OBJ's vertex colours, corner uv and normals and labels, OFF's
// prefixed vertex values and face colours); what the reader passes over is named in notKept.
//
// options.weldBinaryStl: a binary STL arrives welded instead, its corners at equal stored
// points sharing one vertex (floats equal axis by axis, so -0.0 equals 0.0), the vertices
// numbered in order of the first corner that names each and given that corner's
// coordinates: the arrays a weld of the soup in corner order gives, built without the
// soup. options.threads: the threads a reader may use; the result is the same for any
// number.
struct ReadOptions {
  bool weldBinaryStl = false;
  unsigned int threads = 1;
};
VEXCLD_MESHIO_API MeshData ReadMesh(const std::string& path, const ReadOptions& options = {});

// Reads a mesh held in memory, as ReadMesh reads a file of the given format; messages
// name the file as nameForMessages. The bytes are only read, never kept.
VEXCLD_MESHIO_API MeshData ReadMeshFromMemory(const void* data, std::size_t size, Format format,
                                              const std::string& nameForMessages,
                                              const ReadOptions& options = {});

// Told while a mesh is written how far the writer has come: done of total elements, where
// the elements are the vertices and then the triangles (STL, which stores no shared
// vertices: the triangles). It is called when writing starts (0 of total) and after each
// block of 16384 elements, the last time with done == total. An exception it throws ends
// the write as a failed one.
using WriteProgress = std::function<void(std::size_t done, std::size_t total)>;

// Writes binary PLY, binary STL, OBJ or OFF, chosen by the extension of path (throws Error
// of kind Write for an unknown extension or a failed write). The file is written in place;
// callers that need atomic replacement write to a temporary name and rename. A write that
// fails part way removes the partial file. progress, when given, follows the writing.
//
// PLY: binary little-endian, float coordinates when every coordinate is exactly a float,
// else double; int indices; a uchar red, green, blue per face when faceColours is given.
// STL: binary, coordinates rounded to float, normals from the vertex order (a coordinate
// beyond the float range is refused). OBJ and OFF: shortest round-trip decimals.
// Face colours are written to PLY only.
VEXCLD_MESHIO_API void WriteMesh(const std::string& path, const MeshData& mesh,
                                 const WriteProgress& progress = {});

// The bytes WriteMesh would write for the format. Throws Error of kind Write for a mesh
// the format cannot hold.
VEXCLD_MESHIO_API std::string WriteMeshToMemory(const MeshData& mesh, Format format,
                                                const WriteProgress& progress = {});

// What of mesh the format cannot hold, one phrase each ("vertex attribute \"colour\"",
// "face colours"), for a warning: the writers leave it out. PLY holds the vertex and
// triangle attributes without labels and a corner uv of 2 float values (the face's texcoord
// list); OBJ a vertex colour of 3 values, vertex or corner
// normals and uv (corner ones first), the labels group, object, smoothing and material and
// the material libraries; OFF a vertex normal, colour of 3 or 4 values and uv of 2, and a
// triangle colour of 3 or 4 values (or the face colours); STL nothing.
VEXCLD_MESHIO_API std::vector<std::string> GetUnwritableParts(const MeshData& mesh, Format format);

// The format an extension names (".ply", ".STL", ...); throws Error for an unknown one
// (kind Read; WriteMesh reports it as kind Write).
VEXCLD_MESHIO_API Format FormatFromPath(const std::string& path);

}  // namespace vexcld::io

#endif
