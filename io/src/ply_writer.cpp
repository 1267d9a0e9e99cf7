// Binary little-endian PLY writer: float coordinates when every coordinate is exactly a
// float (else double, so the file reads back as the same doubles), int indices, and a
// uchar red, green, blue per face when the mesh has face colours; then the vertex and triangle
// attributes as properties of their own type, named by their parts (or the common names).
// Attributes with labels and corner attributes have no place in PLY (WriteWarnings names them).
#include <algorithm>
#include <string>

#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

bool AllFloats(const std::vector<double>& values) {
  for (const double value : values) {
    if (static_cast<double>(static_cast<float>(value)) != value) return false;
  }
  return true;
}

const char* PlyTypeName(VexCldValueType type) {
  static constexpr const char* kNames[] = {"char", "uchar", "short", "ushort", "int", "uint", "float", "double"};
  return kNames[static_cast<int>(type)];
}

// A triangle column named like the face colours is left out when those are written.
bool Written(const VexCldMeshAttribute& column, bool faceColours) {
  if (!IsPlyColumn(column)) return false;
  if (!faceColours) return true;
  for (const std::string& part : PartNames(column)) {
    if (part == "red" || part == "green" || part == "blue") return false;
  }
  return true;
}

void DeclareColumns(const std::vector<VexCldMeshAttribute>& columns, bool faceColours, std::string& header) {
  for (const VexCldMeshAttribute& column : columns) {
    if (!Written(column, faceColours)) continue;
    for (const std::string& part : PartNames(column)) {
      header += std::string("property ") + PlyTypeName(column.type) + " " + part + "\n";
    }
  }
}

// The record of every PLY column at index, little-endian.
void AppendColumns(const std::vector<VexCldMeshAttribute>& columns, bool faceColours, std::size_t index,
                   OutputBuffer& out) {
  for (const VexCldMeshAttribute& column : columns) {
    if (!Written(column, faceColours)) continue;
    const std::size_t n = VexCldValueSize(column.type);
    const unsigned char* from = column.Record(index);
    char* p = out.Space(column.RecordBytes());
    for (int c = 0; c < column.components; ++c, from += n) {
      for (std::size_t b = 0; b < n; ++b) *p++ = static_cast<char>(from[std::endian::native == std::endian::big ? n - 1 - b : b]);
    }
    out.Commit(p);
  }
}

}  // namespace

void WritePly(const MeshData& mesh, OutputBuffer& out) {
  const std::size_t vertices = mesh.coordinates.size() / 3;
  const std::size_t triangles = mesh.corners.size() / 3;
  const bool floats = AllFloats(mesh.coordinates);
  const bool colours = !mesh.faceColours.empty();
  const char* type = floats ? "float" : "double";
  std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(vertices) + "\n";
  for (const char* axis : {"x", "y", "z"}) header += std::string("property ") + type + " " + axis + "\n";
  DeclareColumns(mesh.vertexAttributes, false, header);
  FacePlan faces(mesh, PlyTexcoords(mesh.cornerAttributes) != nullptr ? 127 : 255);
  header += "element face " + std::to_string(faces.Faces()) + "\nproperty list uchar int vertex_indices\n";
  if (colours) header += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  DeclareColumns(mesh.triangleAttributes, colours, header);
  const VexCldMeshAttribute* texcoords = PlyTexcoords(mesh.cornerAttributes);
  if (texcoords != nullptr) header += std::string("property list uchar ") + PlyTypeName(texcoords->type) + " texcoord\n";
  header += "end_header\n";
  out.Append(header);

  WriteElements(out, vertices, [&](std::size_t v) {
    for (std::size_t a = 3 * v; a < 3 * v + 3; ++a) {
      if (floats) {
        out.AppendLittle(static_cast<float>(mesh.coordinates[a]));
      } else {
        out.AppendLittle(mesh.coordinates[a]);
      }
    }
    AppendColumns(mesh.vertexAttributes, false, v, out);
  });
  WriteElements(out, triangles, [&](std::size_t t) {
    const std::size_t fan = faces.TrianglesAt(t);
    if (fan == 0) return;
    // A face's indices in blocks of at most 48, each one request for room.
    const std::size_t n = fan + 2;
    char* p = out.Space(1 + 4 * std::min<std::size_t>(n, 48) + 8);
    *p++ = static_cast<char>(n);
    for (std::size_t j = 0; j < n; ++j) {
      if (j > 0 && j % 48 == 0) {
        out.Commit(p);
        p = out.Space(4 * 48 + 8);
      }
      std::int32_t index = mesh.corners[FacePlan::Corner(t, j)];
      if (std::endian::native == std::endian::big) index = ByteSwapped(index);
      std::memcpy(p, &index, 4);
      p += 4;
    }
    if (colours) {
      std::memcpy(p, &mesh.faceColours[3 * t], 3);
      p += 3;
    }
    out.Commit(p);
    AppendColumns(mesh.triangleAttributes, colours, t, out);
    if (texcoords == nullptr) return;
    p = out.Space(1);
    *p++ = static_cast<char>(2 * n);
    out.Commit(p);
    const std::size_t size = VexCldValueSize(texcoords->type);
    for (std::size_t j = 0; j < n; ++j) {
      const unsigned char* from = texcoords->Record(FacePlan::Corner(t, j));
      p = out.Space(2 * size);
      for (std::size_t b = 0; b < 2 * size; ++b) {
        const std::size_t value = b / size, byte = b % size;
        *p++ = static_cast<char>(from[value * size + (std::endian::native == std::endian::big ? size - 1 - byte : byte)]);
      }
      out.Commit(p);
    }
  });
}

}  // namespace vexcld::io::detail
