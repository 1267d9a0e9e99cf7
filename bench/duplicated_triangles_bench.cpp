// GetDuplicatedTriangles and GetMultiLayerTriangles through VexCldIndexedMesh on generated
// tori of 2 million triangles: one with a few thousand injected copies (every second one
// reversed), and the same torus stacked into two identical layers (4 million triangles).
// Every figure is also given per triangle of the mesh (ns_per_triangle).
#include <benchmark/benchmark.h>

#include <memory>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshCleaner"
#include "generated_meshes.h"

namespace {

using vexcld::testing::GeneratedMesh;

constexpr int kTriangles = 2000000;
constexpr int kInjected = 3000;

std::unique_ptr<VexCldIndexedMesh> Build(const GeneratedMesh& mesh) {
  return std::make_unique<VexCldIndexedMesh>(mesh.coordinates, mesh.corners);
}

VexCldIndexedMesh& WithCopies() {
  static std::unique_ptr<VexCldIndexedMesh> mesh = [] {
    GeneratedMesh torus = vexcld::testing::MakeTorus(kTriangles);
    vexcld::testing::InjectDuplicates(torus, kInjected);
    return Build(torus);
  }();
  return *mesh;
}

VexCldIndexedMesh& TwoLayers() {
  static std::unique_ptr<VexCldIndexedMesh> mesh =
      Build(vexcld::testing::MakeLayers(vexcld::testing::MakeTorus(kTriangles), 2));
  return *mesh;
}

void PerTriangle(benchmark::State& state, int triangles, int found) {
  state.counters["triangles"] = triangles;
  state.counters["found"] = found;
  state.counters["ns_per_triangle"] =
      benchmark::Counter(triangles * 1e-9 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Duplicated(benchmark::State& state, VexCldIndexedMesh& (*mesh)()) {
  VexCldMeshCleaner cleaner(&mesh());
  int* list = nullptr;
  int found = 0;
  for (auto _ : state) {
    found = cleaner.GetDuplicatedTriangles(list, 0);  // releases the previous result
    benchmark::DoNotOptimize(list);
  }
  delete[] list;
  PerTriangle(state, mesh().GetTriangleCount(), found);
}

void MultiLayer(benchmark::State& state, VexCldIndexedMesh& (*mesh)()) {
  VexCldMeshCleaner cleaner(&mesh());
  int* list = nullptr;
  int length = 0;
  int layers = 0;
  for (auto _ : state) {
    layers = cleaner.GetMultiLayerTriangles(length, list, 0);
    benchmark::DoNotOptimize(list);
  }
  delete[] list;
  state.counters["layers"] = layers;
  PerTriangle(state, mesh().GetTriangleCount(), length);
}

BENCHMARK_CAPTURE(Duplicated, TorusWithCopies, &WithCopies)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Duplicated, TwoLayers, &TwoLayers)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MultiLayer, TorusWithCopies, &WithCopies)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MultiLayer, TwoLayers, &TwoLayers)->Unit(benchmark::kMillisecond);

}  // namespace
