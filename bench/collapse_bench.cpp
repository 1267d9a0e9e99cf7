// CollapseSmallAngles over VexCldIndexedMesh: a closed degenerate tube where every
// collapse nests into the next one, a torus with needles scattered over it, and a flattened
// torus. The time
// counts the collapse only; building the mesh and listing the triangles are left out.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "generated_meshes.h"

namespace {

using vexcld::testing::GeneratedMesh;

// Every `every`-th vertex of a torus moved 99% of the way to the next vertex of its ring:
// the triangles on that edge become needles.
GeneratedMesh NeedleTorus(int triangles, int every) {
  GeneratedMesh m = vexcld::testing::MakeTorus(triangles);
  for (int q = 0; q < m.TriangleCount() / 2; q += every) {
    const size_t a = static_cast<size_t>(m.corners[6 * static_cast<size_t>(q)]) * 3;
    const size_t b = static_cast<size_t>(m.corners[6 * static_cast<size_t>(q) + 1]) * 3;
    for (size_t x = 0; x < 3; ++x) {
      m.coordinates[a + x] += 0.99 * (m.coordinates[b + x] - m.coordinates[a + x]);
    }
  }
  return m;
}

// Builds the mesh and the list outside the timing, then times one CollapseSmallAngles.
void RunCollapse(benchmark::State& state, const GeneratedMesh& m, double angle) {
  long listed = 0;
  long left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto mesh = std::make_unique<VexCldIndexedMesh>(m.coordinates, m.corners);
    VexCldMeshCleaner cleaner(mesh.get());
    int* ids = nullptr;
    const int count = cleaner.GetSmallAnglesTriangles(angle, ids, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(cleaner.CollapseSmallAngles(count, ids));
    state.PauseTiming();
    delete[] ids;
    listed = count;
    left = mesh->GetLiveTriangleCount();
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters["triangles"] = m.TriangleCount();
  state.counters["listed"] = static_cast<double>(listed);
  state.counters["live_after"] = static_cast<double>(left);
}

void BM_CollapseDegenerateTube(benchmark::State& state) {
  const GeneratedMesh m = vexcld::testing::MakeFlatTube(static_cast<int>(state.range(0)) / 8, 4);
  RunCollapse(state, m, 1.0);
}
BENCHMARK(BM_CollapseDegenerateTube)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CollapseNeedleTorus(benchmark::State& state) {
  const GeneratedMesh m = NeedleTorus(static_cast<int>(state.range(0)), 500);
  RunCollapse(state, m, 5.0);
}
BENCHMARK(BM_CollapseNeedleTorus)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A torus flattened onto the x axis, vertex i at x = i: a degenerate region whose
// collapses merge ever larger fans (every rewired triangle is collapsed again), so the
// edits per triangle grow with the size. Mostly the mesh's own cost of SetTriangle.
void BM_CollapseFlatTorus(benchmark::State& state) {
  GeneratedMesh m = vexcld::testing::MakeTorus(static_cast<int>(state.range(0)));
  for (size_t v = 0; v < m.coordinates.size() / 3; ++v) {
    m.coordinates[3 * v] = static_cast<double>(v);
    m.coordinates[3 * v + 1] = m.coordinates[3 * v + 2] = 0.0;
  }
  RunCollapse(state, m, 1.0);
}
BENCHMARK(BM_CollapseFlatTorus)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
