// Time per point of the weld within a distance on the corner soup of a torus (three corners
// per triangle, six copies of each vertex), each corner moved by up to a quarter of eps on
// every axis, the way a soup written in single precision arrives; the exact weld of the
// unmoved soup alongside. 1 and 5 million points, on 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "VexCldCommon/point_weld.h"
#include "VexCldCommon/tolerance_weld.h"
#include "generated_meshes.h"

namespace {

constexpr double kEps = 1e-5;

// The soup of a torus of about points / 3 triangles, jittered or not; built once per size.
const std::vector<double>& Soup(std::size_t points, bool jittered) {
  static std::map<std::pair<std::size_t, bool>, std::vector<double>> soups;
  std::vector<double>& soup = soups[{points, jittered}];
  if (soup.empty()) {
    soup = vexcld::testing::MakeSoup(vexcld::testing::MakeTorus(static_cast<int>(points / 3)))
               .coordinates;
    if (jittered) {
      std::mt19937_64 random(1);
      std::uniform_real_distribution<double> jitter(-kEps / 4, kEps / 4);
      for (double& c : soup) c += jitter(random);
    }
  }
  return soup;
}

void PerPoint(benchmark::State& state, std::size_t points) {
  state.counters["per_point"] =
      benchmark::Counter(static_cast<double>(points),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: millions of points, threads.
template <typename Weld>
void Run(benchmark::State& state, bool jittered, Weld weld) {
  const std::vector<double>& soup = Soup(static_cast<std::size_t>(state.range(0)) * 1000000, jittered);
  const std::size_t count = soup.size() / 3;
  const auto threads = static_cast<unsigned int>(state.range(1));
  for (auto _ : state) {
    std::unique_ptr<std::uint32_t[]> first = weld(soup.data(), count, threads);
    benchmark::DoNotOptimize(first.get());
  }
  PerPoint(state, count);
}

void BM_WeldPointsWithin(benchmark::State& state) {
  Run(state, true, [](const double* xyz, std::size_t count, unsigned int threads) {
    return vexcld::common::WeldPointsWithin(xyz, count, kEps, threads);
  });
}

// The same soup unmoved: every copy finds a representative equal to it.
void BM_WeldPointsWithinExactCopies(benchmark::State& state) {
  Run(state, false, [](const double* xyz, std::size_t count, unsigned int threads) {
    return vexcld::common::WeldPointsWithin(xyz, count, kEps, threads);
  });
}

void BM_WeldPoints(benchmark::State& state) {
  Run(state, false, [](const double* xyz, std::size_t count, unsigned int threads) {
    return vexcld::common::WeldPoints(xyz, count, threads);
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"Mpoints", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
  for (const int millions : {1, 5}) {
    for (const int threads : {1, 8}) b->Args({millions, threads});
  }
}

}  // namespace

BENCHMARK(BM_WeldPointsWithin)->Apply(Sizes);
BENCHMARK(BM_WeldPointsWithinExactCopies)->Apply(Sizes);
BENCHMARK(BM_WeldPoints)->Apply(Sizes);
