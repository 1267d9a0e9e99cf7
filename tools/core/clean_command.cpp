// vexcld clean: the catalogue's repair steps in their fixed order, each querying the mesh as
// it then stands, then the compacted mesh written atomically, with a before/after summary.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldCommon/threads.h"

#include "atomic_output.h"
#include "clean_attributes.h"
#include "clean_steps.h"
#include "diagnostics.h"
#include "mesh_input.h"
#include "shape_diagonal.h"

namespace vexcld::tool {

namespace {

using command::VexCldOperation;

VexCldToolCheckSettings SummarySettings(const VexCldToolCleanOptions& options) {
  VexCldToolCheckSettings settings;
  settings.jobs = options.jobs;
  return settings;
}

// How the file written differs from the mesh the steps left. STL stores single-precision
// points, three per triangle, which its reader welds: the rounding may join points and so
// change counts. (PLY stores floats only when every coordinate is one, and the text formats
// read back as the same doubles.)
struct WrittenForm {
  bool rounds = false;           // the format stores single-precision points
  bool changed = false;          // a coordinate changed or points joined
  long long joinedPoints = 0;    // vertices that read back as one with another (rounded
                                 // onto one point, or on one point already)
  std::vector<std::string> changedKeys;  // counts that differ from the mesh before rounding
};

// The mesh as the file written from result in format reads back, when the format rounds;
// otherwise nothing (result is what reads back).
io::MeshData AsReadBack(const io::MeshData& result, io::Format format, unsigned int jobs,
                        WrittenForm& form) {
  io::MeshData back;
  form.rounds = format == io::Format::Stl;
  if (!form.rounds) return back;
  back.coordinates.reserve(result.coordinates.size());
  for (const double c : result.coordinates) {
    const double rounded = static_cast<double>(static_cast<float>(c));
    form.changed = form.changed || !(rounded == c);
    back.coordinates.push_back(rounded);
  }
  back.corners = result.corners;
  back.format = format;
  WeldEqualPoints(back, jobs);
  form.joinedPoints = static_cast<long long>(result.coordinates.size() / 3) -
                      static_cast<long long>(back.coordinates.size() / 3);
  form.changed = form.changed || form.joinedPoints != 0;
  return back;
}

// The warnings of writing the mesh: a step whose work lives in shared vertices, written to a
// format that stores none (STL, three points a triangle), is undone by the weld of the next
// load.
std::vector<std::string> WriteWarnings(const std::vector<VexCldToolStepOutcome>& steps, io::Format format) {
  std::vector<std::string> warnings;
  if (format != io::Format::Stl) return warnings;
  for (const VexCldToolStepOutcome& step : steps) {
    if (!step.step->undoneBySoup || !step.acted) continue;
    warnings.push_back(std::string("STL stores no shared vertices: the next load welds the "
                                   "copies that step ") +
                       step.step->step + " made and so undoes it");
  }
  return warnings;
}

bool Listed(const std::vector<std::string>& keys, const char* key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Whether a step that gives fans their own copies of a vertex made any.
bool SplitMadeCopies(const std::vector<VexCldToolStepOutcome>& steps) {
  for (const VexCldToolStepOutcome& outcome : steps) {
    if (outcome.step->makesFanCopies && outcome.acted) return true;
  }
  return false;
}

void PrintSummary(const VexCldToolCleanOptions& options, const std::vector<VexCldToolStepOutcome>& steps,
                  const VexCldToolReport& before, const VexCldToolReport& after,
                  const WrittenForm& form, const std::vector<std::string>& worse,
                  std::FILE* out) {
  std::fprintf(out, "%s -> %s\n\n", options.input.c_str(), options.output.c_str());
  std::fprintf(out, "  %-20s %9s %9s %12s\n", "step", "found", "removed", "time");
  for (const VexCldToolStepOutcome& step : steps) {
    std::fprintf(out, "  %-20s %9lld %9lld %9.1f ms", step.step->step, step.found, step.removed,
                 step.ms);
    if (step.step->addsTriangles) {
      std::fprintf(out, "  added %s", Quantity(step.added, "triangle", "triangles").c_str());
      if (!step.left.empty()) {
        std::fprintf(out, ", left %zu open", step.left.size());
      }
    }
    if (step.step->mergesPoints) {
      std::fprintf(out, "  merged %s", Quantity(step.merged, "point", "points").c_str());
      if (step.keptApart != 0) {
        std::fprintf(out, ", kept %lld apart (joined, they would make a non-manifold vertex)",
                     step.keptApart);
      }
    }
    std::fprintf(out, "\n");
  }
  // What each step could not mend, once per reason.
  for (const VexCldToolStepOutcome& step : steps) {
    for (std::size_t i = 0; i < step.left.size(); ++i) {
      long long same = 0;
      bool first = true;
      for (std::size_t j = 0; j < step.left.size(); ++j) {
        if (std::string_view(step.left[j].reason) != step.left[i].reason) continue;
        first = first && j >= i;
        ++same;
      }
      if (!first) continue;
      PrintParagraph(out, std::string("  ") + step.step->step + ": " + std::to_string(same) +
                              " left: " + step.left[i].reason + " (--json lists their points)");
    }
  }
  std::fprintf(out, "\n  %-26s %12s %12s\n", "", "before", "after");
  std::fprintf(out, "  %-26s %12lld %12lld\n", "vertices", before.vertices, after.vertices);
  std::fprintf(out, "  %-26s %12lld %12lld\n", "triangles", before.triangles, after.triangles);
  for (const VexCldToolFinding& was : before.findings) {
    const command::VexCldOperation& operation = *was.operation;
    const VexCldToolFinding* now = after.Find(operation.key);
    if (now == nullptr) continue;
    if (operation.figure != nullptr && before.shape && after.shape) {
      const std::string then = ShapeFigure(was, *before.shape);
      const std::string later = ShapeFigure(*now, *after.shape);
      if (then.size() <= 12 && later.size() <= 12) {
        std::fprintf(out, "  %-26s %12s %12s", operation.label, then.c_str(), later.c_str());
      } else {  // the box, too wide for the columns
        std::fprintf(out, "  %-26s before %s\n  %-26s after  %s", operation.label, then.c_str(),
                     "", later.c_str());
      }
    } else if (operation.value == command::VexCldReportValue::kLength) {
      std::fprintf(out, "  %-26s %12.6g %12.6g", operation.label, was.answer.length,
                   now->answer.length);
    } else {
      std::fprintf(out, "  %-26s %12lld %12lld", operation.label, was.answer.count,
                   now->answer.count);
    }
    std::fprintf(out, "%s\n", Listed(worse, operation.key) ? "  worse" : "");
  }
  if (!worse.empty()) {
    std::fprintf(out, "\n%s rose during the clean (marked worse).\n",
                 worse.size() == 1 ? "One class" : "Some classes");
    if (Listed(worse, "free_vertices") && SplitMadeCopies(steps)) {
      PrintParagraph(out, "Free vertices rose because splitting non-manifold vertices gives each "
                          "fan its own copy of the vertex, and a copy on a boundary counts as a "
                          "free vertex.");
    }
  }
  if (form.joinedPoints != 0 || !form.changedKeys.empty()) {
    std::fprintf(out, "\nSTL stores single-precision points, which its reader welds: the after "
                      "column describes\nthe file as written, its coordinates rounded and "
                      "welded first.\n");
    std::string joined = "That joined " + Quantity(form.joinedPoints, "point", "points");
    for (std::size_t k = 0; k < form.changedKeys.size(); ++k) {
      joined += std::string(k == 0 ? " and changed: " : ", ") +
                after.Find(form.changedKeys[k])->operation->label;
    }
    PrintParagraph(out, joined + ".");
  }
  if (options.watertight) {
    std::fprintf(out, "\n");
    PrintParagraph(out, WatertightVerdict(after, steps));
  }
  std::fprintf(out, "\nwrote %s\n", options.output.c_str());
}

}  // namespace

int RunClean(const VexCldToolCleanOptions& options, command::VexCldCatalogue catalogue,
             std::FILE* out) {
  const std::vector<const VexCldOperation*> selected = SelectCleanSteps(options, catalogue);
  CheckOutputTarget(options.input, options.output, options.force);
  if (options.map) CheckMapPath(*options.map, options.force);
  const io::Format outputFormat = io::FormatFromPath(options.output);

  VexCldToolProgress progress(!options.quiet);
  VexCldToolReport before;
  before.file = options.input;
  io::MeshData file;  // what the input holds beside the mesh
  std::unique_ptr<VexCldIndexedMesh> mesh = LoadMesh(options.input, options.jobs, progress, before, &file);
  if (mesh->GetLiveTriangleCount() == 0) {
    throw VexCldToolError(kExitInput, options.input + ": the file holds no triangles, only "
                                                      "points: there is no surface to clean");
  }
  const VexCldToolCheckSettings settings = SummarySettings(options);
  RunDiagnostics(*mesh, settings, catalogue, progress, before);

  const command::VexCldOperationArguments arguments =
      CleanArguments(options, selected,
                     before.shape ? ShapeDiagonal(*before.shape) : 0.0);
  progress.StartPhase(static_cast<int>(selected.size()) + 2);  // the steps, write, build
  const std::vector<VexCldToolStepOutcome> steps =
      RunCleanSteps(*mesh, selected, arguments, progress, catalogue);

  VexCldToolReport after;
  after.file = options.output;
  after.format = io::FormatName(outputFormat);
  io::MeshData result;
  VexCldToolProvenance provenance;
  std::vector<std::string> attributeWarnings;
  double writeMs = 0.0;  // compaction and write
  {
    const auto start = std::chrono::steady_clock::now();
    VexCldIndexedMesh::Compacted compacted = mesh->GetCompacted();
    if (options.map) provenance = GetProvenance(*mesh, compacted);
    std::vector<int> polygons;
    if (!options.triangulate) polygons = KeptPolygons(*mesh, compacted, file.polygons);
    mesh.reset();
    result = MeshToWrite(std::move(compacted), std::move(polygons), file, outputFormat);
    attributeWarnings = AttributeWarnings(file, result, outputFormat, options.triangulate);
    writeMs = ElapsedMs(start);
  }
  // The summary after is that of the file as written; when the format rounds and that
  // changed the mesh, the mesh before rounding ("exact") is checked too, to name what changed.
  WrittenForm form;
  io::MeshData back = AsReadBack(result, outputFormat, options.jobs, form);
  const bool together = options.jobs > 1;
  if (!form.changed && together) back = result;  // what reads back is what is written
  // Two jobs that share nothing but the read of result: the write, then the check of the
  // exact mesh; the build and check of the mesh as it reads back. With one job they run in
  // turn, the write first.
  VexCldToolReport exact;
  // Side by side, the two checks share the threads --jobs allows.
  VexCldToolCheckSettings exactSettings = settings;
  VexCldToolCheckSettings afterSettings = settings;
  if (together && form.changed) {
    exactSettings.jobs = settings.jobs / 2;
    afterSettings.jobs = settings.jobs - exactSettings.jobs;
  }
  auto writeAndCheckExact = [&] {
    {
      const auto start = std::chrono::steady_clock::now();
      VexCldToolProgressStep step(progress, "write");
      WriteMeshAtomically(options.output, result, options.force,
                          [&step](std::size_t done, std::size_t all) { step.Report(done, all); });
      if (options.map) WriteProvenanceMap(*options.map, provenance);
      const std::vector<std::string> copied =
          CopyMaterialLibraries(options.input, options.output, file.materialLibraries, options.force);
      attributeWarnings.insert(attributeWarnings.end(), copied.begin(), copied.end());
      writeMs += ElapsedMs(start);
    }
    if (!form.changed) return;
    std::unique_ptr<VexCldIndexedMesh> exactMesh = BuildMesh(options.output, result);
    RunDiagnostics(*exactMesh, exactSettings, catalogue, progress, exact);
  };
  auto checkReadBack = [&] {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<VexCldIndexedMesh> written;
    {
      VexCldToolProgressStep step(progress, "build");
      written = BuildMesh(options.output, form.changed || together ? back : result);
    }
    after.timings.emplace_back("build", ElapsedMs(start));
    RunDiagnostics(*written, afterSettings, catalogue, progress, after);
  };
  if (together) {
    // The write on the calling thread, which takes the signals that remove its temporary file.
    common::RunOnThreads(2, [&](std::size_t job) {
      if (job == 1) {
        writeAndCheckExact();
      } else {
        BlockOutputCleanupSignals();
        checkReadBack();
      }
    });
  } else {
    writeAndCheckExact();
    checkReadBack();
  }
  after.timings.insert(after.timings.begin(), {"write", writeMs});
  if (form.changed) form.changedKeys = ChangedRows(exact, after);
  const std::vector<std::string> worse = WorseClasses(before, after);
  std::vector<std::string> warnings = WriteWarnings(steps, outputFormat);
  warnings.insert(warnings.end(), attributeWarnings.begin(), attributeWarnings.end());
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "vexcld: warning: %s\n", warning.c_str());
  }

  if (options.json) {
    nlohmann::ordered_json json;
    json["before"] = ReportToJson(before);
    json["after"] = ReportToJson(after);
    json["steps"] = StepsToJson(steps);
    json["worse"] = worse;
    if (options.watertight) json["watertight"] = WatertightToJson(after, steps);
    if (form.rounds) {
      json["rounding"] = {{"joined_points", form.joinedPoints}, {"changed", form.changedKeys}};
    }
    if (!warnings.empty()) json["warnings"] = warnings;
    std::fprintf(out, "%s\n", json.dump(2).c_str());
  } else {
    PrintSummary(options, steps, before, after, form, worse, out);
  }
  return std::fflush(out) == 0 ? kExitSuccess : kExitOutput;
}

}  // namespace vexcld::tool
