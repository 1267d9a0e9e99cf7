// Time per triangle of the component analysis and of the orientation by flips on a closed
// torus of 2 million triangles whose windings were shuffled (every third triangle turned).
// Wall time: the repairs read a large VexCldIndexedMesh on several threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include <VexCldIndexedMesh.h>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/orientation.h"
#include "generated_meshes.h"

namespace {

constexpr int kTriangles = 2000000;

std::unique_ptr<VexCldIndexedMesh> ShuffledTorus() {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(kTriangles);
  for (std::size_t t = 0; t < torus.corners.size() / 3; t += 3) {
    std::swap(torus.corners[3 * t + 1], torus.corners[3 * t + 2]);
  }
  return std::make_unique<VexCldIndexedMesh>(std::move(torus.coordinates), std::move(torus.corners));
}

void PerTriangle(benchmark::State& state) {
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(kTriangles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ComponentAnalysis(benchmark::State& state) {
  static const std::unique_ptr<VexCldIndexedMesh> mesh = ShuffledTorus();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexcld::repair::GetComponentAnalysis(*mesh));
  }
  PerTriangle(state);
}
BENCHMARK(BM_ComponentAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run orients a fresh copy: the copy is made with the clock stopped.
void BM_FixOrientation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VexCldIndexedMesh> mesh = ShuffledTorus();
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexcld::repair::FixOrientation(*mesh));
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  PerTriangle(state);
}
BENCHMARK(BM_FixOrientation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
