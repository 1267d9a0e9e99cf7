// The C++ call behind the Python package's mesh.check(): every diagnostic of the catalogue
// over one mesh and the report as JSON text, on a mesh built once. The Python benchmark
// (python_check_bench.py) times the same call through the binding on the same file; the
// difference is the binding's overhead.
//
//   VEXCLD_BENCH_MESH=torus.ply build/dev/bench/check_report_bench --benchmark_format=json
//
// Benchmarks: CheckReport/1 and CheckReport/N (threads of the diagnostics), BuildHost (the
// host mesh from 0-based arrays, what construction from numpy costs besides reading them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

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

void CheckReport(benchmark::State& state) {
  VexCldIndexedMesh& mesh = Shared();
  vexcld::tool::VexCldToolCheckSettings settings;
  settings.jobs = static_cast<unsigned int>(state.range(0));
  vexcld::repair::SetRepairThreads(settings.jobs);  // as the command sets them from --jobs
  for (auto _ : state) {
    vexcld::tool::VexCldToolProgress progress(false);
    vexcld::tool::VexCldToolReport report;
    vexcld::tool::RunDiagnostics(mesh, settings, vexcld::command::Catalogue(), progress, report);
    std::string text = vexcld::tool::ReportToJson(report).dump(2);
    benchmark::DoNotOptimize(text.data());
  }
  PerTriangle(state);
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
  const long threads = std::max(1u, std::thread::hardware_concurrency());
  benchmark::RegisterBenchmark("CheckReport", CheckReport)
      ->Arg(1)->Arg(threads)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BuildHost", BuildHost)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
