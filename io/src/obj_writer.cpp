// OBJ writer: a comment line with the counts, the material libraries, `v x y z` (with r g b
// when the vertices have a colour) with the shortest decimals that read back as the same
// doubles, the texture and normal vertices, and `f` with 1-based indices in the forms a,
// a/b, a//c and a/b/c. Corner uv and normals are written as pools of their distinct values
// (by bits, in order of first use); vertex ones as one entry per vertex. Before a face whose
// group, object, smoothing group or material differs from the one in force, its statement.
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

// A statement's text and its line end. A line ending in a backslash (blanks after it aside)
// continues on the next one, so a text cannot end in one: its trailing backslashes and
// blanks are left out, or the next statement would join it.
std::string StatementEnd(std::string text) {
  while (!text.empty() && (text.back() == '\\' || IsBlank(text.back()))) text.pop_back();
  return text + "\n";
}

// "prefix a b ..." of a record's values.
void AppendRecord(OutputBuffer& out, std::string_view prefix, const VexCldMeshAttribute& column, std::size_t record) {
  char* p = out.Space(4 * 32 + 16);
  std::memcpy(p, prefix.data(), prefix.size());
  p += prefix.size();
  for (int k = 0; k < column.components && k < 4; ++k) {
    *p++ = ' ';
    p = PutDouble(p, column.Get(record, k));
  }
  *p++ = '\n';
  out.Commit(p);
}

// The texture or normal entries of the faces: per vertex, or the distinct corner values.
struct EntryPool {
  const VexCldMeshAttribute* column = nullptr;
  bool perVertex = false;
  std::vector<int> cornerEntry;  // 1-based entry of each corner, 0: none

  void Build(const VexCldMeshAttribute* corner, const VexCldMeshAttribute* vertex, std::string_view prefix,
             std::size_t corners, OutputBuffer& out) {
    if (corner != nullptr) {
      column = corner;
      std::unordered_map<std::string, int> entries;
      cornerEntry.assign(corners, 0);
      for (std::size_t c = 0; c < corners; ++c) {
        if (std::isnan(corner->Get(c, 0))) continue;
        const std::string key(reinterpret_cast<const char*>(corner->Record(c)), corner->RecordBytes());
        const auto [at, added] = entries.emplace(key, static_cast<int>(entries.size()) + 1);
        if (added) AppendRecord(out, prefix, *corner, c);
        cornerEntry[c] = at->second;
      }
    } else if (vertex != nullptr) {
      column = vertex;
      perVertex = true;
      for (std::size_t v = 0; v < vertex->Count(); ++v) AppendRecord(out, prefix, *vertex, v);
    }
  }
  // The 1-based entry of corner c at vertex v (0-based), 0 for none.
  long long Entry(std::size_t c, int v) const {
    if (column == nullptr) return 0;
    return perVertex ? v + 1 : cornerEntry[c];
  }
};

}  // namespace

void WriteObj(const MeshData& mesh, OutputBuffer& out) {
  const std::size_t vertices = mesh.coordinates.size() / 3;
  const std::size_t triangles = mesh.corners.size() / 3;
  // Also keeps the file of an empty mesh from being an empty file, which reads as an error.
  out.Append("# " + std::to_string(vertices) + " vertices, " + std::to_string(triangles) + " triangles\n");
  for (const std::string& library : mesh.materialLibraries) out.Append("mtllib " + StatementEnd(library));
  const VexCldMeshAttribute* colour = FindAttribute(mesh.vertexAttributes, "colour", 3, 3);
  WriteElements(out, vertices, [&](std::size_t v) {
    if (colour == nullptr) {
      AppendLine(out, "v", &mesh.coordinates[3 * v]);
      return;
    }
    char* p = out.Space(6 * 32 + 8);
    *p++ = 'v';
    for (int k = 0; k < 6; ++k) {
      *p++ = ' ';
      p = PutDouble(p, k < 3 ? mesh.coordinates[3 * v + static_cast<std::size_t>(k)] : colour->Get(v, k - 3));
    }
    *p++ = '\n';
    out.Commit(p);
  });
  EntryPool textures, normals;
  textures.Build(FindAttribute(mesh.cornerAttributes, "uv", 1, 3, true), FindAttribute(mesh.vertexAttributes, "uv", 1, 3),
                 "vt", mesh.corners.size(), out);
  normals.Build(FindAttribute(mesh.cornerAttributes, "normal", 3, 3, true), FindAttribute(mesh.vertexAttributes, "normal", 3, 3),
                "vn", mesh.corners.size(), out);
  struct Label {
    const char* keyword;
    const VexCldMeshAttribute* column;
    std::string current;
  };
  Label labels[] = {{"o", nullptr, ""}, {"g", nullptr, ""}, {"s", nullptr, ""}, {"usemtl", nullptr, ""}};
  for (const VexCldMeshAttribute& a : mesh.triangleAttributes) {
    if (!IsObjLabel(a)) continue;
    const int k = a.name == "object" ? 0 : a.name == "group" ? 1 : a.name == "smoothing" ? 2 : 3;
    if (labels[k].column == nullptr) labels[k].column = &a;
  }
  FacePlan faces(mesh, ~std::size_t{0});
  WriteElements(out, triangles, [&](std::size_t t) {
    const std::size_t fan = faces.TrianglesAt(t);
    if (fan == 0) return;
    for (Label& label : labels) {
      if (label.column == nullptr) continue;
      const std::string& text = label.column->labels[static_cast<std::size_t>(label.column->Get(t, 0))];
      if (text == label.current) continue;
      label.current = text;
      out.Append(std::string(label.keyword) + (text.empty() ? "" : " ") + StatementEnd(text));
    }
    out.Append("f");
    for (std::size_t j = 0; j < fan + 2; ++j) {
      char* p = out.Space(3 * 24 + 8);
      const std::size_t c = FacePlan::Corner(t, j);
      const int v = mesh.corners[c];
      *p++ = ' ';
      p = PutInt(p, static_cast<long long>(v) + 1);
      const long long texture = textures.Entry(c, v);
      const long long normal = normals.Entry(c, v);
      if (texture != 0 || normal != 0) {
        *p++ = '/';
        if (texture != 0) p = PutInt(p, texture);
        if (normal != 0) {
          *p++ = '/';
          p = PutInt(p, normal);
        }
      }
      out.Commit(p);
    }
    out.Append("\n");
  });
}

}  // namespace vexcld::io::detail
