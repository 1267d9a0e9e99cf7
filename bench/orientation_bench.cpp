// Time per triangle of the component analysis and of the orientation by flips on a closed
// torus of 2 million triangles whose windings were shuffled (every third triangle turned).
// The orientation also with 100 small closed components in the torus's box (the nesting test).
// Wall time: the repairs read a large VexCldIndexedMesh on several threads.
#include <benchmark/benchmark.h>

#include <cmath>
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
template <typename Make>
void TimeOrientation(benchmark::State& state, Make make) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VexCldIndexedMesh> mesh = make();
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexcld::repair::FixOrientation(*mesh));
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  PerTriangle(state);
}

void BM_FixOrientation(benchmark::State& state) { TimeOrientation(state, ShuffledTorus); }
BENCHMARK(BM_FixOrientation)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The torus with 100 small cubes in its box, half inside its tube: the nesting test probes
// the torus 100 times, through its grid of ray crossings.
std::unique_ptr<VexCldIndexedMesh> TorusWithCubes() {
  vexcld::testing::GeneratedMesh m = vexcld::testing::MakeTorus(kTriangles);  // R 4, r 1
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  for (int k = 0; k < 100; ++k) {
    const double angle = 2.0 * 3.14159265358979323846 * (k + 0.37) / 100;
    const double radius = k % 2 == 0 ? 4.0 : 2.2;
    const int base = m.VertexCount();
    for (int v = 0; v < 8; ++v) {
      m.coordinates.insert(m.coordinates.end(), {radius * std::cos(angle) + ((v & 1) ? 0.05 : -0.05),
                                                 radius * std::sin(angle) + ((v & 2) ? 0.05 : -0.05),
                                                 (v & 4) ? 0.05 : -0.05});
    }
    for (const auto& f : faces) m.corners.insert(m.corners.end(), {base + f[0], base + f[1], base + f[2]});
  }
  return std::make_unique<VexCldIndexedMesh>(std::move(m.coordinates), std::move(m.corners));
}

void BM_FixOrientationNested(benchmark::State& state) { TimeOrientation(state, TorusWithCubes); }
BENCHMARK(BM_FixOrientationNested)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
