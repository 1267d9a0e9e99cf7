// The steps of `clean` on a mesh in memory.
#include "clean_steps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

#include <VexCldMeshCleaner>

#include "name_list.h"

namespace vexcld::tool {

using command::VexCldOperation;

namespace {

// The step that removes small zones, which --min-zone asks for.
constexpr const char* kSmallZonesStep = "small-zones";

// The steps of the catalogue, in the order `clean` runs them.
std::vector<const VexCldOperation*> Steps(command::VexCldCatalogue catalogue) {
  std::vector<const VexCldOperation*> steps;
  for (const VexCldOperation& operation : catalogue) {
    if (operation.step != nullptr) steps.push_back(&operation);
  }
  return steps;
}

std::string StepList(const std::vector<const VexCldOperation*>& steps) {
  std::string names = "default";
  for (const VexCldOperation* step : steps) names += std::string(", ") + step->step;
  return names;
}

}  // namespace

std::vector<const VexCldOperation*> SelectCleanSteps(const VexCldToolCleanOptions& options,
                                                     command::VexCldCatalogue catalogue) {
  const std::vector<const VexCldOperation*> steps = Steps(catalogue);
  std::vector<bool> selected(steps.size(), false);
  auto selectDefault = [&] {
    for (std::size_t s = 0; s < steps.size(); ++s) selected[s] = selected[s] || steps[s]->inDefault;
  };
  auto select = [&](const std::string& name) {
    for (std::size_t s = 0; s < steps.size(); ++s) {
      if (name == steps[s]->step) {
        selected[s] = true;
        return true;
      }
    }
    return false;
  };
  if (!options.steps) {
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
  if (options.minZone) select(kSmallZonesStep);
  std::vector<const VexCldOperation*> chosen;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (!selected[s]) continue;
    if (steps[s]->step == std::string_view(kSmallZonesStep) && !options.minZone) {
      throw VexCldToolError(kExitUsage, "--steps small-zones needs --min-zone N");
    }
    if (steps[s]->angleBelow > 0.0 && !(options.angleDeg < steps[s]->angleBelow)) {
      char limit[32];
      std::snprintf(limit, sizeof limit, "%g", steps[s]->angleBelow);
      throw VexCldToolError(kExitUsage, std::string("--angle: the ") + steps[s]->step +
                                            " step takes angles below " + limit + " degrees");
    }
    chosen.push_back(steps[s]);
  }
  return chosen;
}

namespace {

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
  outcome.removed = liveBefore - mesh.GetLiveTriangleCount();
  outcome.merged = repair.merged;
  outcome.keptApart = repair.keptApart;
  return outcome;
}

// The JSON keys of the rows of first whose finding in second differs as differs(was, now) says.
template <typename Differs>
std::vector<std::string> KeysWhere(const VexCldToolReport& first, const VexCldToolReport& second,
                                   Differs differs) {
  std::vector<std::string> keys;
  for (const VexCldToolFinding& was : first.findings) {
    const VexCldToolFinding* now = second.Find(was.operation->key);
    if (now != nullptr && differs(was, *now)) keys.push_back(was.operation->key);
  }
  return keys;
}

}  // namespace

command::VexCldOperationArguments CleanArguments(const VexCldToolCleanOptions& options,
                                                 const std::vector<const VexCldOperation*>& steps) {
  command::VexCldOperationArguments arguments;
  arguments.angleDeg = options.angleDeg;
  arguments.minZone = options.minZone.value_or(0);
  arguments.weldKeepsFansApart = std::any_of(steps.begin(), steps.end(),
                                             [](const VexCldOperation* step) {
                                               return step->makesFanCopies;
                                             });
  return arguments;
}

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
    outcomes.back().ms = ElapsedMs(start);
  }
  return outcomes;
}

nlohmann::ordered_json StepsToJson(const std::vector<VexCldToolStepOutcome>& steps) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const VexCldToolStepOutcome& step : steps) {
    nlohmann::ordered_json entry = {{"step", step.step->step},
                                    {"found", step.found},
                                    {"acted", step.acted},
                                    {"triangles_removed", step.removed}};
    if (step.step->mergesPoints) {
      entry["points_merged"] = step.merged;
      entry["points_kept_apart"] = step.keptApart;
    }
    entry["time_ms"] = step.ms;
    list.push_back(entry);
  }
  return list;
}

std::vector<std::string> WorseClasses(const VexCldToolReport& before,
                                      const VexCldToolReport& after) {
  return KeysWhere(before, after, [](const VexCldToolFinding& was, const VexCldToolFinding& now) {
    return DefectCount(now) > DefectCount(was);
  });
}

std::vector<std::string> ChangedRows(const VexCldToolReport& exact,
                                     const VexCldToolReport& written) {
  return KeysWhere(exact, written, [](const VexCldToolFinding& was, const VexCldToolFinding& now) {
    return now.answer.count != was.answer.count || now.answer.extra != was.answer.extra;
  });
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
    entry.resize(std::max(kTextColumn, entry.size() + 1), ' ');
    help += "\n" + entry + (operation.stepMeaning != nullptr ? operation.stepMeaning : "");
  }
  return help;
}

}  // namespace vexcld::tool
