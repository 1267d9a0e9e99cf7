// The diagnostics that `check` runs (and `clean` before and after its repairs): every
// report row of the catalogue, counted and timed, on several threads when asked.
#ifndef VEXCLD_TOOLS_DIAGNOSTICS_H
#define VEXCLD_TOOLS_DIAGNOSTICS_H

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshIO.h"
#include "commands.h"
#include "operation_catalogue.h"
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

// What the query of one report row answered.
struct VexCldToolFinding {
  const command::VexCldOperation* operation = nullptr;
  command::VexCldQueryAnswer answer;
  double ms = 0.0;
};

struct VexCldToolReport {
  std::string file;
  std::string format;
  long long vertices = 0;
  long long triangles = 0;
  // The limits the queries took.
  command::VexCldOperationArguments arguments;
  // One per report row that ran, in catalogue order; the shape rows' counts are figures of
  // shape.
  std::vector<VexCldToolFinding> findings;
  // The mesh-wide analysis the shape rows read; none when the catalogue has no shape entry.
  std::optional<command::VexCldShape> shape;
  // Step name and milliseconds, load first.
  std::vector<std::pair<std::string, double>> timings;

  // The finding of the row with that JSON key; nullptr when it did not run.
  const VexCldToolFinding* Find(std::string_view key) const;
};

// The settings of the queries from those of the command.
command::VexCldOperationArguments QueryArguments(const VexCldToolCheckSettings& settings);

// Reads path (an STL welded on up to jobs threads) and builds the host mesh, noting the
// format and the load and build times in report; the file's arrays are gone once the mesh
// holds them.
// file, when given, receives what the file holds besides the mesh (BuildMesh leaves it).
std::unique_ptr<VexCldIndexedMesh> LoadMesh(const std::string& path, unsigned int jobs,
                                            VexCldToolProgress& progress,
                                            VexCldToolReport& report, io::MeshData* file = nullptr);

// Blocks of at least this size are mapped on their own and unmapped when freed.
inline constexpr std::size_t kOwnMappingBytes = std::size_t{1} << 20;

// Has every block of at least kOwnMappingBytes mapped on its own and given back to the
// system as soon as it is freed, so that the freed arrays of the file and of ended queries
// do not stay resident in the allocator's arenas. Called once before any thread starts;
// nothing where the allocator is not glibc's.
void SetUpAllocator();

// Runs the query of every report row of catalogue over mesh, and its shape analysis once,
// and fills the findings, the shape and the timings (appended to the timings already there).
// Each thread has a cleaner of its own over the one mesh. The longest queries start first;
// the mesh and the scratch of the queries running at once stay within 100 bytes a triangle,
// or within the mesh and the scratch of the costliest query alone when that is more.
void RunDiagnostics(VexCldIndexedMesh& mesh, const VexCldToolCheckSettings& settings,
                    command::VexCldCatalogue catalogue, VexCldToolProgress& progress,
                    VexCldToolReport& report);

// The width the tables of the reports keep within.
inline constexpr std::size_t kReportWidth = 100;

// "1 triangle", "2 triangles".
std::string Quantity(long long count, const char* singular, const char* plural);

// The figure of a row read from shape as the tables show it: yes or no, a count, the box
// "(x, y, z) to (x, y, z)" ("none" without triangles), the volume ("-" unless watertight).
std::string ShapeFigure(const VexCldToolFinding& finding, const command::VexCldShape& shape);

// The count of a finding that is a defect: none for a row that is no defect class, and of a
// class's count, not the elements it keeps apart (answer.apart).
long long DefectCount(const VexCldToolFinding& finding);

// Whether the report holds a defect (zones and the longest edge are not defects); with keys,
// a defect of one of the classes of those JSON keys.
bool HasDefects(const VexCldToolReport& report, const std::vector<std::string>& keys = {});

// What the count of a row means, with the limits the queries took in place of {angle},
// {obtuse} and {length}.
std::string RowMeaning(const VexCldToolFinding& finding, const VexCldToolReport& report);

// The report as one JSON object, keys in their fixed order.
nlohmann::ordered_json ReportToJson(const VexCldToolReport& report);

// The report as a table a person can read, without a closing line.
void PrintReport(const VexCldToolReport& report, std::FILE* out);

// text as lines of at most kReportWidth columns, broken at spaces.
void PrintParagraph(std::FILE* out, const std::string& text);

// lead, then text broken as PrintParagraph breaks it, its lines after the first indented by
// the width of lead.
void PrintIndented(std::FILE* out, const std::string& lead, const std::string& text);

// Milliseconds since start, rounded to microseconds.
double ElapsedMs(std::chrono::steady_clock::time_point start);

}  // namespace vexcld::tool

#endif
