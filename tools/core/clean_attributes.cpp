// The attribute warnings of `clean` and its map of provenance.
#include "clean_attributes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "commands.h"

namespace vexcld::tool {

namespace {

// Only text is lowered, and only its letters A to Z, so suffix must be given in lower case:
// "map.JSON" ends with ".json".
bool EndsWith(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> AttributeWarnings(const io::MeshData& file, const io::MeshData& result,
                                           io::Format format, bool triangulate) {
  std::vector<std::string> warnings;
  for (const std::string& phrase : file.notKept) warnings.push_back(phrase + " of the input is not kept");
  const std::vector<std::string> lost = io::GetUnwritableParts(result, format);
  for (const std::string& phrase : lost) {
    std::string name = io::FormatName(format);
    // The shift is right for a to z only, so it relies on FormatName giving nothing but lowercase
    // letters.
    for (char& c : name) c = static_cast<char>(c - 'a' + 'A');
    warnings.push_back(name + " cannot hold the " + phrase + " (not written)");
  }
  // polygons is a flat list of (first triangle, count) pairs, hence the halving.
  const std::size_t all = file.polygons.size() / 2;
  // STL counts every polygon, since KeptPolygons takes no heed of the format and result may still
  // list some. Otherwise 10 polygons in the input and 7 kept give 3. The subtraction cannot wrap
  // as long as result's list comes from KeptPolygons, which adds at most one pair per input
  // polygon.
  const std::size_t split = format == io::Format::Stl ? all : all - result.polygons.size() / 2;
  if (split > 0) {
    const char* why = format == io::Format::Stl ? "STL holds triangles only"
                      : triangulate           ? "--triangulate"
                                              : "a step changed them";
    warnings.push_back(std::to_string(split) + " of the input's " + std::to_string(all) + " polygons " +
                       (split == 1 ? "was" : "were") + " written as triangles (" + why + ")");
  }
  return warnings;
}

std::vector<int> KeptPolygons(const VexCldIndexedMesh& mesh, const VexCldIndexedMesh::Compacted& compacted,
                              const std::vector<int>& polygons) {
  std::vector<int> kept;
  if (polygons.empty()) return kept;
  // Maps each input triangle to its place in the output, -1 when it is gone. The size is the end
  // of the last polygon, so a last pair (10, 3) gives 13 entries; this needs the polygons in
  // rising order of first triangle.
  std::vector<int> outputOf(static_cast<std::size_t>(polygons[polygons.size() - 2] + polygons.back()), -1);
  for (std::size_t o = 0; o < compacted.triangleIds.size(); ++o) {
    // Input triangles count from 1, so a triangle made by a step comes out as -1 and is passed
    // over, as are input triangles beyond the last polygon.
    const int input = mesh.GetInputTriangle(compacted.triangleIds[o]) - 1;
    if (input >= 0 && static_cast<std::size_t>(input) < outputOf.size()) outputOf[static_cast<std::size_t>(input)] = static_cast<int>(o);
  }
  for (std::size_t i = 0; i + 1 < polygons.size(); i += 2) {
    const int first = outputOf[static_cast<std::size_t>(polygons[i])];
    bool whole = first >= 0;
    for (int k = 0; whole && k < polygons[i + 1]; ++k) {
      const int o = outputOf[static_cast<std::size_t>(polygons[i] + k)];
      // Polygon (4, 3) stays whole when input triangles 4, 5, 6 are now, say, 2, 3, 4, and gives
      // the pair (2, 3). A lost triangle has o = -1, which never equals first + k, so the edit
      // test is not reached with a negative index.
      whole = o == first + k && !mesh.IsEditedTriangle(compacted.triangleIds[static_cast<std::size_t>(o)]);
    }
    if (!whole) continue;
    kept.push_back(first);
    kept.push_back(polygons[i + 1]);
  }
  return kept;
}

void MoveAgreeingCornersToVertices(io::MeshData& mesh, io::Format format) {
  if (format == io::Format::Obj) return;
  const std::size_t vertices = mesh.coordinates.size() / 3;
  std::vector<VexCldMeshAttribute> stay;
  for (VexCldMeshAttribute& corner : mesh.cornerAttributes) {
    const bool shadowed = std::any_of(mesh.vertexAttributes.begin(), mesh.vertexAttributes.end(),
                                      [&](const VexCldMeshAttribute& v) { return v.name == corner.name; });
    // Same name and layout as the corner column but no data yet; Resize then gives it one record
    // per vertex.
    VexCldMeshAttribute vertex{corner.name, corner.type, corner.components, corner.parts, corner.labels, {}};
    vertex.Resize(vertices);
    std::vector<bool> seen(vertices, false);
    const std::size_t bytes = corner.RecordBytes();
    bool agree = !shadowed;
    // The first corner to reach a vertex sets its record and later ones must match it byte for
    // byte. One mismatch ends the scan, and the half-filled vertex column is dropped.
    for (std::size_t c = 0; agree && c < mesh.corners.size(); ++c) {
      const std::size_t v = static_cast<std::size_t>(mesh.corners[c]);
      if (!seen[v]) {
        vertex.CopyRecord(v, corner, c);
        seen[v] = true;
      } else {
        agree = std::equal(corner.Record(c), corner.Record(c) + bytes, vertex.Record(v));
      }
    }
    if (agree) {
      // From here on the new column shadows any later corner column of the same name, which
      // therefore stays with the corners.
      mesh.vertexAttributes.push_back(std::move(vertex));
    } else {
      stay.push_back(std::move(corner));
    }
  }
  mesh.cornerAttributes = std::move(stay);
}

io::MeshData MeshToWrite(VexCldIndexedMesh::Compacted&& compacted, std::vector<int> polygons,
                         const io::MeshData& source, io::Format format) {
  io::MeshData data;
  data.polygons = std::move(polygons);
  data.coordinates = std::move(compacted.coordinates);
  data.corners = std::move(compacted.corners);
  data.vertexAttributes = std::move(compacted.vertexAttributes);
  data.cornerAttributes = std::move(compacted.cornerAttributes);
  data.triangleAttributes = std::move(compacted.triangleAttributes);
  data.materialLibraries = source.materialLibraries;
  data.format = format;
  // Must come last: it reads the coordinates, corners and both sets of columns filled in above.
  MoveAgreeingCornersToVertices(data, format);
  return data;
}

std::vector<std::string> CopyMaterialLibraries(const std::string& input, const std::string& output,
                                               const std::vector<std::string>& libraries, bool force) {
  namespace fs = std::filesystem;
  std::vector<std::string> warnings;
  std::error_code code;
  if (libraries.empty() || io::FormatFromPath(output) != io::Format::Obj) return warnings;
  const fs::path from = fs::path(input).parent_path();
  const fs::path to = fs::path(output).parent_path();
  // A bare file name has an empty parent path, which stands for the current folder. If the
  // comparison fails, equivalent returns false and the copying goes on.
  if (fs::equivalent(from.empty() ? "." : from, to.empty() ? "." : to, code)) return warnings;
  for (const std::string& statement : libraries) {
    std::size_t begin = 0;
    while (begin < statement.size()) {
      // Without a further space the name runs to the end of the statement, and begin then passes
      // the size and ends the loop: "a.mtl b.mtl" is cut at 0 to 5 and 6 to 11.
      const std::size_t end = std::min(statement.find(' ', begin), statement.size());
      const std::string name = statement.substr(begin, end - begin);
      begin = end + 1;
      // Repeated spaces give empty names.
      if (name.empty()) continue;
      const fs::path relative(name);
      // Whole path components are compared, so "a..b.mtl" passes while "../a.mtl" is refused.
      if (relative.is_absolute() || std::find(relative.begin(), relative.end(), "..") != relative.end()) {
        warnings.push_back("material library " + name + " lies outside the input's folder: not copied");
        continue;
      }
      const fs::path source = from / name;
      // Subfolders in the name are kept, so that the mtllib line still finds the file beside the
      // output.
      const fs::path target = to / name;
      if (!fs::is_regular_file(source, code)) {
        warnings.push_back("material library " + name + " is not beside the input: not copied");
        continue;
      }
      if (fs::exists(target, code) && !force) continue;
      // An error here is not reported by itself, for instance on the empty parent path of a bare
      // output name. copy_file sets code anew, and its result decides whether to warn.
      fs::create_directories(target.parent_path(), code);
      if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, code)) {
        warnings.push_back("material library " + name + " could not be copied: " + code.message());
      }
    }
  }
  return warnings;
}

VexCldToolProvenance GetProvenance(const VexCldIndexedMesh& mesh, const VexCldIndexedMesh::Compacted& compacted) {
  VexCldToolProvenance map;
  map.vertices.reserve(compacted.vertexIds.size());
  // The mesh counts input vertices from 1, so the subtraction gives the 0-based index, and -1 for
  // a vertex without an origin.
  for (const int v : compacted.vertexIds) map.vertices.push_back(static_cast<long long>(mesh.GetInputVertex(v)) - 1);
  map.triangles.reserve(compacted.triangleIds.size());
  for (const int t : compacted.triangleIds) map.triangles.push_back(static_cast<long long>(mesh.GetInputTriangle(t)) - 1);
  return map;
}

// RunClean calls this before it loads the mesh, so a bad path ends the run before any work is
// done.
void CheckMapPath(const std::string& path, bool force) {
  if (!EndsWith(path, ".json") && !EndsWith(path, ".csv")) {
    throw VexCldToolError(kExitUsage, path + ": --map takes a .json or .csv file");
  }
  std::error_code code;
  // Tested apart from force, which cannot replace a directory by a file.
  if (std::filesystem::is_directory(path, code)) throw VexCldToolError(kExitOutput, path + ": is a directory");
  if (!force && std::filesystem::exists(path, code)) {
    throw VexCldToolError(kExitOutput, path + ": exists (use --force to overwrite)");
  }
}

void WriteProvenanceMap(const std::string& path, const VexCldToolProvenance& map) {
  // The map is written under a temporary name and renamed at the end, so a partly written map
  // never stands at path.
  const std::string temp = path + ".part";
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Any other extension is written as CSV; CheckMapPath has to have refused the unsupported
    // ones.
    if (EndsWith(path, ".json")) {
      // ordered_json keeps the keys in the order given, vertices first.
      out << nlohmann::ordered_json{{"vertices", map.vertices}, {"triangles", map.triangles}}.dump() << "\n";
    } else {
      out << "element,output,input\n";
      // The output index is the element's position in the list, counted from 0 separately for
      // vertices and triangles.
      for (std::size_t i = 0; i < map.vertices.size(); ++i) out << "vertex," << i << ',' << map.vertices[i] << '\n';
      for (std::size_t i = 0; i < map.triangles.size(); ++i) out << "triangle," << i << ',' << map.triangles[i] << '\n';
    }
    // Flushing brings out errors of buffered writes before the test, which also catches a file
    // that could not be opened.
    out.flush();
    if (!out) {
      std::error_code code;
      std::filesystem::remove(temp, code);
      throw VexCldToolError(kExitOutput, "cannot write " + path);
    }
  }
  std::error_code code;
  // The rename replaces an existing file without asking, so the force rule rests on CheckMapPath
  // having run earlier.
  std::filesystem::rename(temp, path, code);
  if (code) {
    std::filesystem::remove(temp, code);
    throw VexCldToolError(kExitOutput, "cannot write " + path + ": " + code.message());
  }
}

}  // namespace vexcld::tool
