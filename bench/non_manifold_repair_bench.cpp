// Time per triangle of the non-manifold edge resolution and vertex split: on a closed torus
// of 2 million triangles (nothing to repair: the detection walk alone), and on a torus of
// 200 000 triangles with a flap standing on every 20th triangle's first edge (a non-manifold
// edge each, whose resolution detaches the flap and leaves nothing for the split).
// Wall time: the repairs read a large VexCldIndexedMesh on several threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include <VexCldIndexedMesh.h>

#include "VexCldRepair/non_manifold_edge_resolution.h"
#include "VexCldRepair/non_manifold_vertex_split.h"
#include "generated_meshes.h"

namespace {

void PerTriangle(benchmark::State& state, int triangles) {
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(triangles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

VexCldIndexedMesh& ClosedTorus() {
  static const std::unique_ptr<VexCldIndexedMesh> mesh = [] {
    vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(2000000);
    return std::make_unique<VexCldIndexedMesh>(std::move(torus.coordinates), std::move(torus.corners));
  }();
  return *mesh;
}

const vexcld::testing::GeneratedMesh& FlappedTorus() {
  static const vexcld::testing::GeneratedMesh mesh = [] {
    vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);
    vexcld::testing::InjectFlaps(torus, 20);
    return torus;
  }();
  return mesh;
}

void BM_FixNonManifoldEdgesClosed(benchmark::State& state) {
  VexCldIndexedMesh& mesh = ClosedTorus();
  for (auto _ : state) benchmark::DoNotOptimize(vexcld::repair::FixNonManifoldEdges(mesh).resolvedEdges);
  PerTriangle(state, mesh.GetTriangleCount());
}

void BM_FixNonManifoldVerticesClosed(benchmark::State& state) {
  VexCldIndexedMesh& mesh = ClosedTorus();
  for (auto _ : state) benchmark::DoNotOptimize(vexcld::repair::FixNonManifoldVertices(mesh).splitVertices);
  PerTriangle(state, mesh.GetTriangleCount());
}

// Both repairs in their order on a fresh copy of the flapped torus (the copy is not timed).
void BM_FixFlappedTorus(benchmark::State& state) {
  const vexcld::testing::GeneratedMesh& source = FlappedTorus();
  for (auto _ : state) {
    state.PauseTiming();
    VexCldIndexedMesh mesh(source.coordinates, source.corners);
    state.ResumeTiming();
    benchmark::DoNotOptimize(vexcld::repair::FixNonManifoldEdges(mesh).resolvedEdges);
    benchmark::DoNotOptimize(vexcld::repair::FixNonManifoldVertices(mesh).splitVertices);
  }
  PerTriangle(state, source.TriangleCount());
}

}  // namespace

BENCHMARK(BM_FixNonManifoldEdgesClosed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FixNonManifoldVerticesClosed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FixFlappedTorus)->Unit(benchmark::kMillisecond)->UseRealTime();
