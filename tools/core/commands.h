// The subcommands of vexcld, their settings and the error that carries an exit code.
#ifndef VEXCLD_TOOLS_COMMANDS_H
#define VEXCLD_TOOLS_COMMANDS_H

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "operation_catalogue.h"

namespace vexcld::tool {

// Exit codes of the command: the one table, also printed by --help and in the README.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitDefects = 1,    // check --fail-on-defects found defects
  kExitUsage = 2,      // bad arguments
  kExitInput = 3,      // unreadable, malformed or uncleanable input
  kExitOutput = 4,     // the output was not written
  kExitInternal = 5,   // out of memory, or an internal failure
};

// The table above as one line of text, for the help.
const char* ExitCodeTable();

// A failure the command reports as one line on stderr and an exit code.
class VexCldToolError : public std::runtime_error {
 public:
  VexCldToolError(int exitCode, const std::string& message)
      : std::runtime_error(message), _exitCode(exitCode) {}
  int GetExitCode() const noexcept { return _exitCode; }

 private:
  int _exitCode;
};

// Settings shared by the commands that run the diagnostics.
struct VexCldToolCheckSettings {
  double angleDeg = 1.0;               // small-angle limit, degrees
  std::optional<double> longEdge;      // long-edge limit, only when asked
  bool activeOnly = false;
  unsigned int jobs = 1;               // threads running the read-only diagnostics
};

struct VexCldToolCheckOptions {
  std::string input;
  VexCldToolCheckSettings settings;
  bool json = false;
  bool failOnDefects = false;
  // With failOnDefects: the JSON keys of the classes that fail, comma-separated; empty or
  // "all": every defect class.
  std::string failOnClasses;
  bool quiet = false;
};

struct VexCldToolCleanOptions {
  std::string input;
  std::string output;
  std::optional<std::string> steps;    // comma-separated step names; default set otherwise
  double angleDeg = 0.0;               // small-angle collapse limit; 0 takes zero-area only
  std::optional<int> minZone;          // remove zones with fewer triangles
  // The weld's distance: "D" (absolute) or "Fd" (F times the bounding-box diagonal of the
  // vertices triangles use); none: equal points only.
  std::optional<std::string> weldTolerance;
  std::optional<int> maxHoleEdges;     // fill-holes: loops of more edges stay open
  bool refineHoles = false;            // fill-holes: patches refined to their rims' density
  bool watertight = false;             // the steps that make a closed surface, and a verdict
  // The input id of each output vertex and triangle, written to this file (.json or .csv).
  std::optional<std::string> map;
  bool triangulate = false;            // polygons written as triangles even when untouched
  unsigned int jobs = 1;
  bool json = false;
  bool force = false;
  bool quiet = false;
};

struct VexCldToolMarkOptions {
  std::string input;
  std::string output;
  double angleDeg = 1.0;
  std::optional<double> longEdge;
  std::optional<std::string> markClass;  // the JSON key of the one class to colour
  std::optional<std::string> idsOutput;  // a JSON file of the ids of every class
  bool json = false;
  bool force = false;
  bool quiet = false;
};

struct VexCldToolViewOptions {
  std::string input;
  std::optional<std::string> after;    // the mesh after a clean, shown beside the input
  std::string output;                  // the page, .html
  double angleDeg = 1.0;
  std::optional<double> longEdge;
  unsigned int jobs = 1;
  bool force = false;
  bool quiet = false;
};

// The exit code of a failure a command threw, and the one line that reports it in
// message: a VexCldToolError keeps its code; a mesh file error is unreadable or malformed
// input (3) or an output not written (4); running out of memory, and any other exception,
// is 5.
int ExitCodeOfFailure(const std::exception_ptr& failure, std::string& message);

// Each runs the operations of catalogue, prints its report to out and returns the exit
// code; failures are thrown as VexCldToolError, io::Error or the standard exceptions.
int RunCheck(const VexCldToolCheckOptions& options,
             command::VexCldCatalogue catalogue = command::Catalogue(), std::FILE* out = stdout);
int RunClean(const VexCldToolCleanOptions& options,
             command::VexCldCatalogue catalogue = command::Catalogue(), std::FILE* out = stdout);
int RunMark(const VexCldToolMarkOptions& options,
            command::VexCldCatalogue catalogue = command::Catalogue(), std::FILE* out = stdout);
int RunView(const VexCldToolViewOptions& options,
            command::VexCldCatalogue catalogue = command::Catalogue(), std::FILE* out = stdout);

// The JSON keys --fail-on-defects names, checked against the defect classes of catalogue
// (usage error otherwise); empty for every class, and when the option is not given.
std::vector<std::string> FailingClasses(const VexCldToolCheckOptions& options,
                                        command::VexCldCatalogue catalogue);

// Whether `check` takes its paths as many files: more than one path, or a directory.
bool IsManyFilesCheck(const std::vector<std::string>& paths);

// The files a check over many paths takes, in order: each directory gives the mesh files
// (by extension) under it at every level, sorted by path; any other path is taken as it is.
// A directory without mesh files is an input error; a name of a defect class that is no
// file a usage error (the class list of --fail-on-defects is given with '=').
std::vector<std::string> ExpandCheckPaths(const std::vector<std::string>& paths,
                                          command::VexCldCatalogue catalogue);

// Checks the files of paths, in parallel: with --json one JSON object per line on out in
// input order (a file that cannot be checked is {"file", "error", "exit_code"}), then the
// summary table with the time of the run, on err under --json and on out otherwise. Returns
// the highest exit code of the files.
int RunCheckMany(const VexCldToolCheckOptions& options, const std::vector<std::string>& paths,
                 command::VexCldCatalogue catalogue = command::Catalogue(),
                 std::FILE* out = stdout, std::FILE* err = stderr);

// The step names `--steps` takes ("default, weld, ..."), and the help's account of the steps:
// each with what it does, in the order they run, the default ones marked.
std::string CleanStepNames(command::VexCldCatalogue catalogue = command::Catalogue());
std::string CleanStepsHelp(command::VexCldCatalogue catalogue = command::Catalogue());

}  // namespace vexcld::tool

#endif
