// The steps of `clean` on a mesh in memory: which to run, running them in the catalogue's
// order, and what the reports before and after say of them. The command and the Python
// package share these; reading and writing files is the command's.
#ifndef VEXCLD_TOOLS_CORE_CLEAN_STEPS_H
#define VEXCLD_TOOLS_CORE_CLEAN_STEPS_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <VexCldIndexedMesh.h>

#include "commands.h"
#include "diagnostics.h"
#include "operation_catalogue.h"
#include "progress.h"

namespace vexcld::tool {

struct VexCldToolStepOutcome {
  const command::VexCldOperation* step = nullptr;
  long long found = 0;
  bool acted = false;
  long long removed = 0;
  long long added = 0;      // triangles, for a step that adds them
  long long merged = 0;     // points merged, for a step whose records merge points
  long long keptApart = 0;  // and those it left apart
  std::vector<command::VexCldStepLeft> left;  // what it could not mend
  double ms = 0.0;
};

// The steps options ask for (the default ones without --steps), in the catalogue's order
// whatever order the list gives: welding first makes the triangles that collapse onto one
// vertex corrupted, which the next step removes, and so on. Throws VexCldToolError (usage)
// for an unknown step, an empty list, small-zones without --min-zone and an angle a step
// does not take.
std::vector<const command::VexCldOperation*> SelectCleanSteps(
    const VexCldToolCleanOptions& options, command::VexCldCatalogue catalogue = command::Catalogue());

// A weld distance as --weld-tolerance gives it: "D" or "Fd" (D or F a finite number >= 0,
// written as C reads a double); throws VexCldToolError (usage) for anything else.
struct VexCldToolTolerance {
  double value = 0.0;
  bool ofDiagonal = false;  // value times the bounding-box diagonal
};
VexCldToolTolerance ParseWeldTolerance(const std::string& text);

// The settings the steps take from options, given the steps chosen and the diagonal of the
// bounding box of the mesh before them (for a tolerance relative to it).
command::VexCldOperationArguments CleanArguments(
    const VexCldToolCleanOptions& options,
    const std::vector<const command::VexCldOperation*>& steps, double diagonal);

// Runs the steps on mesh in order, each asking its query again on the mesh as it then
// stands; progress shows each step.
std::vector<VexCldToolStepOutcome> RunCleanSteps(
    VexCldIndexedMesh& mesh, const std::vector<const command::VexCldOperation*>& steps,
    const command::VexCldOperationArguments& arguments, VexCldToolProgress& progress,
    command::VexCldCatalogue catalogue = command::Catalogue());

// The steps as the JSON summary lists them.
nlohmann::ordered_json StepsToJson(const std::vector<VexCldToolStepOutcome>& steps);

// The verdict of --watertight on the report of the mesh written: one sentence, and its JSON
// (reached, what stands in the way, the loops the steps left open).
std::string WatertightVerdict(const VexCldToolReport& after,
                              const std::vector<VexCldToolStepOutcome>& steps);
nlohmann::ordered_json WatertightToJson(const VexCldToolReport& after,
                                        const std::vector<VexCldToolStepOutcome>& steps);

// The JSON keys of the defect classes whose count rose from before to after.
std::vector<std::string> WorseClasses(const VexCldToolReport& before,
                                      const VexCldToolReport& after);

// The JSON keys of the rows whose figure differs between two reports of one mesh.
std::vector<std::string> ChangedRows(const VexCldToolReport& exact,
                                     const VexCldToolReport& written);

}  // namespace vexcld::tool

#endif
