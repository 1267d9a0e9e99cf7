// vexcld check: every diagnostic over one mesh file, as a table or as JSON.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "name_list.h"

namespace vexcld::tool {

std::vector<std::string> FailingClasses(const VexCldToolCheckOptions& options,
                                        command::VexCldCatalogue catalogue) {
  if (!options.failOnDefects) return {};
  std::vector<std::string> keys = SplitNameList(options.failOnClasses);
  if (std::find(keys.begin(), keys.end(), "all") != keys.end()) return {};
  std::string known;
  for (const command::VexCldOperation& operation : catalogue) {
    if (operation.key != nullptr && operation.defect) {
      known += std::string(known.empty() ? "" : ", ") + operation.key;
    }
  }
  for (const std::string& key : keys) {
    const command::VexCldOperation* operation = command::FindByKey(key, catalogue);
    if (operation == nullptr || !operation->defect) {
      throw VexCldToolError(kExitUsage, "--fail-on-defects: unknown defect class '" + key +
                                            "' (classes: all, " + known + ")");
    }
  }
  return keys;
}

namespace {

// The last line of the table: whether defects were found, and the exit code that follows.
void PrintVerdict(const VexCldToolReport& report, const VexCldToolCheckOptions& options,
                  const std::vector<std::string>& failing, bool fails, std::FILE* out) {
  if (!HasDefects(report)) {
    std::fprintf(out, "\nno defects found (exit code 0)\n");
  } else if (!options.failOnDefects) {
    std::fprintf(out, "\ndefects found; the exit code stays 0 unless --fail-on-defects is given\n");
  } else if (fails) {
    std::fprintf(out, "\ndefects found: exit code 1 (--fail-on-defects)\n");
  } else {
    std::fprintf(out, "\ndefects found, %s given to --fail-on-defects: exit code 0\n",
                 failing.size() == 1 ? "but not of the class" : "none of the classes");
  }
}

}  // namespace

int RunCheck(const VexCldToolCheckOptions& options, command::VexCldCatalogue catalogue,
             std::FILE* out) {
  const std::vector<std::string> failing = FailingClasses(options, catalogue);
  VexCldToolProgress progress(!options.quiet);
  VexCldToolReport report;
  report.file = options.input;
  std::unique_ptr<VexCldIndexedMesh> mesh =
      LoadMesh(options.input, options.settings.jobs, progress, report);
  RunDiagnostics(*mesh, options.settings, catalogue, progress, report);
  mesh.reset();

  const bool fails = options.failOnDefects && HasDefects(report, failing);
  if (options.json) {
    std::fprintf(out, "%s\n", ReportToJson(report).dump(2).c_str());
  } else {
    PrintReport(report, out);
    PrintVerdict(report, options, failing, fails, out);
  }
  if (std::fflush(out) != 0) return kExitOutput;
  return fails ? kExitDefects : kExitSuccess;
}

}  // namespace vexcld::tool
