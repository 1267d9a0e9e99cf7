// Runs the read-only queries of the catalogue over one mesh, on a pool of threads. Each
// result array is released as soon as it has been counted, so that no copy of a result
// outlives its count.
#include "diagnostics.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include <VexCldCommon/threads.h>
#include <VexCldMeshCleaner>

#include "mesh_input.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Whether glibc's allocator serves malloc: a sanitizer replaces it, and glibc's own
// trimming must then not be called.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXCLD_TOOL_GLIBC_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define VEXCLD_TOOL_GLIBC_MALLOC 0
#endif
#endif
#if !defined(VEXCLD_TOOL_GLIBC_MALLOC) && defined(__GLIBC__)
#define VEXCLD_TOOL_GLIBC_MALLOC 1
#elif !defined(VEXCLD_TOOL_GLIBC_MALLOC)
#define VEXCLD_TOOL_GLIBC_MALLOC 0
#endif

namespace vexcld::tool {

namespace {

using command::VexCldOperation;

// A query to run: its report row, the scratch it needs beside its result list (the
// catalogue's figure, in bytes) and what it costs on one thread (nanoseconds a triangle).
struct Scheduled {
  std::size_t row;
  std::uint64_t scratchBytes;
  double cost;
};

// The row of the task that runs the shape analysis, which has no row of its own.
constexpr std::size_t kShapeTask = static_cast<std::size_t>(-1);
// Its name in the timings and the progress.
constexpr const char* kShapeTiming = "shape";

// The peak memory that threads may raise a check to, all inclusive (mesh, host, scratch),
// in bytes a triangle; a mesh whose costliest query alone goes beyond it runs within that
// query's peak instead, so that more threads never need more memory than one.
constexpr std::uint64_t kPeakBytesPerTriangle = 100;

// What each query costs on one thread, in nanoseconds a triangle, as measured on a
// 1M-triangle torus with defects: the queries start longest first, so that the longest
// runs from the start and the wall approaches it rather than its sum with a late start.
// A query missing here costs kDefaultCost.
constexpr std::pair<std::string_view, double> kCosts[] = {
    {kShapeTiming, 255.0},         {"non_manifold_vertices", 46.0},
    {"small_angle_triangles", 35.0}, {"oriented_zones", 28.0},
    {"confused_points", 25.0},     {"connected_zones", 20.0},
    {"free_vertices", 18.0},       {"free_edges", 18.0},
    {"non_manifold_edges", 18.0},  {"duplicated_triangles", 14.0},
    {"multi_layer", 14.0},         {"non_orientable_pairs", 10.0},
    {"max_edge_length", 10.0},     {"long_edge_triangles", 10.0},
    {"corrupted_triangles", 3.0},  {"non_referenced_vertices", 1.0},
};
constexpr double kDefaultCost = 20.0;

double CostOf(std::string_view key) {
  for (const auto& [name, cost] : kCosts) {
    if (name == key) return cost;
  }
  return kDefaultCost;
}

// Hands the queries to the threads, longest first, admitting one only while the scratch of
// those running stays within room; a query that does not fit lets a later one that does
// start first. room is at least the scratch of the costliest query, so the first query
// left always fits once nothing runs, and a thread waits only while another runs a query:
// a thread that never started cannot hold the others up.
class MemoryBoundedQueue {
 public:
  MemoryBoundedQueue(std::vector<Scheduled> tasks, std::uint64_t room)
      : _tasks(std::move(tasks)), _room(room) {
    _started.assign(_tasks.size(), false);
    for (const Scheduled& task : _tasks) _room = std::max(_room, task.scratchBytes);
  }

  // The next query to run, waiting until one fits; false when every query has started.
  bool Take(Scheduled& task) {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
      bool left = false;
      for (std::size_t i = 0; i < _tasks.size(); ++i) {
        if (_started[i]) continue;
        left = true;
        if (_running + _tasks[i].scratchBytes <= _room) {
          _started[i] = true;
          _running += _tasks[i].scratchBytes;
          task = _tasks[i];
          return true;
        }
      }
      if (!left) return false;
      _done.wait(lock);
    }
  }

  void Finish(const Scheduled& task) {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _running -= task.scratchBytes;
    }
    _done.notify_all();
  }

 private:
  std::vector<Scheduled> _tasks;
  std::vector<bool> _started;
  std::uint64_t _room;
  std::uint64_t _running = 0;
  std::mutex _mutex;
  std::condition_variable _done;
};

// Blocks below the threshold that SetUpAllocator fixes come from the threads' arenas,
// which keep them resident after they are freed; trimming the arenas when a query ends
// gives their free pages back, so that they do not add to the next queries' scratch.
void ReturnFreedScratch() {
#if VEXCLD_TOOL_GLIBC_MALLOC
  malloc_trim(0);
#endif
}

// Runs one query, and its refinement on the array; the array is released on every path.
command::VexCldQueryAnswer Measure(VexCldMeshCleaner& cleaner, VexCldIndexedMesh& mesh,
                                   const VexCldOperation& operation,
                                   const command::VexCldOperationArguments& arguments) {
  VexCldToolResultArray array;
  command::VexCldQueryAnswer answer = operation.query(cleaner, array.ids, arguments);
  if (operation.refine != nullptr) operation.refine(mesh, array.ids, answer);
  return answer;
}

}  // namespace

void SetUpAllocator() {
#if VEXCLD_TOOL_GLIBC_MALLOC
  // Setting the threshold also stops glibc from raising it to the size of each large block
  // freed, after which arrays of up to 32 MB would come from the arenas and stay resident
  // when freed: the freed file arrays and the scratch of ended queries would then add to
  // the peak (a third more of the costliest query's scratch at 1M triangles), and more so
  // on more threads, each with an arena of its own.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
#endif
}

const VexCldToolFinding* VexCldToolReport::Find(std::string_view key) const {
  for (const VexCldToolFinding& finding : findings) {
    if (key == finding.operation->key) return &finding;
  }
  return nullptr;
}

command::VexCldOperationArguments QueryArguments(const VexCldToolCheckSettings& settings) {
  command::VexCldOperationArguments arguments;
  arguments.angleDeg = settings.angleDeg;
  arguments.longEdge = settings.longEdge;
  arguments.activeOnly = settings.activeOnly ? 1 : 0;
  return arguments;
}

double ElapsedMs(std::chrono::steady_clock::time_point start) {
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
          .count();
  return static_cast<double>(static_cast<long long>(ms * 1000.0 + 0.5)) / 1000.0;
}

std::unique_ptr<VexCldIndexedMesh> LoadMesh(const std::string& path, unsigned int jobs,
                                            VexCldToolProgress& progress,
                                            VexCldToolReport& report, io::MeshData* file) {
  progress.StartPhase(2);
  auto start = std::chrono::steady_clock::now();
  io::MeshData data;
  {
    VexCldToolProgressStep step(progress, "load");
    data = ReadInput(path, jobs);
  }
  report.format = io::FormatName(data.format);
  report.timings.emplace_back("load", ElapsedMs(start));
  start = std::chrono::steady_clock::now();
  VexCldToolProgressStep step(progress, "build");
  std::unique_ptr<VexCldIndexedMesh> mesh = BuildMesh(path, data);
  report.timings.emplace_back("build", ElapsedMs(start));
  if (file != nullptr) *file = std::move(data);
  return mesh;
}

void RunDiagnostics(VexCldIndexedMesh& mesh, const VexCldToolCheckSettings& settings,
                    command::VexCldCatalogue catalogue, VexCldToolProgress& progress,
                    VexCldToolReport& report) {
  report.vertices = mesh.GetVertexCount();
  report.triangles = mesh.GetLiveTriangleCount();
  report.arguments = QueryArguments(settings);
  report.findings.clear();
  report.shape.reset();
  // The shape rows need the analysis; a catalogue without it shows none of them.
  const VexCldOperation* analysis = command::FindShapeAnalysis(catalogue);
  for (const VexCldOperation& operation : catalogue) {
    const bool figure = operation.figure != nullptr && analysis != nullptr;
    const bool apart = operation.apartOf != nullptr &&
                       command::FindByKey(operation.apartOf, catalogue) != nullptr;
    if (operation.key == nullptr || (operation.query == nullptr && !figure && !apart)) continue;
    if (!command::RunsWith(operation, report.arguments)) continue;
    report.findings.push_back({&operation, {}, 0.0});
  }

  // The scratch figures are per triangle slot, removed ones included, as the queries size
  // their arrays.
  const auto slots = static_cast<std::uint64_t>(std::max(mesh.GetTriangleCount(), 0));
  std::vector<Scheduled> schedule;
  auto add = [&](std::size_t row, const VexCldOperation& operation, std::string_view key) {
    const auto scratch = static_cast<std::uint64_t>(std::max(operation.scratchBytesPerTriangle, 0));
    schedule.push_back({row, scratch * slots, CostOf(key)});
  };
  for (std::size_t row = 0; row < report.findings.size(); ++row) {
    const VexCldOperation& operation = *report.findings[row].operation;
    if (operation.query != nullptr) add(row, operation, operation.key);  // else a shape figure
  }
  if (analysis != nullptr) add(kShapeTask, *analysis, kShapeTiming);
  std::stable_sort(schedule.begin(), schedule.end(),
                   [](const Scheduled& a, const Scheduled& b) { return a.cost > b.cost; });
  // The room for scratch: what the peak target leaves beside the mesh (result lists are
  // released as soon as they are counted and, of a mesh worth checking, are small).
  const std::uint64_t held = mesh.GetMemoryBytes();
  const std::uint64_t target = kPeakBytesPerTriangle * slots;
  const std::uint64_t room = target > held ? target - held : 0;
  const std::size_t taskCount = schedule.size();
  MemoryBoundedQueue queue(std::move(schedule), room);
  // One error slot per row, and the last for the shape.
  std::vector<std::exception_ptr> errors(report.findings.size() + 1);
  command::VexCldShape shape;
  double shapeMs = 0.0;
  // A row that settles watertightness spares the shape its own query, when both take every
  // valid triangle.
  VexCldToolFinding* settles = nullptr;
  for (VexCldToolFinding& finding : report.findings) {
    if (finding.operation->settlesWatertight && finding.operation->query != nullptr &&
        report.arguments.activeOnly == 0) {
      settles = &finding;
    }
  }
  command::VexCldOperationArguments shapeArguments = report.arguments;
  shapeArguments.shapeAsksVertices = settles == nullptr;
  auto work = [&](std::size_t) {
    VexCldMeshCleaner cleaner(&mesh);
    Scheduled task{};
    while (queue.Take(task)) {
      const auto start = std::chrono::steady_clock::now();
      if (task.row == kShapeTask) {
        try {
          VexCldToolProgressStep step(progress, kShapeTiming);
          shape = analysis->shape(cleaner, mesh, shapeArguments);
        } catch (...) {
          errors.back() = std::current_exception();
        }
        shapeMs = ElapsedMs(start);
      } else {
        VexCldToolFinding& finding = report.findings[task.row];
        try {
          VexCldToolProgressStep step(progress, finding.operation->key);
          finding.answer = Measure(cleaner, mesh, *finding.operation, report.arguments);
        } catch (...) {
          errors[task.row] = std::current_exception();
        }
        finding.ms = ElapsedMs(start);
      }
      ReturnFreedScratch();
      queue.Finish(task);
    }
  };
  progress.StartPhase(static_cast<int>(taskCount));
  const std::size_t threads =
      std::max<std::size_t>(1, std::min<std::size_t>(settings.jobs, taskCount));
  common::RunOnThreads(threads, work);

  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  if (settles != nullptr) shape.watertight = shape.watertight && settles->answer.count == 0;
  for (VexCldToolFinding& finding : report.findings) {
    if (finding.operation->query != nullptr) {
      report.timings.emplace_back(finding.operation->key, finding.ms);
    } else if (finding.operation->figure != nullptr) {
      finding.answer.count = finding.operation->figure(shape);
    }
  }
  for (VexCldToolFinding& finding : report.findings) {
    if (finding.operation->apartOf == nullptr) continue;
    const VexCldToolFinding* whole = report.Find(finding.operation->apartOf);
    finding.answer.count = whole != nullptr ? whole->answer.apart : 0;
  }
  if (analysis != nullptr) {
    report.shape = shape;
    report.timings.emplace_back(kShapeTiming, shapeMs);
  }
}

long long DefectCount(const VexCldToolFinding& finding) {
  return finding.operation->defect ? finding.answer.count - finding.answer.apart : 0;
}

bool HasDefects(const VexCldToolReport& report, const std::vector<std::string>& keys) {
  for (const VexCldToolFinding& finding : report.findings) {
    if (DefectCount(finding) == 0) continue;
    if (keys.empty() || std::find(keys.begin(), keys.end(), finding.operation->key) != keys.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace vexcld::tool
