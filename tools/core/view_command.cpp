// vexcld view: one HTML file that shows the mesh and where each class of `check` lies: the
// mesh and the elements of every class embedded, drawn by the page's script with WebGL.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "atomic_output.h"
#include "class_elements.h"
#include "diagnostics.h"
#include "page_encoding.h"
#include "viewer_assets.h"

namespace vexcld::tool {

namespace {

// Elements of one class beyond this many are counted but not drawn: a page must stay
// drawable when a class holds most of a large mesh.
constexpr std::size_t kMaxDrawnElements = 2000000;
// The ids the panel lists for each class.
constexpr std::size_t kListedIds = 10;

// The ints an element takes in the ids of its class.
std::size_t IntsPerElement(VexCldToolElementKind kind) {
  return kind == VexCldToolElementKind::kEdges ? 2 : 1;
}

bool HasColour(const command::VexCldColour& colour) {
  return colour.r != 0 || colour.g != 0 || colour.b != 0;
}

std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

// JSON that may stand inside a script element: "</" would end it.
std::string ScriptSafe(std::string json) {
  for (std::size_t at = json.find("</"); at != std::string::npos; at = json.find("</", at)) {
    json.replace(at, 2, "<\\/");
  }
  return json;
}

// A block of text that the page's script reads by its id and inflates.
std::string DataBlock(const std::string& id, const std::string& bytes) {
  return "<script type=\"application/octet-stream\" id=\"" + id + "\">" + EncodeBlock(bytes) +
         "</script>\n";
}

// One mesh of the page: its report rows, its arrays and its classes' elements.
struct PageView {
  nlohmann::ordered_json json;
  std::string blocks;
  long long triangles = 0;
};

PageView MakeView(const std::string& path, std::size_t index, const VexCldToolViewOptions& options,
                  command::VexCldCatalogue catalogue, VexCldToolProgress& progress) {
  VexCldToolCheckSettings settings;
  settings.angleDeg = options.angleDeg;
  settings.longEdge = options.longEdge;
  settings.jobs = options.jobs;
  VexCldToolReport report;
  report.file = path;
  std::unique_ptr<VexCldIndexedMesh> mesh = LoadMesh(path, options.jobs, progress, report);
  RunDiagnostics(*mesh, settings, catalogue, progress, report);
  const std::vector<VexCldToolClassElements> classes =
      GetClassElements(*mesh, catalogue, report.arguments);

  PageView view;
  const std::string prefix = "v" + std::to_string(index) + "-";
  // The mesh: every vertex, and the corners of every triangle, 0-based as the page draws.
  const int vertexCount = mesh->GetVertexCount();
  const int triangleCount = mesh->GetTriangleCount();
  {
    std::vector<double> points(3 * static_cast<std::size_t>(vertexCount));
    for (int v = 1; v <= vertexCount; ++v) {
      mesh->GetVertexCoordinates(v, &points[3 * static_cast<std::size_t>(v - 1)]);
    }
    view.blocks += DataBlock(prefix + "positions", PackFloats(points));
  }
  {
    std::vector<int> corners;
    corners.reserve(3 * static_cast<std::size_t>(triangleCount));
    for (int t = 1; t <= triangleCount; ++t) {
      int v[3] = {0, 0, 0};
      int n[3];
      unsigned char orientation = 0;
      if (mesh->IsValidTriangle(t) != 0) mesh->GetTriangle(t, v, n, orientation);
      for (const int corner : v) corners.push_back(std::max(corner, 1) - 1);
    }
    view.blocks += DataBlock(prefix + "corners", PackDeltas(corners));
  }
  mesh.reset();

  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const VexCldToolFinding& finding : report.findings) {
    const command::VexCldOperation& operation = *finding.operation;
    nlohmann::ordered_json row;
    row["key"] = operation.key;
    row["label"] = operation.label;
    row["meaning"] = RowMeaning(finding, report);
    if (operation.figure != nullptr && report.shape) {
      row["figure"] = ShapeFigure(finding, *report.shape);
    } else if (operation.value == command::VexCldReportValue::kLength) {
      char length[32];
      std::snprintf(length, sizeof length, "%.6g", finding.answer.length);
      row["figure"] = length;
    } else {
      row["figure"] = std::to_string(finding.answer.count);
    }
    row["defect"] = operation.defect;
    row["defects"] = DefectCount(finding);
    row["hint"] = DefectCount(finding) != 0 && operation.hint != nullptr ? operation.hint : "";
    row["colour"] = nullptr;
    if (HasColour(operation.colour)) {
      row["colour"] = {operation.colour.r, operation.colour.g, operation.colour.b};
    }
    const auto elements = std::find_if(classes.begin(), classes.end(), [&](const auto& c) {
      return c.operation == &operation;
    });
    if (elements != classes.end()) {
      const std::size_t per = IntsPerElement(elements->kind);
      const std::size_t total = elements->ids.size() / per;
      const std::size_t drawn = std::min(total, kMaxDrawnElements);
      row["kind"] = GetElementKindName(elements->kind);
      row["elements"] = total;
      row["drawn"] = drawn;
      nlohmann::ordered_json first = nlohmann::ordered_json::array();
      for (std::size_t e = 0; e < std::min(total, kListedIds); ++e) {
        if (per == 2) {
          first.push_back({elements->ids[2 * e], elements->ids[2 * e + 1]});
        } else {
          first.push_back(elements->ids[e]);
        }
      }
      row["first"] = first;
      view.blocks += DataBlock(
          prefix + operation.key,
          PackDeltas(std::span<const int>(elements->ids.data(), drawn * per)));
    }
    rows.push_back(row);
  }
  view.json["file"] = path;
  view.json["format"] = report.format;
  view.json["vertices"] = vertexCount;
  view.json["triangles"] = triangleCount;
  view.json["defects_found"] = HasDefects(report);
  view.json["rows"] = rows;
  view.triangles = report.triangles;
  return view;
}

void CheckPagePath(const std::string& output) {
  const std::size_t dot = output.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : output.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".html" && extension != ".htm") {
    throw VexCldToolError(kExitUsage, output + ": view writes an HTML page; name it .html");
  }
}

// page with its first marker replaced by text.
void Fill(std::string& page, const std::string& marker, const std::string& text) {
  const std::size_t at = page.find(marker);
  if (at != std::string::npos) page.replace(at, marker.size(), text);
}

}  // namespace

int RunView(const VexCldToolViewOptions& options, command::VexCldCatalogue catalogue,
            std::FILE* out) {
  CheckPagePath(options.output);
  std::vector<std::string> inputs = {options.input};
  if (options.after) inputs.push_back(*options.after);
  CheckOutputPlace(inputs, options.output, options.force);
  if (viewer::GetRenderer().empty()) {
    throw VexCldToolError(kExitOutput,
                          "this vexcld was built without the page's renderer (three.js could not "
                          "be fetched from the npm registry when it was built), so it cannot "
                          "make a page; rebuild it where npm reaches the registry");
  }

  VexCldToolProgress progress(!options.quiet);
  nlohmann::ordered_json data;
  data["renderer"] = "three.js " + std::string(viewer::GetRendererVersion().substr(
                                       0, viewer::GetRendererVersion().find('\n')));
  data["views"] = nlohmann::ordered_json::array();
  std::string blocks;
  std::vector<long long> triangles;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    PageView view = MakeView(inputs[i], i, options, catalogue, progress);
    data["views"].push_back(std::move(view.json));
    blocks += view.blocks;
    triangles.push_back(view.triangles);
  }

  std::string page(viewer::GetPage());
  std::string title = "vexcld view: " + options.input;
  if (options.after) title += " and " + *options.after;
  Fill(page, "<!--VEXCLD:TITLE-->", EscapeHtml(title));
  std::string body = "<script type=\"application/json\" id=\"vexcld-data\">" +
                     ScriptSafe(data.dump()) + "</script>\n" + blocks;
  // The renderer's licence travels with it; "--" may not stand inside a comment.
  std::string licence(viewer::GetRendererLicence());
  for (std::size_t at = licence.find("--"); at != std::string::npos; at = licence.find("--")) {
    licence.replace(at, 2, "- -");
  }
  body += "<!-- three.js, embedded below:\n" + licence + "-->\n";
  // The viewer's script in a block of its own: the renderer's minified names fill the
  // module's scope, and a name of the script must not clash with one of them.
  body += "<script type=\"module\">\n" + std::string(viewer::GetRenderer()) + "\n{\n" +
          std::string(viewer::GetScript()) + "\n}\n</script>\n";
  Fill(page, "<!--VEXCLD:BODY-->", body);
  WriteBytesAtomically(options.output, page, options.force);

  std::fprintf(out, "%s -> %s: %s", options.input.c_str(), options.output.c_str(),
               Quantity(triangles[0], "triangle", "triangles").c_str());
  if (options.after) {
    std::fprintf(out, ", beside %s: %s", options.after->c_str(),
                 Quantity(triangles[1], "triangle", "triangles").c_str());
  }
  std::fprintf(out, "; a page of %.1f MB\n", static_cast<double>(page.size()) / 1e6);
  return std::fflush(out) == 0 ? kExitSuccess : kExitOutput;
}

}  // namespace vexcld::tool
