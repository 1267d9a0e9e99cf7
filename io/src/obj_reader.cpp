// OBJ reader: `v` and `f` statements; the format's other statements are passed over, and a
// line that begins with anything else is an error. Face corners take the forms a, a/b, a//c
// and a/b/c; negative indices count back from the last vertex (texture or normal vertex)
// read so far; polygons are fanned from their first corner.
//
// Kept as attributes: `v x y z r g b` colours when every vertex has one (vertex "colour");
// the `vt` and `vn` of each corner (corner "uv" of 2 or 3 values, the most any `vt` has, and
// "normal"; NaN for a corner without one); the text of the `g`, `o`, `s` and `usemtl` in force
// at each face (triangle labels "group", "object", "smoothing", "material"; "" before the
// first); `mtllib` names into materialLibraries.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

// The statements of the format that carry no triangle: texture, normal and parameter
// vertices, points and lines, free-form curves and surfaces, grouping, display and render
// attributes, the general statements, and the statements that version 3.0 superseded.
// The common ones come first.
constexpr std::string_view kOtherStatements[] = {
    "vt", "vn", "g", "o", "s", "usemtl", "mtllib", "l", "p", "vp",
    "cstype", "deg", "bmat", "step", "curv", "curv2", "surf",
    "parm", "trim", "hole", "scrv", "sp", "end", "con", "mg",
    "bevel", "c_interp", "d_interp", "lod", "maplib", "usemap", "shadow_obj", "trace_obj", "ctech", "stech",
    "call", "csh",
    "bsp", "bzp", "cdc", "cdp", "res"};

bool IsOtherStatement(std::string_view word) {
  for (const std::string_view statement : kOtherStatements) {
    if (word == statement) return true;
  }
  return false;
}

// The texts a label statement ("g", "o", "s", "usemtl") has taken, and the index of the one in
// force at each triangle. Index 0 is "", before the first statement.
struct LabelColumn {
  LabelColumn(const char* k, const char* a) : keyword(k), attribute(a) {}
  const char* keyword;
  const char* attribute;
  std::vector<std::string> labels{""};
  std::unordered_map<std::string, int> index{{"", 0}};
  int current = 0;
  bool seen = false;
  std::vector<std::int32_t> values;

  void Set(const std::string& label) {
    seen = true;
    const auto [at, added] = index.emplace(label, static_cast<int>(labels.size()));
    if (added) labels.push_back(label);
    current = at->second;
  }
};

// A pool of texture or normal vertices and the pool index of each corner (-1: none).
struct CornerPool {
  explicit CornerPool(const char* w) : what(w) {}
  const char* what;  // "texture" or "normal"
  std::vector<double> values;  // 3 per entry
  int components = 0;          // the most values an entry had
  std::vector<int> corners;
  long long largest = 0;
  std::size_t largestLine = 0;

  std::size_t Size() const { return values.size() / 3; }

  // The 0-based entry of a reference (its bounds against the final pool are checked at the end).
  int Resolve(TextCursor& text, long long reference) {
    if (reference > 0) {
      if (reference > largest) {
        largest = reference;
        largestLine = text.Line();
      }
      if (reference > INT_MAX) text.Fail(std::string(what) + " index " + std::to_string(reference) + " is too large");
      return static_cast<int>(reference - 1);
    }
    if (reference == 0) text.Fail(std::string(what) + " index 0 (indices start at 1)");
    const long long index = static_cast<long long>(Size()) + reference;
    if (index < 0) text.Fail(std::string(what) + " index " + std::to_string(reference) + " refers before the first one");
    return static_cast<int>(index);
  }

  void Check(const std::string& name) const {
    if (largest > static_cast<long long>(Size())) {
      ThrowAtLine(name, largestLine, std::string(what) + " index " + std::to_string(largest) +
                                         " is out of range (the file has " + std::to_string(Size()) + ")");
    }
  }

  // The corner column: the entry of each corner, NaN where it has none.
  void AddColumn(const char* name, int minComponents, std::vector<VexCldMeshAttribute>& columns) const {
    if (corners.empty()) return;
    VexCldMeshAttribute column;
    column.name = name;
    column.components = std::max(components, minComponents);
    column.Resize(corners.size());
    for (std::size_t c = 0; c < corners.size(); ++c) {
      for (int k = 0; k < column.components; ++k) {
        column.Set(c, k, corners[c] < 0 ? std::numeric_limits<double>::quiet_NaN()
                                        : values[3 * static_cast<std::size_t>(corners[c]) + static_cast<std::size_t>(k)]);
      }
    }
    columns.push_back(std::move(column));
  }
};

// One corner of a face: the vertex and the texture and normal entries (-1: none).
struct FaceCorner {
  int vertex, texture, normal;
};

// Moves past the rest of a statement: a line that ends in a backslash continues on the next.
void SkipStatement(TextCursor& text) {
  for (;;) {
    const char* start = text.Position();
    text.SkipLine();
    const char* end = text.Position();
    if (end != start && end[-1] == '\n') --end;
    while (end != start && IsBlank(end[-1])) --end;
    if (end == start || end[-1] != '\\') return;
  }
}

// The text of a statement after its keyword, to its end (continued lines joined by a
// blank), blanks trimmed; moves past the statement.
std::string StatementText(TextCursor& text) {
  text.SkipBlanks();
  const char* start = text.Position();
  SkipStatement(text);
  std::string joined;
  for (const char* p = start; p != text.Position(); ++p) {
    if (*p == '\\' && p + 1 != text.Position() && (p[1] == '\n' || (p[1] == '\r' && p + 2 != text.Position() && p[2] == '\n'))) {
      joined += ' ';
      p += p[1] == '\r' ? 2 : 1;
    } else {
      joined += *p;
    }
  }
  while (!joined.empty() && IsSpace(joined.back())) joined.pop_back();
  return joined;
}

}  // namespace

MeshData ReadObj(const unsigned char* data, std::size_t size, const std::string& name) {
  CheckNoNul(data, size, name);
  // A UTF-8 byte order mark, which some editors put first, is no part of the first line.
  if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) {
    data += 3;
    size -= 3;
  }
  TextCursor text(data, size, name);
  MeshData mesh = EmptyMesh(Format::Obj, false);
  std::size_t vertices = 0;
  std::vector<double> colours;  // 3 per vertex, NaN for one without
  std::size_t coloured = 0;
  CornerPool textures{"texture"};
  CornerPool normals{"normal"};
  LabelColumn labels[] = {{"o", "object"}, {"g", "group"}, {"s", "smoothing"}, {"usemtl", "material"}};
  std::vector<FaceCorner> polygon;
  // Positive indices may refer to vertices defined further on; they are checked at the end
  // against the final count, and the line of the largest one is kept for the message.
  long long largest = 0;
  std::size_t largestLine = 0;
  while (!text.AtEnd()) {
    text.SkipBlanks();
    const char statement = text.Peek();
    const std::string_view rest(text.Position(), text.Remaining());
    const bool ends = rest.size() == 1 || (rest.size() > 1 && IsSpace(rest[1]));  // a one-letter word
    const bool vertex = statement == 'v' && ends;
    const bool face = statement == 'f' && ends;
    if (vertex) {
      text.Advance(1);
      for (int axis = 0; axis < 3; ++axis) mesh.coordinates.push_back(text.Double("a coordinate"));
      if (++vertices > INT_MAX) text.Fail("too many vertices");
      double extra[4];
      int extras = 0;
      for (text.SkipBlanks(); extras < 4 && !text.AtLineEnd() && text.Peek() != '#' && text.Peek() != '\\'; text.SkipBlanks()) {
        extra[extras++] = text.Double("a vertex value");
      }
      if (extras == 3 || !colours.empty()) {
        colours.resize(3 * (vertices - 1), std::numeric_limits<double>::quiet_NaN());
        for (int k = 0; k < 3; ++k) colours.push_back(extras == 3 ? extra[k] : std::numeric_limits<double>::quiet_NaN());
        coloured += extras == 3;
      }
      SkipStatement(text);
    } else if (statement == 'v' && rest.size() > 2 && (rest[1] == 't' || rest[1] == 'n') && IsSpace(rest[2])) {
      CornerPool& pool = rest[1] == 't' ? textures : normals;
      text.Advance(2);
      int count = 0;
      double entry[3] = {0.0, 0.0, 0.0};
      for (text.SkipBlanks(); count < 3 && !text.AtLineEnd() && text.Peek() != '#' && text.Peek() != '\\'; text.SkipBlanks()) {
        entry[count++] = text.Double(rest[1] == 't' ? "a texture coordinate" : "a normal coordinate");
      }
      if (count == 0) text.Fail(std::string("expected a ") + (rest[1] == 't' ? "texture" : "normal") + " coordinate");
      pool.values.insert(pool.values.end(), entry, entry + 3);
      pool.components = std::max(pool.components, count);
      SkipStatement(text);
    } else if (face) {
      text.Advance(1);
      polygon.clear();
      for (;;) {
        text.SkipBlanks();
        if (text.AtLineEnd()) break;
        const long long reference = text.Integer("a vertex index", true);
        FaceCorner corner{0, -1, -1};
        if (text.Peek() == '/') {
          text.Advance(1);
          if (text.Peek() != '/' && !IsSpace(text.Peek()) && !text.AtEnd()) {
            corner.texture = textures.Resolve(text, text.Integer("a texture index", true));
          }
          if (text.Peek() == '/') {
            text.Advance(1);
            corner.normal = normals.Resolve(text, text.Integer("a normal index"));
          }
        }
        long long index;
        if (reference > 0) {
          index = reference - 1;
          if (reference > largest) {
            largest = reference;
            largestLine = text.Line();
          }
          if (index > INT_MAX) text.Fail("vertex index " + std::to_string(reference) + " is too large");
        } else if (reference < 0) {
          index = static_cast<long long>(vertices) + reference;
          if (index < 0) {
            text.Fail("vertex index " + std::to_string(reference) + " refers before the first vertex (" +
                      std::to_string(vertices) + " vertices so far)");
          }
        } else {
          text.Fail("vertex index 0 (indices start at 1)");
        }
        corner.vertex = static_cast<int>(index);
        polygon.push_back(corner);
      }
      if (polygon.size() < 3) text.Fail("face with " + std::to_string(polygon.size()) + " vertices");
      const std::size_t before = mesh.corners.size();
      PolygonFan fan(mesh.corners);
      for (const FaceCorner& corner : polygon) fan.Add(corner.vertex);
      for (CornerPool* pool : {&textures, &normals}) {
        const bool has = std::any_of(polygon.begin(), polygon.end(), [&](const FaceCorner& c) {
          return (pool == &textures ? c.texture : c.normal) >= 0;
        });
        if (!has && pool->corners.empty()) continue;
        pool->corners.resize(before, -1);
        for (std::size_t k = 2; k < polygon.size(); ++k) {
          for (const std::size_t j : {std::size_t{0}, k - 1, k}) {
            pool->corners.push_back(pool == &textures ? polygon[j].texture : polygon[j].normal);
          }
        }
      }
      for (LabelColumn& column : labels) {
        if (column.seen) column.values.resize(mesh.corners.size() / 3, column.current);
      }
      if (polygon.size() > 3) NotePolygon(mesh, polygon.size() - 2);
      text.SkipLine();
    } else if (text.AtLineEnd() || statement == '#') {
      text.SkipLine();  // a blank line or a comment
    } else {
      const std::string_view word = text.Word();
      if (!IsOtherStatement(word)) text.Fail("unknown OBJ statement \"" + Printable(word) + "\"");
      bool label = false;
      for (LabelColumn& column : labels) {
        if (word != column.keyword) continue;
        column.values.resize(mesh.corners.size() / 3, column.current);
        column.Set(StatementText(text));
        label = true;
      }
      if (word == "mtllib") mesh.materialLibraries.push_back(StatementText(text));
      if (!label && word != "mtllib") SkipStatement(text);
    }
  }
  textures.Check(name);
  normals.Check(name);
  textures.AddColumn("uv", 2, mesh.cornerAttributes);
  normals.AddColumn("normal", 3, mesh.cornerAttributes);
  for (LabelColumn& column : labels) {
    if (!column.seen) continue;
    column.values.resize(mesh.corners.size() / 3, column.current);
    VexCldMeshAttribute attribute;
    attribute.name = column.attribute;
    attribute.type = VexCldValueType::kInt32;
    attribute.labels = std::move(column.labels);
    attribute.values.resize(column.values.size() * 4);
    if (!column.values.empty()) std::memcpy(attribute.values.data(), column.values.data(), attribute.values.size());
    mesh.triangleAttributes.push_back(std::move(attribute));
  }
  if (coloured == vertices && vertices > 0) {
    VexCldMeshAttribute colour;
    colour.name = "colour";
    colour.components = 3;
    colour.values.resize(colours.size() * 8);
    std::memcpy(colour.values.data(), colours.data(), colour.values.size());
    mesh.vertexAttributes.push_back(std::move(colour));
  } else if (coloured > 0) {
    mesh.notKept.push_back("the colours of " + std::to_string(coloured) + " of " + std::to_string(vertices) +
                           " OBJ vertices (kept only when every vertex has one)");
  }
  if (largest > static_cast<long long>(vertices)) {
    ThrowAtLine(name, largestLine, "vertex index " + std::to_string(largest) + " is out of range (the file has " +
                                       std::to_string(vertices) + " vertices)");
  }
  return mesh;
}

}  // namespace vexcld::io::detail
