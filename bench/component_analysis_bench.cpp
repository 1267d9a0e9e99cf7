// Time and peak working memory per triangle of the component analysis on the mesh file named
// by VEXCLD_BENCH_MESH (the generated defect torus), its host mesh built once. The argument
// is the number of threads the repairs use. Peak memory: the growth of the resident set's
// high-water mark over the resident set before the call (the kernel's mark is reset first), in
// bytes per triangle; the result's per-triangle component array counts in it. Blocks of 1 MiB
// or more are mapped for themselves and given back when freed, so that the resident set
// follows the working arrays on every run (as in a process that analyses one mesh).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/repair_library.h"
#include "mesh_file_fixture.h"

namespace {

// The kernel's figure in kB for one line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKilobytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':') {
      return std::stol(line.substr(length + 1));
    }
  }
  return -1;
}

const bool kMappedBlocks = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0 && mallopt(M_TRIM_THRESHOLD, 1 << 20) != 0;

bool ResetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (f == nullptr) return false;
  const bool written = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && written;
}

void BM_ComponentAnalysis(benchmark::State& state) {
  if (vexcld::bench::MeshPath() == nullptr) {
    state.SkipWithError("VEXCLD_BENCH_MESH names no mesh file");
    return;
  }
  VexCldIndexedMesh& mesh = vexcld::bench::Shared();
  vexcld::repair::SetRepairThreads(static_cast<unsigned>(state.range(0)));
  if (!kMappedBlocks) state.SkipWithError("the allocator's thresholds could not be set");
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool reset = ResetPeak();
    const long before = StatusKilobytes("VmRSS");
    state.ResumeTiming();
    {
      const vexcld::repair::VexCldMeshAnalysis analysis = vexcld::repair::GetComponentAnalysis(mesh);
      benchmark::DoNotOptimize(analysis);
      state.PauseTiming();
    }
    const long grown = StatusKilobytes("VmHWM") - before;
    if (reset && grown > peak) peak = grown;
    state.ResumeTiming();
  }
  vexcld::repair::SetRepairThreads(0);
  vexcld::bench::PerTriangle(state);
  state.counters["peak_bytes_per_triangle"] =
      1024.0 * static_cast<double>(peak) / static_cast<double>(mesh.GetTriangleCount());
}
BENCHMARK(BM_ComponentAnalysis)->Arg(1)->Arg(6)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
