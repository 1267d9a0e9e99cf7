// Time per triangle of the safe degenerate removal: on a closed torus of 2 million triangles
// (no degenerate triangle: the search alone), and on a torus of 200 000 triangles with a
// needle pair or a cap on every 20th quad, removed at 5 degrees.
// Wall time: the repairs read a large VexCldIndexedMesh on several threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include <VexCldIndexedMesh.h>

#include "VexCldRepair/degenerate_removal.h"
#include "generated_meshes.h"

namespace {

void PerTriangle(benchmark::State& state, int triangles) {
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(triangles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FixDegenerateTrianglesClosed(benchmark::State& state) {
  static const std::unique_ptr<VexCldIndexedMesh> mesh = [] {
    vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(2000000);
    return std::make_unique<VexCldIndexedMesh>(std::move(torus.coordinates), std::move(torus.corners));
  }();
  for (auto _ : state) benchmark::DoNotOptimize(vexcld::repair::FixDegenerateTriangles(*mesh, 5.0).leftCount);
  PerTriangle(state, mesh->GetTriangleCount());
}

// On a fresh copy of the torus with needles and caps each time (the copy is not timed).
void BM_FixDegenerateTrianglesInjected(benchmark::State& state) {
  static const vexcld::testing::GeneratedMesh source = [] {
    vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);
    vexcld::testing::InjectNeedlesAndCaps(torus, 20);
    return torus;
  }();
  for (auto _ : state) {
    state.PauseTiming();
    VexCldIndexedMesh mesh(source.coordinates, source.corners);
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexcld::repair::FixDegenerateTriangles(mesh, 5.0).leftCount);
  }
  PerTriangle(state, source.TriangleCount());
}

}  // namespace

BENCHMARK(BM_FixDegenerateTrianglesClosed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FixDegenerateTrianglesInjected)->Unit(benchmark::kMillisecond)->UseRealTime();
