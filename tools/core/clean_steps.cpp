// The steps of `clean` on a mesh in memory.
#include "clean_steps.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <VexCldMeshCleaner>

#include "name_list.h"

namespace vexcld::tool {

using command::VexCldOperation;

namespace {

// The step that removes small zones, which --min-zone asks for.
constexpr const char* kSmallZonesStep = "small-zones";
// The step that --watertight adds to the default ones, and that --max-hole-edges sets.
constexpr const char* kFillHolesStep = "fill-holes";
// The step that --weld-tolerance sets.
constexpr const char* kWeldStep = "weld";

// The steps of the catalogue, in the order `clean` runs them.
std::vector<const VexCldOperation*> Steps(command::VexCldCatalogue catalogue) {
  // The list holds pointers to the operations, not copies, so the operations must outlive it. The
  // catalogue's order kept here becomes the order of the run.
  std::vector<const VexCldOperation*> steps;
  for (const VexCldOperation& operation : catalogue) {
    // An operation without a step name cannot be run by `clean`; leaving it out lets later code
    // read the name without a null check.
    if (operation.step != nullptr) steps.push_back(&operation);
  }
  return steps;
}

// Text for the usage errors, led by "default" because --steps takes that word as a name too.
// CleanStepNames builds the same list from a catalogue, so the two must change together.
std::string StepList(const std::vector<const VexCldOperation*>& steps) {
  std::string names = "default";
  for (const VexCldOperation* step : steps) names += std::string(", ") + step->step;
  return names;
}

}  // namespace

// The options first mark steps, then one walk in the catalogue's order checks the marked ones and
// collects them. The checks on --max-hole-edges, --refine-holes and --weld-tolerance come last
// because they need the final choice.
std::vector<const VexCldOperation*> SelectCleanSteps(const VexCldToolCleanOptions& options,
                                                     command::VexCldCatalogue catalogue) {
  const std::vector<const VexCldOperation*> steps = Steps(catalogue);
  // One mark per entry of steps, by index, so "weld,default,weld" marks weld once and the order of
  // the names has no effect.
  std::vector<bool> selected(steps.size(), false);
  auto selectDefault = [&] {
    // This only adds marks, so "default" late in the list keeps the steps named before it.
    for (std::size_t s = 0; s < steps.size(); ++s) selected[s] = selected[s] || steps[s]->inDefault;
  };
  // Returns false when no step has the name. The --steps loop turns that into an error; the calls
  // with fixed names ignore it, so a catalogue without that step leaves nothing marked.
  auto select = [&](const std::string& name) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      if (name == steps[s]->step) {
        selected[s] = true;
        return true;
      }
    }
    return false;
  };
  if (options.watertight) {
    // Tests whether --steps was given, not its text, so an empty value conflicts as well.
    if (options.steps) {
      throw VexCldToolError(kExitUsage, "--watertight chooses the steps itself: leave out --steps");
    }
    selectDefault();
    select(kFillHolesStep);
  } else if (!options.steps) {
    selectDefault();
  } else {
    const std::vector<std::string> names = SplitNameList(*options.steps);
    for (const std::string& name : names) {
      if (name == "default") {
        selectDefault();
      } else if (!select(name)) {
        throw VexCldToolError(kExitUsage, "--steps: unknown step '" + name +
                                              "' (steps: " + StepList(steps) + ")");
      }
    }
    if (names.empty()) {
      throw VexCldToolError(kExitUsage, "--steps: no step given (steps: " + StepList(steps) + ")");
    }
  }
  // --min-zone brings in its step even when a --steps list does not name it. This must come before
  // the walk below, which refuses small-zones without a limit.
  if (options.minZone) select(kSmallZonesStep);
  std::vector<const VexCldOperation*> chosen;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (!selected[s]) continue;
    // The string_view makes this compare characters; two plain char pointers would compare
    // addresses.
    if (steps[s]->step == std::string_view(kSmallZonesStep) && !options.minZone) {
      throw VexCldToolError(kExitUsage, "--steps small-zones needs --min-zone N");
    }
    // An angleBelow of 0 means the step sets no limit. With a limit of 60, 59.9 passes and 60 is
    // refused; the negated comparison refuses a NaN angle too.
    if (steps[s]->angleBelow > 0.0 && !(options.angleDeg < steps[s]->angleBelow)) {
      char limit[32];
      std::snprintf(limit, sizeof limit, "%g", steps[s]->angleBelow);
      throw VexCldToolError(kExitUsage, std::string("--angle: the ") + steps[s]->step +
                                            " step takes angles below " + limit + " degrees");
    }
    chosen.push_back(steps[s]);
  }
  auto chosenStep = [&](const char* name) {
    return std::any_of(chosen.begin(), chosen.end(),
                       [name](const VexCldOperation* step) { return step->step == std::string_view(name); });
  };
  // A setting for a step that will not run is an error instead of being ignored. When both options
  // are given, the message names --max-hole-edges.
  if ((options.maxHoleEdges || options.refineHoles) && !chosenStep(kFillHolesStep)) {
    throw VexCldToolError(kExitUsage, std::string(options.maxHoleEdges ? "--max-hole-edges"
                                                                       : "--refine-holes") +
                                          " needs the step fill-holes (or --watertight)");
  }
  // The parsed value is dropped here; CleanArguments parses the text again when it has the
  // diagonal.
  if (options.weldTolerance) {
    if (!chosenStep(kWeldStep)) {
      throw VexCldToolError(kExitUsage, "--weld-tolerance needs the step weld");
    }
    ParseWeldTolerance(*options.weldTolerance);  // refused before the mesh is read
  }
  return chosen;
}

namespace {

// Makes a new cleaner for the step, on the mesh as the earlier steps left it. The triangle figures
// come from counting live triangles around the repair, the others from the repair's own outcome.
VexCldToolStepOutcome RunStep(const VexCldOperation& step, VexCldIndexedMesh& mesh,
                    const command::VexCldOperationArguments& arguments,
                    command::VexCldCatalogue catalogue) {
  VexCldMeshCleaner cleaner(&mesh);
  const int liveBefore = mesh.GetLiveTriangleCount();
  const command::VexCldRepairOutcome repair =
      command::RunRepairStep(step, cleaner, mesh, arguments, catalogue);
  VexCldToolStepOutcome outcome;
  outcome.step = &step;
  outcome.found = repair.found;
  outcome.acted = repair.acted;
  const int liveAfter = mesh.GetLiveTriangleCount();
  // These are net figures, so at most one is above 0: 100 live triangles before and 96 after give
  // removed 4 and added 0, while taking out 3 and putting in 5 gives removed 0 and added 2.
  outcome.removed = std::max(0, liveBefore - liveAfter);
  outcome.added = std::max(0, liveAfter - liveBefore);
  outcome.merged = repair.merged;
  outcome.keptApart = repair.keptApart;
  outcome.left = repair.left;
  return outcome;
}

// The JSON keys of the rows of first whose finding in second differs as differs(was, now) says.
template <typename Differs>
std::vector<std::string> KeysWhere(const VexCldToolReport& first, const VexCldToolReport& second,
                                   Differs differs) {
  // Keys come in the row order of first. A row that second lacks is skipped, and one that only
  // second has goes unnoticed.
  std::vector<std::string> keys;
  for (const VexCldToolFinding& was : first.findings) {
    const VexCldToolFinding* now = second.Find(was.operation->key);
    if (now != nullptr && differs(was, *now)) keys.push_back(was.operation->key);
  }
  return keys;
}

// What stands between the mesh written and a closed surface: the rows of the report that
// are not 0 on a watertight mesh.
constexpr const char* kNotClosedKeys[] = {"free_edges", "non_manifold_edges",
                                          "non_manifold_vertices"};

// The loops that the steps left open.
long long LoopsLeftOpen(const std::vector<VexCldToolStepOutcome>& steps) {
  long long loops = 0;
  for (const VexCldToolStepOutcome& step : steps) {
    // What a step that adds no triangles left undone is not a loop and stays out of the sum.
    if (step.step->addsTriangles) loops += static_cast<long long>(step.left.size());
  }
  return loops;
}

// A report without a shape counts as not watertight.
bool Watertight(const VexCldToolReport& report) { return report.shape && report.shape->watertight; }

}  // namespace

// "0.01d" gives value 0.01 with ofDiagonal set, "0.01" the same value as an absolute distance. The
// multiplication is left to CleanArguments, which knows the diagonal.
VexCldToolTolerance ParseWeldTolerance(const std::string& text) {
  VexCldToolTolerance tolerance;
  std::string number = text;
  if (!number.empty() && number.back() == 'd') {
    tolerance.ofDiagonal = true;
    number.pop_back();
  }
  const char* begin = number.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // make a good number fail.
  errno = 0;
  const double value = std::strtod(begin, &end);
  // The number must fill the whole text: "0.5x" stops at the x, and a lone "d" leaves nothing to
  // read. Leading space needs its own test because strtod skips it.
  const bool whole = !number.empty() && end == begin + number.size() &&
                     !std::isspace(static_cast<unsigned char>(number.front()));
  // strtod also reads "inf" and "nan", which isfinite refuses; "1e999" overflows and is refused as
  // well.
  if (!whole || errno == ERANGE || !std::isfinite(value) || value < 0.0) {
    throw VexCldToolError(kExitUsage, "--weld-tolerance: '" + text +
                                          "' is no distance (D, or Fd for F times the "
                                          "bounding-box diagonal; a finite number >= 0)");
  }
  tolerance.value = value;
  return tolerance;
}

// steps should be the list that will be run, since one of the settings depends on which steps are
// in it.
command::VexCldOperationArguments CleanArguments(const VexCldToolCleanOptions& options,
                                                 const std::vector<const VexCldOperation*>& steps,
                                                 double diagonal) {
  command::VexCldOperationArguments arguments;
  arguments.angleDeg = options.angleDeg;
  arguments.minZone = options.minZone.value_or(0);
  arguments.jobs = std::max(1u, options.jobs);
  // Without the option, the default that arguments already holds stays in force.
  if (options.maxHoleEdges) arguments.maxHoleEdges = *options.maxHoleEdges;
  arguments.refineHoles = options.refineHoles;
  if (options.weldTolerance) {
    const VexCldToolTolerance tolerance = ParseWeldTolerance(*options.weldTolerance);
    // With "0.001d" and a diagonal of 250 the weld distance is 0.25; with "0.001" it is 0.001
    // whatever the diagonal.
    arguments.weldTolerance = tolerance.ofDiagonal ? tolerance.value * diagonal : tolerance.value;
  }
  // Looks at the whole list, so the weld is also told of a step that makes fan copies after it.
  arguments.weldKeepsFansApart = std::any_of(steps.begin(), steps.end(),
                                             [](const VexCldOperation* step) {
                                               return step->makesFanCopies;
                                             });
  return arguments;
}

// The mesh is edited in place. If a step throws, the edits of the steps before it remain, but
// their outcomes are lost.
std::vector<VexCldToolStepOutcome> RunCleanSteps(VexCldIndexedMesh& mesh,
                                                 const std::vector<const VexCldOperation*>& steps,
                                                 const command::VexCldOperationArguments& arguments,
                                                 VexCldToolProgress& progress,
                                                 command::VexCldCatalogue catalogue) {
  std::vector<VexCldToolStepOutcome> outcomes;
  for (const VexCldOperation* step : steps) {
    const auto start = std::chrono::steady_clock::now();
    VexCldToolProgressStep shown(progress, step->step);
    outcomes.push_back(RunStep(*step, mesh, arguments, catalogue));
    // Taken before FinishAddedVertex, so the time covers the step and not that call.
    outcomes.back().ms = ElapsedMs(start);
    mesh.FinishAddedVertex();  // a later step's edits onto a vertex this one added leave its records
  }
  return outcomes;
}

nlohmann::ordered_json StepsToJson(const std::vector<VexCldToolStepOutcome>& steps) {
  // Starting from an explicit array makes an empty run print as [] and not as null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const VexCldToolStepOutcome& step : steps) {
    nlohmann::ordered_json entry = {{"step", step.step->step},
                                    {"found", step.found},
                                    {"acted", step.acted},
                                    {"triangles_removed", step.removed}};
    // These keys depend on the kind of step, not on the figure: a step that can add triangles but
    // added none still reports 0.
    if (step.step->addsTriangles) entry["triangles_added"] = step.added;
    if (step.step->mergesPoints) {
      entry["points_merged"] = step.merged;
      entry["points_kept_apart"] = step.keptApart;
    }
    // Unlike the counts, this key is absent when nothing was left.
    if (!step.left.empty()) {
      nlohmann::ordered_json left = nlohmann::ordered_json::array();
      for (const command::VexCldStepLeft& item : step.left) {
        left.push_back({{"reason", item.reason}, {"points", item.points}});
      }
      entry["left"] = left;
    }
    entry["time_ms"] = step.ms;
    list.push_back(entry);
  }
  return list;
}

std::vector<std::string> WorseClasses(const VexCldToolReport& before,
                                      const VexCldToolReport& after) {
  return KeysWhere(before, after, [](const VexCldToolFinding& was, const VexCldToolFinding& now) {
    // Only a rise counts: 2 before and 5 after lists the key, 5 before and 2 after does not.
    return DefectCount(now) > DefectCount(was);
  });
}

std::vector<std::string> ChangedRows(const VexCldToolReport& exact,
                                     const VexCldToolReport& written) {
  return KeysWhere(exact, written, [](const VexCldToolFinding& was, const VexCldToolFinding& now) {
    // A change in either direction counts here, and so does a change of extra while the count
    // stays equal.
    return now.answer.count != was.answer.count || now.answer.extra != was.answer.extra;
  });
}

std::string WatertightVerdict(const VexCldToolReport& after,
                              const std::vector<VexCldToolStepOutcome>& steps) {
  // The shape decides the verdict; the rows and loops below only explain a negative one.
  if (Watertight(after)) return "The mesh written is watertight.";
  std::string verdict = "The mesh written is not watertight:";
  const char* separator = " ";
  for (const char* key : kNotClosedKeys) {
    const VexCldToolFinding* finding = after.Find(key);
    if (finding == nullptr || finding->answer.count == 0) continue;
    verdict += separator + std::to_string(finding->answer.count) + " " +
               finding->operation->label;
    // The first item follows the colon after a space, later ones follow a comma. The loops below
    // use the same separator, so they read correctly with or without rows before them.
    separator = ", ";
  }
  const long long open = LoopsLeftOpen(steps);
  if (open != 0) {
    verdict += std::string(separator) + Quantity(open, "loop", "loops") +
               " left open (see the fill-holes step)";
  }
  return verdict + ".";
}

nlohmann::ordered_json WatertightToJson(const VexCldToolReport& after,
                                        const std::vector<VexCldToolStepOutcome>& steps) {
  nlohmann::ordered_json verdict = {{"reached", Watertight(after)}};
  for (const char* key : kNotClosedKeys) {
    const VexCldToolFinding* finding = after.Find(key);
    // A row missing from the report is written as 0, so the object has the same keys for each
    // report.
    verdict[key] = finding != nullptr ? finding->answer.count : 0;
  }
  verdict["loops_left_open"] = LoopsLeftOpen(steps);
  return verdict;
}

std::string CleanStepNames(command::VexCldCatalogue catalogue) {
  std::string names = "default";
  for (const VexCldOperation& operation : catalogue) {
    if (operation.step != nullptr) names += std::string(", ") + operation.step;
  }
  return names;
}

std::string CleanStepsHelp(command::VexCldCatalogue catalogue) {
  // Laid out as the help's option list: the name indented by two, the text from column 30.
  constexpr std::size_t kTextColumn = 30;
  std::string help = "Steps, always in this order (* in the default steps):";
  for (const VexCldOperation& operation : catalogue) {
    if (operation.step == nullptr) continue;
    std::string entry = std::string("  ") + operation.step + (operation.inDefault ? "*" : "");
    // Pads to the text column but keeps at least one space: "  weld*" has 7 characters and gets 23
    // spaces, while an entry of 35 characters grows to 36.
    entry.resize(std::max(kTextColumn, entry.size() + 1), ' ');
    // A step without a meaning still gets its line; appending a null pointer to a string would be
    // undefined.
    help += "\n" + entry + (operation.stepMeaning != nullptr ? operation.stepMeaning : "");
  }
  return help;
}

}  // namespace vexcld::tool
