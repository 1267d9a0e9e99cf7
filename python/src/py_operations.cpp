// The catalogue's operations on a mesh of the Python package. Each runs with the interpreter
// lock released; its answer becomes Python objects once the lock is held again.
#include "py_operations.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <pybind11/stl.h>

#include "clean_steps.h"
#include "commands.h"
#include "operation_catalogue.h"
#include "shape_diagonal.h"

namespace vexcld::python {

namespace {

using command::VexCldIdKind;
using command::VexCldOperation;

// The names of the fields of a query's records; none: a field the records fill with 0.
struct RecordFields {
  const char* operation;
  // The names follow the order of the ints in a record. Entries not given are null by aggregate
  // initialization and are dropped like the explicit ones, so a record of two fields needs no
  // padding.
  std::array<const char*, 4> names;
};
constexpr RecordFields kRecordFields[] = {
    {"GetConnectedZones", {nullptr, nullptr, "triangles", "first_triangle"}},
    {"GetOrientedZones", {"orientation", "component", "triangles", "first_triangle"}},
    {"GetNonOrientableTriangles", {nullptr, "first", "second"}},
    {"GetConfusedPoints", {"duplicate", "kept"}},
};

// Null means the records have no named fields, and ToPython then returns the plain table.
const RecordFields* FieldsOf(const VexCldOperation& operation) {
  for (const RecordFields& fields : kRecordFields) {
    // Compares the text; comparing the two char pointers would only tell whether they are the same
    // literal.
    if (std::string_view(fields.operation) == operation.name) return &fields;
  }
  return nullptr;
}

const char* LimitName(command::VexCldLimit limit) {
  switch (limit) {
    case command::VexCldLimit::kAngle: return "angle";
    case command::VexCldLimit::kLength: return "length";
    // Falls to the null below, which Operations lists as None.
    case command::VexCldLimit::kNone: break;
  }
  return nullptr;
}

void CheckAngle(double angleDeg) {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // 0 and 90 themselves pass.
  if (!(angleDeg >= 0.0 && angleDeg <= 90.0)) {
    throw std::invalid_argument("angle: degrees from 0 to 90 are expected, not " +
                                std::to_string(angleDeg));
  }
}

void CheckLength(const std::optional<double>& length, const char* what = "long_edge") {
  // An absent length passes, so a caller that cannot do without one must test for it, as RunQuery
  // does. NaN fails the first comparison and infinity the second test.
  if (length && !(*length > 0.0 && std::isfinite(*length))) {
    throw std::invalid_argument(std::string(what) + ": a positive finite length is expected, not " +
                                std::to_string(*length));
  }
}

// A query's answer as plain ints, ids made 0-based, ready for numpy.
struct Answer {
  // Kept beside the ints for what they do not carry: the count that goes with layers and the
  // single length of a query without an array.
  command::VexCldQueryAnswer answer;
  std::vector<long long> ints;
  long long records = 0;   // rows of ints
  int width = 1;           // ints per row; 0 for the zones' variable-length records
};

// The ints a query handed back, in its layout, each id field made 0-based.
Answer Collect(const VexCldOperation& operation, const command::VexCldQueryAnswer& answer,
               const int* array) {
  // Copies everything out, since the array lives in a local of RunQuery's lambda and is gone when
  // that returns. No Python object is touched, which allows this to run without the interpreter
  // lock.
  Answer out;
  out.answer = answer;
  const command::VexCldRecordLayout& layout = operation.layout;
  out.width = layout.ints;  // also for an empty answer, which keeps its columns
  // A query that answers with a number, or one that handed back no array, ends with zero records.
  if (!layout.array || array == nullptr) return out;
  if (layout.ints == 0) {
    // Records 0, zone number, n, then n triangle ids: the ids of each zone in turn.
    long long at = 0;
    long long z = 0;
    // The ints 0, 1, 2, 5, 9, 0, 2, 1, 7 with a count of 2 hold two zones: at goes from 0 to 5 to
    // 9, and out.ints becomes 2, 4, 8, 1, 6. Each zone keeps its length in front, without the 1
    // taken off that the ids lose.
    for (; z < answer.count; ++z) {
      const int n = array[at + 2];
      if (n < 0) break;  // no record the cleaner writes
      out.ints.push_back(n);
      for (int i = 0; i < n; ++i) out.ints.push_back(array[at + 3 + i] - 1);
      at += 3 + n;
    }
    // z and not the answer's count, because the loop can stop early and ToPython walks exactly
    // this many zones.
    out.records = z;
    return out;
  }
  const long long ints = answer.ints >= 0 ? answer.ints : 0;
  // Integer division drops an incomplete record at the end: 10 ints at 4 per record give 2 records
  // and 8 ints.
  out.records = ints / layout.ints;
  out.ints.resize(static_cast<std::size_t>(out.records * layout.ints));
  for (std::size_t i = 0; i < out.ints.size(); ++i) {
    // Bit f of idFields marks field f as an id. With 4 ints per record and a mask of 8, only field
    // 3 loses 1: int 7 has 7 % 4 = 3 and is shifted, int 6 is a plain number and stays.
    const bool id = (layout.idFields >> (i % layout.ints)) & 1;
    out.ints[i] = array[i] - (id ? 1 : 0);
  }
  return out;
}

py::object ToPython(const VexCldOperation& operation, Answer&& collected) {
  const command::VexCldRecordLayout& layout = operation.layout;
  // From here on Python objects are made, so this must be called with the interpreter lock held. A
  // layout without an array means the answer is the one length.
  if (!layout.array) return py::float_(collected.answer.length);
  if (collected.width == 0) {
    py::list zones;
    std::size_t at = 0;
    for (long long z = 0; z < collected.records; ++z) {
      // Walks the length-prefixed ints Collect wrote. From 2, 4, 8, 1, 6 the first zone takes 4
      // and 8, at moves from 0 to 3, and the second takes 6.
      const auto n = static_cast<std::size_t>(collected.ints[at]);
      std::vector<long long> ids(collected.ints.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                 collected.ints.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
      zones.append(Owning(std::move(ids), {static_cast<py::ssize_t>(n)}));
      at += 1 + n;
    }
    return zones;
  }
  const auto rows = static_cast<py::ssize_t>(collected.records);
  if (collected.width == 1) {
    py::array ids = Owning(std::move(collected.ints), {rows});
    // The answer's count is not the number of ids here, so it is returned beside them.
    if (operation.value == command::VexCldReportValue::kLayers) {
      return py::make_tuple(collected.answer.count, ids);
    }
    return ids;
  }
  const RecordFields* fields = FieldsOf(operation);
  py::array table = Owning(std::move(collected.ints), {rows, collected.width});
  if (layout.ids == VexCldIdKind::kMeshOwn || fields == nullptr) return table;
  // Records as a structured array of their named fields.
  py::list kept;
  py::list names;
  for (int f = 0; f < collected.width; ++f) {
    // Leaves out the fields without a name. GetConnectedZones keeps columns 2 and 3 of its 4, each
    // as "i8", the 8-byte integer the table holds.
    if (fields->names[static_cast<std::size_t>(f)] == nullptr) continue;
    kept.append(f);
    names.append(py::make_tuple(fields->names[static_cast<std::size_t>(f)], "i8"));
  }
  py::module_ numpy = py::module_::import("numpy");
  // Picking columns by a list makes a new array whose memory order numpy does not promise, and a
  // view with a wider dtype needs each row's values side by side.
  py::object columns = numpy.attr("ascontiguousarray")(table[py::make_tuple(py::slice(0, rows, 1), kept)]);
  // The view joins the k columns of a row into one record of k * 8 bytes, giving shape (rows, 1);
  // the reshape drops the spare axis. With no rows the named fields are still there, because
  // Collect keeps the width of an empty answer.
  py::array records = columns.attr("view")(numpy.attr("dtype")(names)).attr("reshape")(rows);
  // The columns were copied out of the read-only table, so the flag has to be cleared again on the
  // result.
  return ReadOnly(records);
}

// The command's options of a clean that runs these steps.
tool::VexCldToolCleanOptions CleanOptions(const VexCldPyCleanSettings& settings) {
  // The ranges are tested here, before either caller takes the mesh, so a bad value raises without
  // waiting for other threads or counting as an edit. Settings left unset are not tested.
  CheckAngle(settings.angleDeg);
  if (settings.minZone && *settings.minZone < 1) {
    throw std::invalid_argument("min_zone: at least 1 is expected, not " +
                                std::to_string(*settings.minZone));
  }
  // Three edges bound the smallest hole a triangle can fill.
  if (settings.maxHoleEdges && *settings.maxHoleEdges < 3) {
    throw std::invalid_argument("max_hole_edges: at least 3 is expected, not " +
                                std::to_string(*settings.maxHoleEdges));
  }
  tool::VexCldToolCleanOptions options;
  options.steps = settings.steps;
  options.angleDeg = settings.angleDeg;
  options.minZone = settings.minZone;
  options.weldTolerance = settings.weldTolerance;
  options.maxHoleEdges = settings.maxHoleEdges;
  options.refineHoles = settings.refineHoles;
  options.watertight = settings.watertight;
  // Zero jobs would leave no thread to work, so it counts as one.
  options.jobs = std::max(1u, settings.jobs);
  options.quiet = true;
  return options;
}

// The diagonal a relative weld tolerance takes, of host as it stands; 0 when the options
// give none (the analysis is then not run).
double DiagonalFor(const tool::VexCldToolCleanOptions& options, VexCldIndexedMesh& host) {
  if (!options.weldTolerance || !tool::ParseWeldTolerance(*options.weldTolerance).ofDiagonal) {
    return 0.0;
  }
  // The analysis covers the whole mesh, which is why it is reached only for a tolerance given
  // relative to the diagonal. It must run before the steps, as they may change the mesh's extent.
  const VexCldOperation* analysis = command::FindShapeAnalysis();
  if (analysis == nullptr) return 0.0;
  VexCldMeshCleaner cleaner(&host);
  return tool::ShapeDiagonal(analysis->shape(cleaner, host, command::VexCldOperationArguments{}));
}

// The mesh's own part of a report: its file and format, none for arrays, and its timings.
tool::VexCldToolReport Origin(const VexCldPyMesh& mesh) {
  // Read without the mesh's lock: these members are set while the mesh is made and no edit changes
  // them.
  tool::VexCldToolReport report;
  report.file = mesh.GetFile().value_or("");
  report.format = mesh.GetFormat();
  report.timings = mesh.GetTimings();
  return report;
}

nlohmann::ordered_json ReportJson(const VexCldPyMesh& mesh, const tool::VexCldToolReport& report) {
  nlohmann::ordered_json json = tool::ReportToJson(report);
  // Decided by the absence of a file and not by the empty text Origin puts in its place, so a
  // report on arrays shows null for both fields.
  if (!mesh.GetFile()) {
    json["file"] = nullptr;
    json["format"] = nullptr;
  }
  return json;
}

}  // namespace

py::list Operations() {
  py::list list;
  for (const VexCldOperation& operation : command::Catalogue()) {
    // One entry of the catalogue can be both a query and a repair. It is then listed as a query
    // with its step filled in, so a repair is recognised by the step and not by the kind. Entries
    // that are neither are passed over.
    const bool query = operation.query != nullptr;
    const bool repair = operation.step != nullptr;
    if (!query && !repair) continue;
    py::dict entry;
    entry["name"] = operation.name;
    entry["kind"] = query ? "query" : "repair";
    entry["key"] = operation.key != nullptr ? py::object(py::str(operation.key)) : py::none();
    entry["meaning"] = operation.meaning != nullptr ? py::object(py::str(operation.meaning)) : py::none();
    const char* limit = LimitName(operation.limit);
    entry["limit"] = limit != nullptr ? py::object(py::str(limit)) : py::none();
    entry["step"] = repair ? py::object(py::str(operation.step)) : py::none();
    entry["step_meaning"] = operation.stepMeaning != nullptr
                                ? py::object(py::str(operation.stepMeaning))
                                : py::none();
    entry["answers"] = operation.answers != nullptr ? py::object(py::str(operation.answers))
                                                    : py::none();
    entry["default"] = operation.inDefault;
    list.append(entry);
  }
  return list;
}

py::object RunQuery(VexCldPyMesh& mesh, const std::string& name,
                    const VexCldPyQuerySettings& settings) {
  const VexCldOperation* operation = command::FindOperation(name);
  // A name that belongs only to a repair is refused in the same way as an unknown one.
  if (operation == nullptr || operation->query == nullptr) {
    throw std::invalid_argument("no query named " + name);
  }
  // Only the limit this query takes is checked; the other settings are passed on as they are.
  if (operation->limit == command::VexCldLimit::kAngle) CheckAngle(settings.angleDeg);
  if (operation->limit == command::VexCldLimit::kLength) {
    if (!settings.longEdge) throw std::invalid_argument("length: the query needs a length limit");
    CheckLength(settings.longEdge, "length");
  }
  command::VexCldOperationArguments arguments;
  // The caller counts from 0 and the host from 1, so seed 0 becomes 1.
  arguments.seed = settings.seed + 1;
  arguments.normalLimit = settings.normalLimit;
  arguments.angleDeg = settings.angleDeg;
  arguments.longEdge = settings.longEdge;
  // The query runs under the shared lock and its answer is turned into plain ints there. Reading
  // then gives back the mesh and takes the interpreter lock again, which ToPython below depends
  // on.
  Answer collected = mesh.Reading([&](VexCldIndexedMesh& host) {
    VexCldMeshCleaner cleaner(&host);
    tool::VexCldToolResultArray array;
    const command::VexCldQueryAnswer answer = operation->query(cleaner, array.ids, arguments);
    return Collect(*operation, answer, array.ids);
  });
  return ToPython(*operation, std::move(collected));
}

py::dict RunComponentAnalysis(VexCldPyMesh& mesh) {
  const VexCldOperation* analysis = command::FindShapeAnalysis();
  if (analysis == nullptr) throw std::invalid_argument("the catalogue has no component analysis");
  // The shape is returned by value, so the dict is filled after the mesh is released and with the
  // interpreter lock held.
  const command::VexCldShape shape = mesh.Reading([&](VexCldIndexedMesh& host) {
    VexCldMeshCleaner cleaner(&host);
    return analysis->shape(cleaner, host, command::VexCldOperationArguments{});
  });
  py::dict result;
  result["watertight"] = shape.watertight;
  result["winding_consistent"] = shape.windingConsistent;
  result["components"] = shape.components;
  result["orientable_components"] = shape.orientableComponents;
  result["non_orientable_components"] = shape.nonOrientableComponents;
  result["closed_components"] = shape.closedComponents;
  result["boundary_loops"] = shape.boundaryLoops;
  result["euler_number"] = shape.eulerNumber;
  if (shape.hasBounds) {
    py::dict bounds;
    bounds["min"] = py::cast(std::vector<double>(shape.low.begin(), shape.low.end()));
    bounds["max"] = py::cast(std::vector<double>(shape.high.begin(), shape.high.end()));
    result["bounds"] = bounds;
  } else {
    result["bounds"] = py::none();
  }
  // A surface that is not closed encloses no definite volume, so the number is withheld.
  result["volume"] = shape.watertight ? py::object(py::float_(shape.volume)) : py::none();
  return result;
}

namespace {

// True when every vertex and triangle of host is the one of its id in the mesh as built.
bool HoldsRowsAsBuilt(VexCldIndexedMesh& host) {
  // Compares each id with the id the host gives as its origin. A copy numbered 11 that reports
  // input vertex 4 makes the answer false, and one such element is enough.
  for (int v = 1; v <= host.GetVertexCount(); ++v) {
    if (host.GetInputVertex(v) != v) return false;
  }
  for (int t = 1; t <= host.GetTriangleCount(); ++t) {
    if (host.GetInputTriangle(t) != t) return false;
  }
  return true;
}

// The map names rows as they stand before the edit: elements an earlier repair made (a
// split's copy, a filled hole) get rows of their own by a rebuild first.
void StartProvenance(VexCldPyMesh& mesh, std::unique_ptr<VexCldIndexedMesh>& host,
                     const tool::VexCldToolProvenance* provenance) {
  // host refers to the mesh's own pointer, so after ReplaceHost it leads to the new mesh, in which
  // each element is its own origin. A plain reference to the old mesh taken before this call would
  // dangle. Without a map the rebuild is not needed and is skipped.
  if (provenance != nullptr && !HoldsRowsAsBuilt(*host)) mesh.ReplaceHost(CompactedKeepingVertices(*host));
}

}  // namespace

py::object RunRepair(VexCldPyMesh& mesh, const std::string& step, VexCldPyCleanSettings settings,
                     tool::VexCldToolProvenance* provenance) {
  // The settings are a copy, so the step can be put in without changing the caller's. An unknown
  // step is met in SelectCleanSteps, before the mesh is locked.
  settings.steps = step;
  const tool::VexCldToolCleanOptions options = CleanOptions(settings);
  const std::vector<const VexCldOperation*> steps = tool::SelectCleanSteps(options);
  const std::string entry = mesh.Editing([&](std::unique_ptr<VexCldIndexedMesh>& host) {
    // Has to come before the steps run: afterwards the rows the map is to name would be gone.
    StartProvenance(mesh, host, provenance);
    const command::VexCldOperationArguments arguments =
        tool::CleanArguments(options, steps, DiagonalFor(options, *host));
    tool::VexCldToolProgress progress(false);
    // The first outcome belongs to the step asked for. It leaves the edit as text, because no
    // Python object may be made while the interpreter lock is released.
    std::string json = tool::StepsToJson(tool::RunCleanSteps(*host, steps, arguments, progress))[0].dump();
    // Rows after the edit: every vertex, the live triangles in order.
    if (provenance != nullptr) *provenance = tool::GetProvenance(*host, CompactedKeepingVertices(*host));
    return json;
  });
  // The lock is held again here, and Python's own parser turns the text into a dict.
  return py::module_::import("json").attr("loads")(entry);
}

std::string CheckJson(VexCldPyMesh& mesh, double angleDeg, std::optional<double> longEdge,
                      unsigned int jobs) {
  CheckAngle(angleDeg);
  CheckLength(longEdge);
  tool::VexCldToolCheckSettings settings;
  settings.angleDeg = angleDeg;
  settings.longEdge = longEdge;
  settings.jobs = std::max(1u, jobs);
  // Starts with the load and build times, to which the diagnostics add their results.
  tool::VexCldToolReport report = Origin(mesh);
  return mesh.Reading([&](VexCldIndexedMesh& host) {
    tool::VexCldToolProgress progress(false);
    tool::RunDiagnostics(host, settings, command::Catalogue(), progress, report);
    // Made under the shared lock as a C++ string, which needs no interpreter.
    return ReportJson(mesh, report).dump(2);
  });
}

std::string CleanJson(VexCldPyMesh& mesh, const VexCldPyCleanSettings& cleanSettings,
                      tool::VexCldToolProvenance* provenance) {
  const tool::VexCldToolCleanOptions options = CleanOptions(cleanSettings);
  const std::vector<const VexCldOperation*> selected = tool::SelectCleanSteps(options);
  tool::VexCldToolCheckSettings settings;
  settings.jobs = options.jobs;
  tool::VexCldToolReport before = Origin(mesh);
  tool::VexCldToolReport after = Origin(mesh);
  // The load times belong to the mesh before the clean; the second report starts with the time of
  // its own rebuild.
  after.timings.clear();
  return mesh.Editing([&](std::unique_ptr<VexCldIndexedMesh>& host) {
    StartProvenance(mesh, host, provenance);
    // Tested under the exclusive lock, so that no other edit can remove the last triangle between
    // the test and the steps.
    if (host->GetLiveTriangleCount() == 0) {
      throw tool::VexCldToolError(tool::kExitInput, "the mesh holds no triangles, only points: "
                                                    "there is no surface to clean");
    }
    tool::VexCldToolProgress progress(false);
    // Must precede the steps, being the picture they are compared with. Its shape also yields the
    // diagonal for a relative tolerance, so the analysis is not run again for it.
    tool::RunDiagnostics(*host, settings, command::Catalogue(), progress, before);
    const command::VexCldOperationArguments arguments = tool::CleanArguments(
        options, selected, before.shape ? tool::ShapeDiagonal(*before.shape) : 0.0);
    const std::vector<tool::VexCldToolStepOutcome> outcomes =
        tool::RunCleanSteps(*host, selected, arguments, progress);
    // The result as the command writes it: no removed triangle, no unused vertex.
    const auto start = std::chrono::steady_clock::now();
    VexCldIndexedMesh::Compacted compacted = host->GetCompacted();
    // Needs the old host and the compaction together, so it comes before the one is replaced and
    // the other moved away.
    if (provenance != nullptr) *provenance = tool::GetProvenance(*host, compacted);
    mesh.ReplaceHost(std::move(compacted));
    after.timings.emplace_back("build", tool::ElapsedMs(start));
    // host is a reference to the mesh's pointer and now leads to the rebuilt mesh, so the second
    // report describes the result and not the mesh the steps ran on.
    tool::RunDiagnostics(*host, settings, command::Catalogue(), progress, after);
    nlohmann::ordered_json json;
    json["before"] = ReportJson(mesh, before);
    json["after"] = ReportJson(mesh, after);
    json["steps"] = tool::StepsToJson(outcomes);
    json["worse"] = tool::WorseClasses(before, after);
    // The key is present only when the option was given, so a reader of the report must allow for
    // its absence.
    if (options.watertight) json["watertight"] = tool::WatertightToJson(after, outcomes);
    return json.dump(2);
  });
}

int RunCheckCommand(const std::string& path, bool json, double angleDeg,
                    std::optional<double> longEdge, unsigned int jobs, bool failOnDefects,
                    const std::string& failOnClasses, bool quiet) {
  // These two checks stand outside the try block, so a bad limit raises a Python exception, while
  // a failure of the check itself comes back as an exit code.
  CheckAngle(angleDeg);
  CheckLength(longEdge);
  tool::VexCldToolCheckOptions options;
  options.input = path;
  options.json = json;
  options.settings.angleDeg = angleDeg;
  options.settings.longEdge = longEdge;
  options.settings.jobs = std::max(1u, jobs);
  options.failOnDefects = failOnDefects;
  options.failOnClasses = failOnClasses;
  options.quiet = quiet;
  // Stays in force to the end of the function, which is why the message below goes to the C stream
  // and not through Python's sys.stderr.
  py::gil_scoped_release release;
  try {
    return tool::RunCheck(options);
  } catch (...) {
    std::string message;
    // Picks the exit code and fills in the message in one call, so no exception from the run
    // reaches Python.
    const int code = tool::ExitCodeOfFailure(std::current_exception(), message);
    std::fprintf(stderr, "vexcld: %s\n", message.c_str());
    return code;
  }
}

}  // namespace vexcld::python
