// vexcld mark: the mesh written as PLY with each triangle coloured by the first defect
// class it belongs to, and the legend of the colours.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <VexCldMeshCleaner>

#include "atomic_output.h"
#include "class_elements.h"
#include "diagnostics.h"
#include "mesh_input.h"

namespace vexcld::tool {

namespace {

using command::VexCldMarkBy;
using command::VexCldOperation;

// The classes of `mark` in order of precedence (a triangle takes the colour of the first
// that holds it), from the catalogue's ranks; those whose limit was not given are left out.
std::vector<const VexCldOperation*> MarkClasses(
    command::VexCldCatalogue catalogue, const command::VexCldOperationArguments& arguments) {
  std::vector<const VexCldOperation*> classes;
  for (const VexCldOperation& operation : catalogue) {
    if (operation.markRank > 0 && operation.query != nullptr &&
        command::RunsWith(operation, arguments)) {
      classes.push_back(&operation);
    }
  }
  std::stable_sort(classes.begin(), classes.end(),
                   [](const VexCldOperation* a, const VexCldOperation* b) {
                     return a->markRank < b->markRank;
                   });
  return classes;
}

std::uint64_t EdgeKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// The edges of a list of vertex-id pairs, sorted for look-up.
std::vector<std::uint64_t> EdgeSet(const int* pairs, int ints) {
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<std::size_t>(ints / 2));
  for (int i = 0; i + 1 < ints; i += 2) keys.push_back(EdgeKey(pairs[i], pairs[i + 1]));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The class of each triangle: an index into the classes, or kClean.
class Marker {
 public:
  static constexpr std::uint8_t kClean = 0xFF;

  explicit Marker(VexCldIndexedMesh& mesh)
      : _mesh(mesh),
        _triangles(mesh.GetTriangleCount()),
        _classes(static_cast<std::size_t>(_triangles) + 1, kClean),
        _members(static_cast<std::size_t>(_triangles) + 1, 0) {}

  // Gives the class to the triangles named in the id fields of the records.
  void MarkTriangles(std::uint8_t mark, const int* ids, long long ints,
                     const command::VexCldRecordLayout& layout) {
    if (layout.ints <= 0) return;
    for (long long at = 0; at + layout.ints <= ints; at += layout.ints) {
      for (int k = 0; k < layout.ints; ++k) {
        if ((layout.idFields >> k) & 1) Mark(ids[at + k], mark);
      }
    }
  }

  // Gives the class to the triangles with an edge in the sorted set.
  void MarkEdges(std::uint8_t mark, const std::vector<std::uint64_t>& edges) {
    if (edges.empty()) return;
    MarkWhere(mark, [&](const int (&v)[3], int k) {
      return std::binary_search(edges.begin(), edges.end(), EdgeKey(v[k], v[(k + 1) % 3]));
    });
  }

  // Gives the class to the triangles that use a vertex named in the id fields of the
  // records.
  void MarkVertices(std::uint8_t mark, const int* ids, long long ints,
                    const command::VexCldRecordLayout& layout) {
    if (layout.ints <= 0) return;
    const int vertexCount = _mesh.GetVertexCount();
    std::vector<bool> flagged(static_cast<std::size_t>(vertexCount) + 1, false);
    for (long long at = 0; at + layout.ints <= ints; at += layout.ints) {
      for (int k = 0; k < layout.ints; ++k) {
        const int id = ids[at + k];
        if (((layout.idFields >> k) & 1) && id >= 1 && id <= vertexCount) flagged[id] = true;
      }
    }
    MarkWhere(mark, [&](const int (&v)[3], int k) {
      return v[k] > 0 && static_cast<std::size_t>(v[k]) < flagged.size() && flagged[v[k]];
    });
  }

  const std::vector<std::uint8_t>& Classes() const { return _classes; }
  // Per triangle id: bit c set when class c holds it (every class, not only the first).
  const std::vector<std::uint32_t>& Members() const { return _members; }

 private:
  // Marks every triangle for which test(corners, k) holds at some corner k.
  template <typename Test>
  void MarkWhere(std::uint8_t mark, Test test) {
    for (int t = 1; t <= _triangles; ++t) {
      int v[3];
      int n[3];
      unsigned char orientation = 0;
      _mesh.GetTriangle(t, v, n, orientation);
      for (int k = 0; k < 3; ++k) {
        if (test(v, k)) Mark(t, mark);
      }
    }
  }

  void Mark(int t, std::uint8_t mark) {
    if (t < 1 || t > _triangles) return;
    if (_classes[t] == kClean) _classes[t] = mark;
    if (mark < 32) _members[t] |= std::uint32_t{1} << mark;
  }

  VexCldIndexedMesh& _mesh;
  int _triangles;
  std::vector<std::uint8_t> _classes;
  std::vector<std::uint32_t> _members;
};

// Runs the query of each class in turn and marks what it found.
// The first class of each triangle and every class that holds it.
struct Marks {
  std::vector<std::uint8_t> first;
  std::vector<std::uint32_t> members;
};

Marks Classify(VexCldIndexedMesh& mesh, const std::vector<const VexCldOperation*>& classes,
               const command::VexCldOperationArguments& arguments, VexCldToolProgress& progress) {
  VexCldMeshCleaner cleaner(&mesh);
  Marker marker(mesh);
  progress.StartPhase(static_cast<int>(classes.size()));  // one step per class
  for (std::size_t c = 0; c < classes.size(); ++c) {
    const VexCldOperation& operation = *classes[c];
    const auto mark = static_cast<std::uint8_t>(c);
    VexCldToolProgressStep step(progress, operation.markName);
    VexCldToolResultArray list;
    const command::VexCldQueryAnswer answer = operation.query(cleaner, list.ids, arguments);
    if (list.ids == nullptr || answer.ints <= 0) continue;
    switch (operation.markBy) {
      case VexCldMarkBy::kTriangleIds:
        marker.MarkTriangles(mark, list.ids, answer.ints, operation.layout);
        break;
      case VexCldMarkBy::kEdges:
        marker.MarkEdges(mark, EdgeSet(list.ids, static_cast<int>(answer.ints)));
        break;
      case VexCldMarkBy::kVertices:
        marker.MarkVertices(mark, list.ids, answer.ints, operation.layout);
        break;
      case VexCldMarkBy::kNothing: break;
    }
  }
  return {marker.Classes(), marker.Members()};
}

// One face column per class, named by its JSON key: 1 for the triangles it holds, else 0,
// so that every class can be seen, not only the first.
void SetClassColumns(io::MeshData& data, const std::vector<std::uint32_t>& members,
                     const std::vector<const VexCldOperation*>& classes) {
  const std::size_t triangles = data.corners.size() / 3;
  for (std::size_t c = 0; c < classes.size() && c < 32; ++c) {
    VexCldMeshAttribute column;
    column.name = classes[c]->key;
    column.type = VexCldValueType::kUInt8;
    column.components = 1;
    column.Resize(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
      column.Set(t, 0, (members[t + 1] >> c) & 1u);
    }
    std::erase_if(data.triangleAttributes,
                  [&column](const VexCldMeshAttribute& a) { return a.name == column.name; });
    data.triangleAttributes.push_back(std::move(column));
  }
}

// Of the classes of `mark`, the one of that JSON key; a usage error naming the keys when
// there is none.
std::vector<const VexCldOperation*> TheClass(const std::vector<const VexCldOperation*>& classes,
                                             const std::string& key) {
  std::string known;
  for (const VexCldOperation* operation : classes) {
    if (key == operation->key) return {operation};
    known += std::string(known.empty() ? "" : ", ") + operation->key;
  }
  throw VexCldToolError(kExitUsage, "--class: '" + key + "' is no class of mark (classes: " +
                                        known + ")");
}

// The ids of every class: 1-based as in the library, the 0-based indices beside them.
nlohmann::ordered_json IdsToJson(const std::string& input, VexCldIndexedMesh& mesh,
                                 const std::vector<VexCldToolClassElements>& elements) {
  nlohmann::ordered_json json;
  json["file"] = input;
  json["vertices"] = mesh.GetVertexCount();
  json["triangles"] = mesh.GetTriangleCount();
  json["ids"] = "1-based, as in the library; indices: 0-based, as in the file's arrays";
  nlohmann::ordered_json classes = nlohmann::ordered_json::object();
  for (const VexCldToolClassElements& found : elements) {
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    nlohmann::ordered_json indices = nlohmann::ordered_json::array();
    const bool edges = found.kind == VexCldToolElementKind::kEdges;
    for (std::size_t i = 0; i < found.ids.size(); i += edges ? 2 : 1) {
      if (edges) {
        ids.push_back({found.ids[i], found.ids[i + 1]});
        indices.push_back({found.ids[i] - 1, found.ids[i + 1] - 1});
      } else {
        ids.push_back(found.ids[i]);
        indices.push_back(found.ids[i] - 1);
      }
    }
    classes[found.operation->key] = {
        {"label", found.operation->label},
        {"kind", GetElementKindName(found.kind)},
        {"count", ids.size()},
        {"ids", ids},
        {"indices", indices}};
  }
  json["classes"] = classes;
  return json;
}

// A class of the legend.
struct LegendEntry {
  const char* name;
  const char* meaning;
  command::VexCldColour colour;
  long long triangles = 0;
};

// Colours each vertex as its triangle of the first class (the clean colour when every one of
// its triangles is clean), for viewers that show vertex colours only: the vertex column
// "colour" (uchar red, green, blue), in place of a vertex colour the file had.
void SetVertexMarkColours(io::MeshData& data, const std::vector<std::uint8_t>& marks,
                          const std::vector<LegendEntry>& legend) {
  const std::size_t vertices = data.coordinates.size() / 3;
  std::vector<std::size_t> entry(vertices, legend.size() - 1);
  for (std::size_t c = 0; c < data.corners.size(); ++c) {
    const std::uint8_t mark = marks[c / 3 + 1];
    const std::size_t at = mark == Marker::kClean ? legend.size() - 1 : mark;
    std::size_t& vertex = entry[static_cast<std::size_t>(data.corners[c])];
    vertex = std::min(vertex, at);
  }
  VexCldMeshAttribute colour;
  colour.name = "colour";
  colour.type = VexCldValueType::kUInt8;
  colour.components = 3;
  colour.parts = {"red", "green", "blue"};
  colour.Resize(vertices);
  for (std::size_t v = 0; v < vertices; ++v) {
    const LegendEntry& e = legend[entry[v]];
    colour.Set(v, 0, e.colour.r);
    colour.Set(v, 1, e.colour.g);
    colour.Set(v, 2, e.colour.b);
  }
  std::erase_if(data.vertexAttributes, [](const VexCldMeshAttribute& a) {
    return a.name == "colour" || std::find(a.parts.begin(), a.parts.end(), "red") != a.parts.end();
  });
  data.vertexAttributes.push_back(std::move(colour));
}

}  // namespace

int RunMark(const VexCldToolMarkOptions& options, command::VexCldCatalogue catalogue,
            std::FILE* out) {
  try {
    if (io::FormatFromPath(options.output) != io::Format::Ply) {
      throw VexCldToolError(kExitUsage, options.output + ": mark writes PLY (face colours); "
                                                         "name the output .ply");
    }
  } catch (const io::Error& error) {
    throw VexCldToolError(kExitUsage, error.what());
  }
  CheckOutputTarget(options.input, options.output, options.force);

  command::VexCldOperationArguments arguments;
  arguments.angleDeg = options.angleDeg;
  arguments.longEdge = options.longEdge;
  std::vector<const VexCldOperation*> classes = MarkClasses(catalogue, arguments);
  if (options.markClass) classes = TheClass(classes, *options.markClass);
  if (options.idsOutput) {
    if (*options.idsOutput == options.output) {
      throw VexCldToolError(kExitUsage, *options.idsOutput + ": --ids names the output PLY");
    }
    CheckOutputPlace({options.input, options.output}, *options.idsOutput, options.force);
  }
  std::vector<LegendEntry> legend;
  for (const VexCldOperation* operation : classes) {
    legend.push_back({operation->markName, operation->markMeaning, operation->colour});
  }
  legend.push_back({"clean", "none of the above", command::kCleanColour});

  VexCldToolProgress progress(!options.quiet);
  progress.StartPhase(2);
  io::MeshData data;
  {
    VexCldToolProgressStep step(progress, "load");
    // mark has no --jobs: an STL is welded on every core, the other commands' default.
    data = ReadInput(options.input, std::max(1u, std::thread::hardware_concurrency()));
  }
  Marks classified;
  nlohmann::ordered_json ids;
  {
    std::unique_ptr<VexCldIndexedMesh> mesh;
    {
      VexCldToolProgressStep step(progress, "build");
      // The file's arrays are written back with the colours, so the mesh gets copies.
      io::MeshData copy;
      copy.coordinates = data.coordinates;
      copy.corners = data.corners;
      mesh = BuildMesh(options.input, copy);
    }
    classified = Classify(*mesh, classes, arguments, progress);
    if (options.idsOutput) {
      VexCldToolProgressStep step(progress, "ids");
      ids = IdsToJson(options.input, *mesh, GetClassElements(*mesh, catalogue, arguments));
    }
  }

  const std::vector<std::uint8_t>& marks = classified.first;
  const std::size_t triangles = data.corners.size() / 3;
  data.faceColours.assign(3 * triangles, 0);
  for (std::size_t t = 0; t < triangles; ++t) {
    const std::uint8_t mark = marks[t + 1];
    LegendEntry& entry = legend[mark == Marker::kClean ? legend.size() - 1 : mark];
    ++entry.triangles;
    const std::uint8_t rgb[3] = {entry.colour.r, entry.colour.g, entry.colour.b};
    std::copy(rgb, rgb + 3, data.faceColours.begin() + static_cast<std::ptrdiff_t>(3 * t));
  }
  SetVertexMarkColours(data, marks, legend);
  SetClassColumns(data, classified.members, classes);
  data.format = io::Format::Ply;
  {
    VexCldToolProgressStep step(progress, "write");
    WriteMeshAtomically(options.output, data, options.force,
                        [&step](std::size_t done, std::size_t all) { step.Report(done, all); });
  }
  if (options.idsOutput) WriteBytesAtomically(*options.idsOutput, ids.dump() + "\n", options.force);

  if (options.json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LegendEntry& entry : legend) {
      list.push_back({{"class", entry.name},
                      {"rgb", {entry.colour.r, entry.colour.g, entry.colour.b}},
                      {"triangles", entry.triangles}});
    }
    nlohmann::ordered_json json;
    json["file"] = options.input;
    json["output"] = options.output;
    json["triangles"] = triangles;
    json["legend"] = list;
    std::fprintf(out, "%s\n", json.dump(2).c_str());
  } else {
    std::fprintf(out, "%s -> %s: %s, %s\n\n", options.input.c_str(), options.output.c_str(),
                 Quantity(static_cast<long long>(triangles), "triangle", "triangles").c_str(),
                 options.markClass ? ("those of class " + *options.markClass + " coloured").c_str()
                                   : "each coloured by its first class");
    std::fprintf(out, "  %-13s %-20s %9s  %s\n", "colour", "class", "triangles", "meaning");
    for (const LegendEntry& entry : legend) {
      char rgb[16];
      std::snprintf(rgb, sizeof rgb, "%3u %3u %3u", entry.colour.r, entry.colour.g,
                    entry.colour.b);
      std::fprintf(out, "  %-13s %-20s %9lld  %s\n", rgb, entry.name, entry.triangles,
                   entry.meaning);
    }
  }
  return std::fflush(out) == 0 ? kExitSuccess : kExitOutput;
}

}  // namespace vexcld::tool
