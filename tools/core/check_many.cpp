// vexcld check over many files: the files of the paths given (directories searched for mesh
// files), checked in parallel, one JSON object per line in input order with --json, and a
// summary table at the end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include <VexCldCommon/threads.h>

#include "VexCldMeshIO.h"
#include "diagnostics.h"

namespace vexcld::tool {

namespace {

namespace fs = std::filesystem;

// A file at least this large runs alone with every thread: many of them at once, one
// thread each, would hold as many meshes and their scratch in memory.
constexpr std::uintmax_t kLargeFileBytes = 16u << 20;

bool IsMeshFile(const fs::path& path) {
  try {
    io::FormatFromPath(path.string());
    return true;
  } catch (const io::Error&) {
    return false;
  }
}

// The mesh files under a directory, every level down, sorted by path.
std::vector<std::string> MeshFilesUnder(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code error;
  fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                      error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored) && IsMeshFile(it->path())) {
      files.push_back(it->path().string());
    }
  }
  if (error) {
    throw VexCldToolError(kExitInput, directory + ": cannot be searched: " + error.message());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    throw VexCldToolError(kExitInput,
                          directory + ": holds no mesh file (.stl, .obj, .ply, .off)");
  }
  return files;
}

// What the check of one file gave: its line of JSON and its row of the summary.
struct FileOutcome {
  std::string json;
  int exitCode = kExitSuccess;
  std::string error;        // the file could not be checked
  long long triangles = 0;
  std::string defects;      // "free edges 3, non-manifold edges 1"
  bool done = false;
};

FileOutcome CheckOneFile(const std::string& path, const VexCldToolCheckOptions& options,
                         unsigned int jobs, const std::vector<std::string>& failing,
                         command::VexCldCatalogue catalogue) {
  FileOutcome outcome;
  VexCldToolProgress silent(false);  // the run's progress counts files, not steps
  VexCldToolReport report;
  report.file = path;
  try {
    VexCldToolCheckSettings settings = options.settings;
    settings.jobs = jobs;
    std::unique_ptr<VexCldIndexedMesh> mesh = LoadMesh(path, jobs, silent, report);
    RunDiagnostics(*mesh, settings, catalogue, silent, report);
    mesh.reset();
    outcome.json = ReportToJson(report).dump();
    outcome.triangles = report.triangles;
    for (const VexCldToolFinding& finding : report.findings) {
      const long long count = DefectCount(finding);
      if (count == 0) continue;
      if (!outcome.defects.empty()) outcome.defects += ", ";
      outcome.defects += std::string(finding.operation->label) + " " + std::to_string(count);
    }
    const bool fails = options.failOnDefects && HasDefects(report, failing);
    outcome.exitCode = fails ? kExitDefects : kExitSuccess;
  } catch (...) {
    outcome.exitCode = ExitCodeOfFailure(std::current_exception(), outcome.error);
    nlohmann::ordered_json line;
    line["file"] = path;
    line["error"] = outcome.error;
    line["exit_code"] = outcome.exitCode;
    outcome.json = line.dump();
  }
  return outcome;
}

void PrintSummary(const std::vector<std::string>& files, const std::vector<FileOutcome>& outcomes,
                  int exitCode, double seconds, std::FILE* out) {
  std::fprintf(out, "  %4s  %10s  %s\n", "exit", "triangles", "file / defects");
  std::size_t clean = 0;
  std::size_t unreadable = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileOutcome& outcome = outcomes[i];
    const std::string triangles =
        outcome.error.empty() ? std::to_string(outcome.triangles) : std::string("-");
    std::fprintf(out, "  %4d  %10s  %s\n", outcome.exitCode, triangles.c_str(),
                 files[i].c_str());
    const std::string detail = outcome.error.empty() ? outcome.defects : "error: " + outcome.error;
    if (!detail.empty()) PrintIndented(out, std::string(20, ' '), detail);
    if (!outcome.error.empty()) {
      ++unreadable;
    } else if (outcome.defects.empty()) {
      ++clean;
    }
  }
  const std::size_t defective = files.size() - clean - unreadable;
  char note[256];
  std::snprintf(note, sizeof note,
                "%s checked in %.2f s: %zu without defects, %zu with defects, %zu not checked; "
                "exit code %d (the highest of the files')",
                Quantity(static_cast<long long>(files.size()), "file", "files").c_str(), seconds,
                clean, defective, unreadable, exitCode);
  std::fprintf(out, "\n");
  PrintParagraph(out, note);
}

}  // namespace

bool IsManyFilesCheck(const std::vector<std::string>& paths) {
  std::error_code ignored;
  return paths.size() > 1 || (paths.size() == 1 && fs::is_directory(paths[0], ignored));
}

std::vector<std::string> ExpandCheckPaths(const std::vector<std::string>& paths,
                                          command::VexCldCatalogue catalogue) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) {
      const std::vector<std::string> under = MeshFilesUnder(path);
      files.insert(files.end(), under.begin(), under.end());
      continue;
    }
    // `--fail-on-defects free_edges FILE` reads as two files: a class name that is no file
    // is refused rather than reported as unreadable.
    if (!fs::exists(path, ignored) &&
        (path == "all" || command::FindByKey(path, catalogue) != nullptr)) {
      throw VexCldToolError(kExitUsage, "'" + path + "' is no file; a list of classes is "
                                            "given with '=': --fail-on-defects=" + path);
    }
    files.push_back(path);
  }
  return files;
}

int RunCheckMany(const VexCldToolCheckOptions& options, const std::vector<std::string>& paths,
                 command::VexCldCatalogue catalogue, std::FILE* out, std::FILE* err) {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> failing = FailingClasses(options, catalogue);
  const std::vector<std::string> files = ExpandCheckPaths(paths, catalogue);

  std::vector<FileOutcome> outcomes(files.size());
  std::mutex printing;
  std::size_t printed = 0;
  bool printFailed = false;
  // Small files run side by side, one thread each; a large one holds the lock alone and
  // takes every thread.
  std::shared_mutex sizeClass;
  std::atomic<std::size_t> next{0};
  VexCldToolProgress progress(!options.quiet);
  progress.StartPhase(static_cast<int>(files.size()));
  const unsigned int jobs = std::max(1u, options.settings.jobs);

  auto work = [&](std::size_t) {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      std::error_code ignored;
      const std::uintmax_t size = fs::file_size(files[i], ignored);
      const bool large = !ignored && size >= kLargeFileBytes;
      FileOutcome outcome;
      {
        VexCldToolProgressStep step(progress, files[i]);
        if (large) {
          std::unique_lock<std::shared_mutex> alone(sizeClass);
          outcome = CheckOneFile(files[i], options, jobs, failing, catalogue);
        } else {
          std::shared_lock<std::shared_mutex> together(sizeClass);
          outcome = CheckOneFile(files[i], options, 1, failing, catalogue);
        }
      }
      // Lines go out in input order: each file's as soon as those before it are out.
      std::lock_guard<std::mutex> lock(printing);
      outcomes[i] = std::move(outcome);
      outcomes[i].done = true;
      for (; printed < files.size() && outcomes[printed].done; ++printed) {
        if (options.json && std::fprintf(out, "%s\n", outcomes[printed].json.c_str()) < 0) {
          printFailed = true;
        }
        outcomes[printed].json = {};
      }
    }
  };
  const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(jobs, files.size()));
  common::RunOnThreads(threads, work);

  int exitCode = kExitSuccess;
  for (const FileOutcome& outcome : outcomes) exitCode = std::max(exitCode, outcome.exitCode);
  if (printFailed || std::fflush(out) != 0) exitCode = std::max<int>(exitCode, kExitOutput);
  PrintSummary(files, outcomes, exitCode, ElapsedMs(start) / 1000.0, options.json ? err : out);
  if (std::fflush(options.json ? err : out) != 0 && !options.json) {
    exitCode = std::max<int>(exitCode, kExitOutput);
  }
  return exitCode;
}

}  // namespace vexcld::tool
