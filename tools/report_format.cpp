// The check report as JSON and as a table.
#include <cmath>
#include <string>

#include "diagnostics.h"

namespace vexcld::tool {

namespace {

// Turns one finished check report into two forms: a JSON object for programs and an aligned text
// table for people. Both read the same per-diagnostic counts, indexed by the diagnostic's enum
// value, and neither changes the report. The JSON side walks the whole enum, so its keys follow
// enum order, while the table walks a fixed list of rows and prints the zone counts and longest
// edge after them. Limits chosen for a run appear in both, and the long-edge entry is left out of
// both when the report has none. Step timings go into the JSON only.
struct RowText {
  VexCldToolDiagnostic diagnostic;
  const char* label;
  // Null when the wording depends on a limit held in the report; PrintReport then builds the text
  // itself.
  const char* meaning;
  // Printed only under a row whose count is not zero.
  const char* repair;
};

// Defect rows of the table, in report order.
const RowText kDefectRows[] = {
    {kFreeEdges, "free edges", "edges used by one triangle only: holes, cracks, open borders",
     "cracks between coincident points close with `vexcld clean` (weld); holes need filling"},
    {kFreeVertices, "free vertices", "vertices on a free edge", "as for free edges"},
    {kNonManifoldEdges, "non-manifold edges", "edges shared by three or more triangles",
     "`vexcld clean` removes duplicated and stacked triangles; fins need removing by hand"},
    {kNonReferencedVertices, "non-referenced vertices", "vertices that no triangle uses",
     "`vexcld clean` drops them when it writes the mesh"},
    {kNonOrientablePairs, "non-orientable pairs",
     "neighbours that run their shared edge the same way (a flipped triangle)",
     "`vexcld clean --steps default,non-orientable` removes both triangles of each pair"},
    {kDuplicatedTriangles, "duplicated triangles",
     "triangles on the vertices of a lower-numbered one, or naming a vertex twice",
     "`vexcld clean` removes them (step duplicated)"},
    {kMultiLayer, "multi-layer (layers)", "the whole mesh is stacked over the same vertices",
     "`vexcld clean` removes the extra layers (step multi-layer)"},
    {kCorruptedTriangles, "corrupted triangles", "triangles that name one vertex at two corners",
     "`vexcld clean` removes them (step corrupted)"},
    {kNonManifoldVertices, "non-manifold vertices", "vertices where separate fans of triangles meet",
     "remove the stray part (`vexcld clean --min-zone N`) or split the vertex"},
    {kConfusedPoints, "confused points", "distinct vertices at exactly the position of another",
     "`vexcld clean` merges each onto the first (step weld)"},
    {kSmallAngleTriangles, "small-angle triangles", nullptr,
     "`vexcld clean` collapses zero-area ones; `--angle DEG` takes thinner ones too"},
    {kLongEdgeTriangles, "long-edge triangles", nullptr, "subdivide or remesh them"},
};

// Nine significant digits without trailing zeros: 0.5 gives "0.5", 30 gives "30", and 1234567890
// gives "1.23456789e+09".
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

nlohmann::ordered_json ReportToJson(const VexCldToolReport& report) {
  nlohmann::ordered_json json;
  json["file"] = report.file;
  json["format"] = report.format;
  json["vertices"] = report.vertices;
  json["triangles"] = report.triangles;
  // The cast below relies on the enumerators running from 0 to kDiagnosticCount - 1 without gaps,
  // since d is also the index into counts.
  for (int d = 0; d < kDiagnosticCount; ++d) {
    const auto diagnostic = static_cast<VexCldToolDiagnostic>(d);
    const char* key = DiagnosticKey(diagnostic);
    switch (diagnostic) {
      case kMultiLayer:
        json[key] = {{"layers", report.counts[d]}, {"triangles", report.multiLayerTriangles}};
        break;
      // This value is a length, so it comes from its own field and not from the integer counts.
      case kMaxEdgeLength: json[key] = report.maxEdgeLength; break;
      case kSmallAngleTriangles:
        json[key] = report.counts[d];
        // Insertion order is kept, so the limit lands directly after the count it explains.
        json["small_angle_limit_deg"] = report.smallAngleLimitDeg;
        break;
      case kLongEdgeTriangles:
        // With no limit the key is absent, which lets a reader tell "not checked" from a count of
        // 0.
        if (report.hasLongEdge) json[key] = report.counts[d];
        break;
      default: json[key] = report.counts[d]; break;
    }
  }
  // Made an object explicitly so that a report without timings yields {} and not null. A step name
  // that occurs twice keeps only its last time.
  nlohmann::ordered_json timings = nlohmann::ordered_json::object();
  for (const auto& [step, ms] : report.timings) timings[step] = ms;
  json["timings_ms"] = timings;
  return json;
}

void PrintReport(const VexCldToolReport& report, std::FILE* out) {
  std::fprintf(out, "%s: %s, %lld vertices, %lld triangles\n\n", report.file.c_str(),
               report.format.c_str(), report.vertices, report.triangles);
  std::fprintf(out, "  %9s  %-24s %s\n", "count", "finding", "what it means / repair");
  for (const RowText& row : kDefectRows) {
    if (row.diagnostic == kLongEdgeTriangles && !report.hasLongEdge) continue;
    const long long count = report.counts[row.diagnostic];
    // Building a std::string from a null pointer is undefined, so rows without fixed wording start
    // empty and are filled in below.
    std::string meaning = row.meaning != nullptr ? row.meaning : "";
    if (row.diagnostic == kSmallAngleTriangles) {
      const std::string limit = Number(report.smallAngleLimitDeg);
      // The subtraction is printed, not worked out: a limit of 2 reads "at most 2 degrees, or of
      // at least 180 - 2".
      meaning = "triangles with a corner of at most " + limit + " degrees, or of at least 180 - " +
                limit;
    } else if (row.diagnostic == kLongEdgeTriangles) {
      meaning = "triangles with an edge at least " + Number(report.longEdgeLimit) + " long";
    } else if (row.diagnostic == kMultiLayer && count != 0) {
      meaning += " (" + std::to_string(report.multiLayerTriangles) + " triangles per layer)";
    }
    std::fprintf(out, "  %9lld  %-24s %s\n", count, row.label, meaning.c_str());
    // The two empty strings are padded to the widths of the count and finding columns, which puts
    // the repair text under the meaning.
    if (count != 0) std::fprintf(out, "  %9s  %-24s repair: %s\n", "", "", row.repair);
  }
  // Zones and the longest edge describe the mesh and have no repair, so they stand apart from the
  // defect rows.
  std::fprintf(out, "\n  %9lld  %-24s %s\n", report.counts[kConnectedZones], "connected zones",
               "sets of triangles linked across shared edges");
  std::fprintf(out, "  %9lld  %-24s %s\n", report.counts[kOrientedZones], "oriented zones",
               "connected sets of triangles with one orientation");
  std::fprintf(out, "  %9.6g  %-24s %s\n", report.maxEdgeLength, "longest edge",
               "length of the longest edge");
  // The verdict comes from HasDefects, not from the rows printed above.
  std::fprintf(out, "\n%s\n",
               HasDefects(report) ? "defects found" : "no defects found");
}

}  // namespace vexcld::tool
