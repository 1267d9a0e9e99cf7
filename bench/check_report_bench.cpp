// The C++ call behind the Python package's mesh.check(): every diagnostic of the catalogue
// over one mesh and the report as JSON text, on a mesh built once. The Python benchmark
// (python_check_bench.py) times the same call through the binding on the same file; the
// difference is the binding's overhead.
//
//   VEXCLD_BENCH_MESH=torus.ply build/dev/bench/check_report_bench --benchmark_format=json
//
// Benchmarks: CheckReport/T for T threads of the diagnostics (1, 2, 4, 8 and the cores), with
// the host's bytes a triangle and, on Linux, the peak scratch of the run above them (the
// resident high-water mark over the resident size at its start, bytes a triangle: the peak of
// `check` is the two summed, its target 100); BuildHost (the host mesh from 0-based arrays,
// what construction from numpy costs besides reading them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshIO.h"
#include "VexCldRepair/repair_library.h"
#include "diagnostics.h"
#include "mesh_file_fixture.h"

namespace {

using vexcld::bench::File;
using vexcld::bench::MeshPath;
using vexcld::bench::PerTriangle;
using vexcld::bench::Shared;

// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); -1 where there is none.
long long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(field.size()));
  }
  return -1;
}

// Sets the resident high-water mark back to the resident size; false where it cannot be.
bool ResetHighWaterMark() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

void CheckReport(benchmark::State& state) {
  VexCldIndexedMesh& mesh = Shared();
  vexcld::tool::VexCldToolCheckSettings settings;
  settings.jobs = static_cast<unsigned int>(state.range(0));
  vexcld::repair::SetRepairThreads(settings.jobs);  // as the command sets them from --jobs
  const double triangles = static_cast<double>(mesh.GetTriangleCount());
  const bool highWater = ResetHighWaterMark();
  const long long startKb = StatusKb("VmRSS:");
  for (auto _ : state) {
    vexcld::tool::VexCldToolProgress progress(false);
    vexcld::tool::VexCldToolReport report;
    vexcld::tool::RunDiagnostics(mesh, settings, vexcld::command::Catalogue(), progress, report);
    std::string text = vexcld::tool::ReportToJson(report).dump(2);
    benchmark::DoNotOptimize(text.data());
  }
  PerTriangle(state);
  state.counters["host_bytes_per_triangle"] =
      static_cast<double>(mesh.GetMemoryBytes()) / triangles;
  if (highWater && startKb >= 0) {
    state.counters["scratch_bytes_per_triangle"] =
        static_cast<double>(StatusKb("VmHWM:") - startKb) * 1024.0 / triangles;
  }
}

void BuildHost(benchmark::State& state) {
  const vexcld::io::MeshData& data = File();
  for (auto _ : state) {
    VexCldIndexedMesh mesh(data.coordinates, data.corners);
    benchmark::DoNotOptimize(&mesh);
  }
  PerTriangle(state);
}

}  // namespace

int main(int argc, char** argv) {
  if (MeshPath() == nullptr) {
    std::fprintf(stderr, "check_report_bench: set VEXCLD_BENCH_MESH to a mesh file\n");
    return 2;
  }
  vexcld::tool::SetUpAllocator();  // as the command sets it up
  const long cores = std::max(1u, std::thread::hardware_concurrency());
  std::vector<long> threads;
  for (long t = 1; t < cores && t <= 8; t *= 2) threads.push_back(t);
  threads.push_back(cores);
  auto* check = benchmark::RegisterBenchmark("CheckReport", CheckReport);
  for (const long t : threads) check->Arg(t);
  check->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BuildHost", BuildHost)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
