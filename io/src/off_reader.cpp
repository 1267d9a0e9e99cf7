// OFF reader: an optional `OFF` keyword (with ST, C or N prefixes), the vertex, face and
// edge counts, the vertices, then faces as a count followed by that many indices, fanned
// into triangles. '#' starts a comment. Kept as attributes: the vertex values the keyword's
// prefixes name (N: "normal", C: "colour" of 3 or 4 values, ST: "uv"; in that order after
// x y z), and a face colour of 3 or 4 values after the indices ("colour"), when every
// element has them alike (else they are named in notKept). Other values are skipped.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

struct OffPrefixes {
  bool texture = false, colour = false, normal = false;
};

// [ST][C][N]OFF: the variants whose vertices start with x y z.
bool IsPlainOffKeyword(std::string_view word, OffPrefixes& prefixes) {
  if (word.substr(0, 2) == "ST") word.remove_prefix((prefixes.texture = true, 2));
  if (word.substr(0, 1) == "C") word.remove_prefix((prefixes.colour = true, 1));
  if (word.substr(0, 1) == "N") word.remove_prefix((prefixes.normal = true, 1));
  return word == "OFF";
}

// The numbers left on the line, at most max (more are counted but not kept): they end at the
// line end, a comment or a word that is no number.
int LineValues(TextCursor& text, double* out, int max) {
  int count = 0;
  for (text.SkipBlanks(); !text.AtLineEnd(); text.SkipBlanks()) {
    const char c = text.Peek();
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) break;
    const double value = text.Double("a value", '#');
    if (count < max) out[count] = value;
    ++count;
  }
  return count;
}

// Values of one width per element, gathered while every element gives that width (0: the
// element has none; -1: its values do not fit the keyword).
struct ValueColumn {
  explicit ValueColumn(const char* n) : name(n) {}
  const char* name;
  int width = 0;
  bool mixed = false;
  std::vector<double> values;
  std::size_t elements = 0;

  void Add(const double* v, int n, std::size_t times) {
    if (elements++ == 0) width = n;
    mixed = mixed || n != width;
    if (mixed || width <= 0) return;
    for (std::size_t t = 0; t < times; ++t) values.insert(values.end(), v, v + n);
  }
  void Finish(std::vector<VexCldMeshAttribute>& columns, std::vector<std::string>& notKept, const char* what) {
    if (mixed || width < 0) {
      notKept.push_back(std::string("the OFF ") + what + " " + name + " values (not alike on every " + what + ")");
    }
    if (mixed || width <= 0) return;
    VexCldMeshAttribute column;
    column.name = name;
    column.components = width;
    column.values.resize(values.size() * sizeof(double));
    if (!values.empty()) std::memcpy(column.values.data(), values.data(), column.values.size());
    columns.push_back(std::move(column));
  }
};

long long Count(TextCursor& text, const char* what) {
  text.SkipSpace(true);
  if (text.AtEnd()) text.Fail(std::string("unexpected end of file, expected ") + what);
  const long long value = text.Integer(what);
  if (value < 0 || value > INT_MAX) text.Fail(std::string(what) + " " + std::to_string(value) + " is out of range");
  return value;
}

}  // namespace

MeshData ReadOff(const unsigned char* data, std::size_t size, const std::string& name) {
  CheckNoNul(data, size, name);
  TextCursor text(data, size, name);
  MeshData mesh = EmptyMesh(Format::Off, false);

  text.SkipSpace(true);
  OffPrefixes prefixes;
  const std::string_view start(text.Position(), text.Remaining());
  const std::size_t digits = start.find_first_not_of("0123456789");
  const bool counts = digits != 0 && (digits == std::string_view::npos || IsSpace(start[digits]));
  if (!counts) {  // the keyword may be left out
    const std::size_t line = text.Line();
    const std::string_view keyword = text.Word();
    if (!IsPlainOffKeyword(keyword, prefixes)) {
      if (keyword.size() >= 3 && keyword.substr(keyword.size() - 3) == "OFF") {
        text.Fail("unsupported OFF variant \"" + std::string(keyword) + "\"");
      }
      text.Fail("not an OFF file: expected \"OFF\", found \"" + std::string(keyword.substr(0, 24)) + "\"");
    }
    text.SkipBlanks();
    const std::string_view rest(text.Position(), std::min<std::size_t>(text.Remaining(), 6));
    if (text.Line() == line && IsKeyword(rest, "binary")) text.Fail("binary OFF is not supported");
  }
  const long long vertexCount = Count(text, "the vertex count");
  const long long faceCount = Count(text, "the face count");
  text.SkipLine();  // the edge count

  // Every vertex takes at least 6 bytes ("0 0 0\n") and every face 8: reserve no more than
  // the text can hold, so a huge count in a small file costs nothing before it fails.
  const std::size_t room = text.Remaining();
  ReserveLarge(mesh.coordinates, 3 * std::min<std::size_t>(static_cast<std::size_t>(vertexCount), room / 6 + 1));
  ReserveLarge(mesh.corners, 3 * std::min<std::size_t>(static_cast<std::size_t>(faceCount), room / 8 + 1));

  const bool any = prefixes.normal || prefixes.colour || prefixes.texture;
  ValueColumn normal{"normal"}, vertexColour{"colour"}, uv{"uv"}, faceColour{"colour"};
  for (long long v = 0; v < vertexCount; ++v) {
    text.SkipSpace(true);
    if (text.AtEnd()) {
      text.Fail("unexpected end of file after " + std::to_string(v) + " of " +
                std::to_string(vertexCount) + " vertices");
    }
    for (int axis = 0; axis < 3; ++axis) mesh.coordinates.push_back(text.Double("a coordinate"));
    if (any) {
      double values[12];
      const int n = LineValues(text, values, 12);
      // The values after x y z: the normal, then the colour (3 or 4 values, whatever is
      // left), then the uv. A line that gives other than that fits no column.
      const int fixed = 3 * prefixes.normal + 2 * prefixes.texture;
      const int colour = prefixes.colour ? n - fixed : 0;
      const bool fits = n <= 12 && n >= fixed &&
                        (prefixes.colour ? colour == 3 || colour == 4 : n == fixed);
      const int atColour = 3 * prefixes.normal;
      const int atUv = atColour + (fits ? colour : 0);
      if (prefixes.normal) normal.Add(values, fits ? 3 : -1, 1);
      if (prefixes.colour) vertexColour.Add(values + atColour, fits ? colour : -1, 1);
      if (prefixes.texture) uv.Add(values + atUv, fits ? 2 : -1, 1);
    }
    text.SkipLine();
  }
  for (long long f = 0; f < faceCount; ++f) {
    text.SkipSpace(true);
    if (text.AtEnd()) {
      text.Fail("unexpected end of file after " + std::to_string(f) + " of " +
                std::to_string(faceCount) + " faces");
    }
    const long long corners = text.Integer("a face's vertex count");
    if (corners < 3) text.Fail("face with " + std::to_string(corners) + " vertices");
    PolygonFan fan(mesh.corners);
    for (long long k = 0; k < corners; ++k) {
      text.SkipBlanks();
      if (text.AtLineEnd()) {
        text.Fail("face " + std::to_string(f) + " ends after " + std::to_string(k) + " of " +
                  std::to_string(corners) + " vertex indices");
      }
      const long long index = text.Integer("a vertex index");
      if (index < 0 || index >= vertexCount) {
        text.Fail("vertex index " + std::to_string(index) + " is out of range (the file has " +
                  std::to_string(vertexCount) + " vertices)");
      }
      fan.Add(static_cast<int>(index));
    }
    double colour[4];
    const int n = LineValues(text, colour, 4);
    faceColour.Add(colour, n == 3 || n == 4 ? n : 0, static_cast<std::size_t>(corners - 2));
    if (corners > 3) NotePolygon(mesh, static_cast<std::size_t>(corners - 2));
    text.SkipLine();
  }
  normal.Finish(mesh.vertexAttributes, mesh.notKept, "vertex");
  vertexColour.Finish(mesh.vertexAttributes, mesh.notKept, "vertex");
  uv.Finish(mesh.vertexAttributes, mesh.notKept, "vertex");
  faceColour.Finish(mesh.triangleAttributes, mesh.notKept, "face");
  return mesh;
}

}  // namespace vexcld::io::detail
