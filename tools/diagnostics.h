// The diagnostics that `check` runs (and `clean` before and after its repairs): every
// read-only query of the cleaner, counted and timed, on several threads when asked.
#ifndef VEXCLD_TOOLS_DIAGNOSTICS_H
#define VEXCLD_TOOLS_DIAGNOSTICS_H

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "VexCldIndexedMesh.h"
#include "commands.h"
#include "progress.h"

namespace vexcld::tool {

// A result array that a query hands to the command; released on every path.
struct VexCldToolResultArray {
  int* ids = nullptr;
  VexCldToolResultArray() = default;
  VexCldToolResultArray(const VexCldToolResultArray&) = delete;
  VexCldToolResultArray& operator=(const VexCldToolResultArray&) = delete;
  ~VexCldToolResultArray() { delete[] ids; }
};

// One per query, in report order; each is also the report's JSON key.
enum VexCldToolDiagnostic : int {
  kFreeEdges,
  kFreeVertices,
  kNonManifoldEdges,
  kNonReferencedVertices,
  kConnectedZones,
  kOrientedZones,
  kNonOrientablePairs,
  kDuplicatedTriangles,
  kMultiLayer,
  kCorruptedTriangles,
  kNonManifoldVertices,
  kConfusedPoints,
  kMaxEdgeLength,
  kSmallAngleTriangles,
  kLongEdgeTriangles,
  kDiagnosticCount
};

const char* DiagnosticKey(VexCldToolDiagnostic diagnostic);

struct VexCldToolReport {
  std::string file;
  std::string format;
  long long vertices = 0;
  long long triangles = 0;
  // Edges for edge queries, vertices or triangles for theirs, records for record queries;
  // the number of layers for kMultiLayer.
  long long counts[kDiagnosticCount] = {};
  long long multiLayerTriangles = 0;
  double maxEdgeLength = 0.0;
  double smallAngleLimitDeg = 1.0;
  bool hasLongEdge = false;
  double longEdgeLimit = 0.0;
  // Step name and milliseconds, load first.
  std::vector<std::pair<std::string, double>> timings;
};

// Reads path (an STL welded on up to jobs threads) and builds the host mesh, noting the
// format and the load and build times in report; the file's arrays are gone once the mesh
// holds them.
std::unique_ptr<VexCldIndexedMesh> LoadMesh(const std::string& path, unsigned int jobs,
                                            VexCldToolProgress& progress,
                                            VexCldToolReport& report);

// Runs every diagnostic over mesh and fills counts and timings (appended to the timings
// already there). Each thread has a cleaner of its own over the one mesh.
void RunDiagnostics(VexCldIndexedMesh& mesh, const VexCldToolCheckSettings& settings,
                    VexCldToolProgress& progress, VexCldToolReport& report);

// Whether the report holds a defect (zones and the longest edge are not defects).
bool HasDefects(const VexCldToolReport& report);

// The report as one JSON object, keys in their fixed order.
nlohmann::ordered_json ReportToJson(const VexCldToolReport& report);

// The report as a table a person can read.
void PrintReport(const VexCldToolReport& report, std::FILE* out);

// Milliseconds since start, rounded to microseconds.
double ElapsedMs(std::chrono::steady_clock::time_point start);

}  // namespace vexcld::tool

#endif
