// Hole filling: one loop of n edges (the top of an open cylinder), triangulated whole
// (pieces as large as the loop) and with the default cut into pieces; a torus of a million
// triangles with many small holes; and the refinement of a large patch. Each run works on a
// fresh copy (the copy is not timed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include <VexCldIndexedMesh.h>

#include "VexCldRepair/hole_filling.h"
#include "generated_meshes.h"

namespace {

// An open cylinder of `sides` sides with a flat bottom (0-based arrays).
vexcld::testing::GeneratedMesh OpenCylinder(int sides) {
  vexcld::testing::GeneratedMesh mesh;
  const double pi = std::acos(-1.0);
  mesh.coordinates = {0.0, 0.0, 0.0};
  for (int s = 0; s < sides; ++s) {
    const double a = 2 * pi * s / sides;
    // A wavy rim, so that the patch is not flat and the angles decide.
    const double z = 1.0 + 0.1 * std::sin(5 * a);
    mesh.coordinates.insert(mesh.coordinates.end(), {std::cos(a), std::sin(a), 0.0, std::cos(a), std::sin(a), z});
  }
  for (int s = 0; s < sides; ++s) {
    const int b0 = 1 + 2 * s;
    const int b1 = 1 + 2 * ((s + 1) % sides);
    mesh.corners.insert(mesh.corners.end(), {0, b1, b0, b0, b1, b1 + 1, b0, b1 + 1, b0 + 1});
  }
  return mesh;
}

void FillCylinder(benchmark::State& state, int sides, int split) {
  const vexcld::testing::GeneratedMesh source = OpenCylinder(sides);
  for (auto _ : state) {
    state.PauseTiming();
    VexCldIndexedMesh mesh(source.coordinates, source.corners);
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexcld::repair::FixHoles(mesh, vexcld::repair::kHoleAllEdges, split).loopsFilled);
  }
  state.counters["edges"] = sides;
}

// The whole loop in one triangulation: the cost that sets kHoleSplitEdges.
void BM_FillLoopWhole(benchmark::State& state) {
  const int sides = static_cast<int>(state.range(0));
  FillCylinder(state, sides, sides);
}

// The same loops with the default cut into pieces.
void BM_FillLoopDefault(benchmark::State& state) {
  FillCylinder(state, static_cast<int>(state.range(0)), vexcld::repair::kHoleSplitEdges);
}

// A flat grid of (k + 4) x (k + 4) unit squares without the k x k in its middle: a hole of
// 4k edges and area k^2 (0-based arrays).
vexcld::testing::GeneratedMesh GridWithHole(int k) {
  vexcld::testing::GeneratedMesh mesh;
  const int n = k + 4;
  for (int y = 0; y <= n; ++y) {
    for (int x = 0; x <= n; ++x) mesh.coordinates.insert(mesh.coordinates.end(), {double(x), double(y), 0.0});
  }
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (x >= 2 && x < n - 2 && y >= 2 && y < n - 2) continue;
      const int a = (n + 1) * y + x;
      mesh.corners.insert(mesh.corners.end(), {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1});
    }
  }
  return mesh;
}

// The refinement alone (the fill is not timed) of the patch of a k x k hole in a unit grid,
// which ends near 2 k^2 triangles.
void BM_RefinePatch(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const vexcld::testing::GeneratedMesh source = GridWithHole(k);
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    VexCldIndexedMesh mesh(source.coordinates, source.corners);
    const auto filled = vexcld::repair::FixHoles(mesh, 4 * k);  // the outer rim is longer
    state.ResumeTiming();
    added = static_cast<int>(vexcld::repair::RefineHolePatches(mesh, filled).addedVertices.size());
    benchmark::DoNotOptimize(added);
  }
  state.counters["hole_edges"] = 4 * k;
  state.counters["added_vertices"] = added;
}

// A torus of a million triangles with a hole of 2 x 2 quads (a loop of 8 edges) every nv + 3
// quads of its nu x nv grid, so that no two holes share a vertex: about 2000 holes.
void BM_FillManyHoles(benchmark::State& state) {
  static const vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(1000000);
  static const std::vector<int> holes = [] {
    // Quads are numbered i * nv + j; triangles 2q + 1 and 2q + 2 (1-based) make quad q.
    const int quads = torus.TriangleCount() / 2;
    const int nv = [] {
      int n = static_cast<int>(std::lround(std::sqrt(500000 / 4.0)));
      while (500000 % n != 0 && n > 3) --n;
      return n;
    }();
    std::vector<int> ids;
    for (int q = 0; q + nv + 1 < quads; q += nv + 3) {
      if (q % nv >= nv - 3) continue;  // the block would reach round the tube to column 0
      for (const int block : {q, q + 1, q + nv, q + nv + 1}) ids.insert(ids.end(), {2 * block + 1, 2 * block + 2});
    }
    return ids;
  }();
  int filled = 0;
  for (auto _ : state) {
    state.PauseTiming();
    VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
    for (const int t : holes) mesh.RemoveTriangle(t);
    state.ResumeTiming();
    filled = vexcld::repair::FixHoles(mesh).loopsFilled;
    benchmark::DoNotOptimize(filled);
  }
  state.counters["holes"] = filled;
  state.counters["triangles"] = torus.TriangleCount();
}

}  // namespace

BENCHMARK(BM_FillLoopWhole)->RangeMultiplier(2)->Range(16, 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillLoopDefault)->RangeMultiplier(2)->Range(16, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefinePatch)->RangeMultiplier(4)->Range(4, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillManyHoles)->Unit(benchmark::kMillisecond);
