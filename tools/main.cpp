// vexcld: find what is wrong with a mesh file, repair it, and show where the defects are.
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "VexCldRepair/repair_library.h"
#include "commands.h"
#include "diagnostics.h"

namespace {

// Validators that also refuse NaN, which plain range checks let through.
CLI::Validator AngleDegrees() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0.0;
        if (!CLI::detail::lexical_cast(text, value) || !(value >= 0.0 && value <= 90.0)) {
          return "an angle in degrees from 0 to 90 is expected, not " + text;
        }
        return {};
      },
      "[0, 90]");
}

CLI::Validator PositiveLength() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0.0;
        if (!CLI::detail::lexical_cast(text, value) || !(value > 0.0) || !std::isfinite(value)) {
          return "a positive finite length is expected, not " + text;
        }
        return {};
      },
      "POSITIVE");
}

// Help text within 80 columns: CLI11 prints each description on one line, however long, so
// every longer line is broken at spaces. A continued entry of an option or subcommand list
// keeps to the description column; other text starts again at the margin.
class VexCldToolHelpFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t kWidth = 80;

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    std::istringstream lines(CLI::Formatter::make_help(app, std::move(name), mode));
    std::string wrapped;
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t indent = line.rfind("  ", 0) == 0 ? get_column_width() : 0;
      while (line.size() > kWidth) {
        const std::size_t space = line.rfind(' ', kWidth);
        if (space == std::string::npos || space <= indent) break;  // one word wider than a line
        wrapped += line.substr(0, line.find_last_not_of(' ', space) + 1) + "\n";
        const std::size_t rest = line.find_first_not_of(' ', space);
        line = std::string(indent, ' ') + (rest == std::string::npos ? "" : line.substr(rest));
      }
      wrapped += line + "\n";
    }
    return wrapped;
  }
};

unsigned int DefaultJobs() {
  const unsigned int cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexcld::tool;
  CLI::App app{"vexcld: finds, repairs and shows the defects of a triangle mesh file.\n"
               "Reads STL, OBJ, PLY and OFF.",
               "vexcld"};
  app.formatter(std::make_shared<VexCldToolHelpFormatter>());  // before the subcommands, which share it
  app.set_version_flag("--version", std::string("vexcld ") + VEXCLD_VERSION);
  app.require_subcommand(1);
  app.footer(ExitCodeTable());

  VexCldToolCheckOptions check;
  check.settings.jobs = DefaultJobs();
  CLI::App* checkCommand =
      app.add_subcommand("check", "Runs every diagnostic and prints what it found.");
  std::vector<std::string> checkPaths;
  checkCommand->add_option("MESH", checkPaths,
                           "Mesh files (.stl, .obj, .ply, .off) or directories, searched at "
                           "every level for them; several files are checked in parallel")
      ->required();
  checkCommand->add_flag("--json", check.json,
                         "Print one JSON object instead of the table; of many files, one per "
                         "line (the table of the files goes to stderr)");
  checkCommand->add_option("--angle", check.settings.angleDeg,
                           "Small-angle limit in degrees (default 1)")
      ->type_name("DEG")
      ->check(AngleDegrees());
  checkCommand->add_option("--long-edge", check.settings.longEdge,
                           "Also count triangles with an edge at least LENGTH long")
      ->type_name("LENGTH")
      ->check(PositiveLength());
  checkCommand->add_flag("--active-only", check.settings.activeOnly,
                         "Take only active triangles and vertices (every element of a file is "
                         "active)");
  // The `=` form only, so that the list never takes the file name.
  std::optional<std::string> failOn;
  checkCommand->add_flag("--fail-on-defects{all}", failOn,
                         "Exit with 1 when a defect is found (zones and the longest edge are "
                         "not defects); --fail-on-defects=KEY,KEY: only those classes (JSON "
                         "keys)");
  checkCommand->add_option("--jobs,-j", check.settings.jobs,
                           "Threads running the diagnostics, or checking files side by side "
                           "(default: the number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  checkCommand->add_flag("--quiet,-q", check.quiet, "No progress line on stderr");

  VexCldToolCleanOptions clean;
  clean.jobs = DefaultJobs();
  CLI::App* cleanCommand =
      app.add_subcommand("clean", "Repairs the mesh and writes it to OUT.");
  cleanCommand->footer(CleanStepsHelp() + "\n\n" + ExitCodeTable());
  cleanCommand->add_option("MESH", clean.input, "Mesh file to repair (never written)")
      ->required();
  cleanCommand->add_option("-o,--output", clean.output,
                           "Output file; its extension picks the format")
      ->required()
      ->type_name("OUT");
  cleanCommand->add_option("--steps", clean.steps,
                           "Comma-separated steps to run: " + CleanStepNames())
      ->type_name("LIST");
  cleanCommand->add_option("--angle", clean.angleDeg,
                           "Collapse limit in degrees for the degenerate step (default 0)")
      ->type_name("DEG")
      ->check(AngleDegrees());
  cleanCommand->add_option("--min-zone", clean.minZone,
                           "Remove connected zones of fewer than N triangles (adds small-zones)")
      ->type_name("N")
      ->check(CLI::Range(1, 2147483647));
  cleanCommand->add_option("--weld-tolerance", clean.weldTolerance,
                           "Weld also points within D of one another (Fd: F times the "
                           "bounding-box diagonal, e.g. 1e-6d); default: equal points only")
      ->type_name("D|Fd");
  cleanCommand->add_option("--max-hole-edges", clean.maxHoleEdges,
                           "fill-holes: leave loops of more than N edges open (default: all)")
      ->type_name("N")
      ->check(CLI::Range(3, 2147483647));
  cleanCommand->add_flag("--refine-holes", clean.refineHoles,
                         "fill-holes: split each patch until its triangles match the size of "
                         "the rim's");
  cleanCommand->add_flag("--watertight", clean.watertight,
                         "Run the default steps and fill-holes, and say whether the result "
                         "is watertight and what stood in the way");
  cleanCommand->add_flag("--triangulate", clean.triangulate,
                         "Write the input's polygons as triangles also where no step "
                         "touched them (default: kept whole)");
  cleanCommand->add_option("--map", clean.map,
                           "Write the input vertex and triangle each output one came from "
                           "(-1: made by a step) to FILE, JSON or CSV by its extension")
      ->type_name("FILE");
  cleanCommand->add_flag("--json", clean.json,
                         "Print JSON: before, after (as check) and steps");
  cleanCommand->add_flag("--force,-f", clean.force, "Replace OUT if it exists");
  cleanCommand->add_option("--jobs,-j", clean.jobs,
                           "Threads running the before/after diagnostics (default: cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  cleanCommand->add_flag("--quiet,-q", clean.quiet, "No progress line on stderr");

  VexCldToolMarkOptions mark;
  CLI::App* markCommand = app.add_subcommand(
      "mark",
      "Writes the mesh as PLY with each triangle coloured by the first defect class it "
      "belongs to, and prints the legend.");
  markCommand->add_option("MESH", mark.input, "Mesh file")->required();
  markCommand->add_option("-o,--output", mark.output, "Output PLY file")
      ->required()
      ->type_name("OUT.ply");
  markCommand->add_option("--angle", mark.angleDeg, "Small-angle limit in degrees (default 1)")
      ->type_name("DEG")
      ->check(AngleDegrees());
  markCommand->add_option("--long-edge", mark.longEdge,
                          "Also mark triangles with an edge at least LENGTH long")
      ->type_name("LENGTH")
      ->check(PositiveLength());
  markCommand->add_option("--class", mark.markClass,
                          "Colour only the triangles of that class (its JSON key, e.g. "
                          "free_edges), whatever other classes hold them")
      ->type_name("KEY");
  markCommand->add_option("--ids", mark.idsOutput,
                          "Also write the ids of every class as JSON: 1-based as in the "
                          "library, with the 0-based indices beside them")
      ->type_name("FILE.json");
  markCommand->add_flag("--json", mark.json, "Print the legend as JSON");
  markCommand->add_flag("--force,-f", mark.force, "Replace OUT if it exists");
  markCommand->add_flag("--quiet,-q", mark.quiet, "No progress line on stderr");

  VexCldToolViewOptions view;
  view.jobs = DefaultJobs();
  CLI::App* viewCommand = app.add_subcommand(
      "view",
      "Writes one HTML page that shows the mesh and where the defects of every class of "
      "check lie, and opens offline in a browser.");
  viewCommand->add_option("MESH", view.input, "Mesh file")->required();
  viewCommand->add_option("-o,--output", view.output, "The page to write")
      ->required()
      ->type_name("PAGE.html");
  viewCommand->add_option("--after", view.after,
                          "A second mesh (the first after a clean), shown beside it")
      ->type_name("MESH");
  viewCommand->add_option("--angle", view.angleDeg, "Small-angle limit in degrees (default 1)")
      ->type_name("DEG")
      ->check(AngleDegrees());
  viewCommand->add_option("--long-edge", view.longEdge,
                          "Also show triangles with an edge at least LENGTH long")
      ->type_name("LENGTH")
      ->check(PositiveLength());
  viewCommand->add_flag("--force,-f", view.force, "Replace PAGE.html if it exists");
  viewCommand->add_option("--jobs,-j", view.jobs,
                          "Threads running the diagnostics (default: the number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  viewCommand->add_flag("--quiet,-q", view.quiet, "No progress line on stderr");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  check.failOnDefects = failOn.has_value();
  check.failOnClasses = failOn.value_or("");

  try {
    // --jobs bounds the threads inside the repair library's operations too.
    if (checkCommand->parsed()) {
      vexcld::repair::SetRepairThreads(check.settings.jobs);
      // Not for clean, whose repairs allocate many large arrays in turn: fresh mappings cost
      // it a tenth more time in page faults, where check spends a few percent.
      SetUpAllocator();
      if (IsManyFilesCheck(checkPaths)) return RunCheckMany(check, checkPaths);
      check.input = checkPaths.front();
      return RunCheck(check);
    }
    if (cleanCommand->parsed()) {
      vexcld::repair::SetRepairThreads(clean.jobs);
      return RunClean(clean);
    }
    if (markCommand->parsed()) return RunMark(mark);
    if (viewCommand->parsed()) {
      vexcld::repair::SetRepairThreads(view.jobs);
      return RunView(view);
    }
    return kExitUsage;
  } catch (...) {
    std::string message;
    const int code = ExitCodeOfFailure(std::current_exception(), message);
    std::fprintf(stderr, "vexcld: %s\n", message.c_str());
    return code;
  }
}
