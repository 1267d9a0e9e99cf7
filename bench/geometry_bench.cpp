// The geometric queries and the weld of a triangle soup, through VexCldIndexedMesh, on
// generated tori. Every figure is also given per triangle (ns_per_triangle).
//
// The queries run on one shared-vertex torus of 2 million triangles. The weld runs on the
// same torus written as a soup (three vertices of its own per triangle, the way an STL file
// arrives): GetConfusedPoints finds every duplicate and FixConfusedPoints moves its
// triangles onto the kept vertex, which gives back a shared-vertex mesh. Each weld starts
// from a fresh soup built outside the clock.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshCleaner"
#include "generated_meshes.h"

namespace {

using vexcld::testing::GeneratedMesh;

constexpr int kTriangles = 2000000;

const GeneratedMesh& Torus(int triangles) {
  static std::map<int, GeneratedMesh> tori;
  auto found = tori.find(triangles);
  if (found == tori.end()) found = tori.emplace(triangles, vexcld::testing::MakeTorus(triangles)).first;
  return found->second;
}

const GeneratedMesh& Soup(int triangles) {
  static std::map<int, GeneratedMesh> soups;
  auto found = soups.find(triangles);
  if (found == soups.end()) {
    found = soups.emplace(triangles, vexcld::testing::MakeSoup(Torus(triangles))).first;
  }
  return found->second;
}

std::unique_ptr<VexCldIndexedMesh> Build(const GeneratedMesh& mesh) {
  return std::make_unique<VexCldIndexedMesh>(mesh.coordinates, mesh.corners);
}

VexCldIndexedMesh& SharedTorus() {
  static std::unique_ptr<VexCldIndexedMesh> mesh = Build(Torus(kTriangles));
  return *mesh;
}

VexCldIndexedMesh& SharedSoup() {
  static std::unique_ptr<VexCldIndexedMesh> mesh = Build(Soup(kTriangles));
  return *mesh;
}

void PerTriangle(benchmark::State& state, int triangles) {
  state.counters["triangles"] = triangles;
  state.counters["ns_per_triangle"] =
      benchmark::Counter(triangles * 1e-9 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A query that hands out an array, on a mesh that it leaves as it is.
template <typename Query>
void RunQuery(benchmark::State& state, VexCldIndexedMesh& mesh, Query query) {
  VexCldMeshCleaner cleaner(&mesh);
  int* list = nullptr;
  int found = 0;
  for (auto _ : state) {
    found = query(cleaner, list);
    benchmark::DoNotOptimize(list);
  }
  delete[] list;
  state.counters["found"] = found;
  PerTriangle(state, mesh.GetTriangleCount());
}

void MaxEdgeLength(benchmark::State& state) {
  VexCldMeshCleaner cleaner(&SharedTorus());
  double length = 0.0;
  for (auto _ : state) {
    length = cleaner.GetMaxEdgeLength(0);
    benchmark::DoNotOptimize(length);
  }
  state.counters["length"] = length;
  PerTriangle(state, kTriangles);
}

// range(0): the limit in per cent of the longest edge; 0 stops at the first addend of each
// triangle, above 100 every edge is summed in full.
void LongEdgesTriangles(benchmark::State& state) {
  VexCldMeshCleaner probe(&SharedTorus());
  const double limit = probe.GetMaxEdgeLength(0) * static_cast<double>(state.range(0)) / 100.0;
  RunQuery(state, SharedTorus(), [limit](VexCldMeshCleaner& cleaner, int*& list) {
    return cleaner.GetLongEdgesTriangles(limit, list, 0);
  });
}

// range(0): the limit in degrees.
void SmallAnglesTriangles(benchmark::State& state) {
  const double angle = static_cast<double>(state.range(0));
  RunQuery(state, SharedTorus(), [angle](VexCldMeshCleaner& cleaner, int*& list) {
    return cleaner.GetSmallAnglesTriangles(angle, list, 0);
  });
}

int ConfusedPoints(VexCldMeshCleaner& cleaner, int*& list) {
  return cleaner.GetConfusedPoints(list, 0);
}

void ConfusedPointsOfTheTorus(benchmark::State& state) {
  RunQuery(state, SharedTorus(), ConfusedPoints);
}

void ConfusedPointsOfTheSoup(benchmark::State& state) {
  RunQuery(state, SharedSoup(), ConfusedPoints);
}

// The floor of GetConfusedPoints: the reads it must make through the interface, one
// GetTriangle per triangle and one GetVertexCoordinates per vertex, without the table.
void ConfusedPointsReads(benchmark::State& state, VexCldIndexedMesh& mesh) {
  VexCldMeshCleaner::T_Mesh& host = mesh;
  for (auto _ : state) {
    double sum = 0.0;
    const int triangles = host.GetTriangleCount();
    for (int t = 1; t <= triangles; ++t) {
      int v[3];
      int n[3];
      unsigned char o = 0;
      host.GetTriangle(t, v, n, o);
      sum += v[0] + v[1] + v[2];
    }
    const int vertices = host.GetVertexCount();
    for (int v = 1; v <= vertices; ++v) {
      double p[3];
      host.GetVertexCoordinates(v, p);
      sum += p[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  PerTriangle(state, mesh.GetTriangleCount());
}

void ConfusedPointsReadsOfTheTorus(benchmark::State& state) { ConfusedPointsReads(state, SharedTorus()); }

void ConfusedPointsReadsOfTheSoup(benchmark::State& state) { ConfusedPointsReads(state, SharedSoup()); }

// range(0): triangles; range(1): what is timed, kFindAndMerge (GetConfusedPoints then
// FixConfusedPoints), kMerge (FixConfusedPoints alone) or kFind (GetConfusedPoints alone).
enum WeldPart { kMerge = 0, kFindAndMerge = 1, kFind = 2 };

void WeldSoup(benchmark::State& state) {
  const GeneratedMesh& soup = Soup(static_cast<int>(state.range(0)));
  const auto part = static_cast<WeldPart>(state.range(1));
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VexCldIndexedMesh> mesh = Build(soup);
    VexCldMeshCleaner cleaner(mesh.get());
    int* pairs = nullptr;
    if (part == kMerge) found = cleaner.GetConfusedPoints(pairs, 0);
    state.ResumeTiming();
    if (part != kMerge) found = cleaner.GetConfusedPoints(pairs, 0);
    if (part == kFind) {
      benchmark::DoNotOptimize(pairs);
    } else {
      benchmark::DoNotOptimize(cleaner.FixConfusedPoints(found, pairs));
    }
    state.PauseTiming();
    delete[] pairs;
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters["found"] = found;
  PerTriangle(state, soup.TriangleCount());
}

BENCHMARK(MaxEdgeLength)->Unit(benchmark::kMillisecond);
BENCHMARK(LongEdgesTriangles)->Arg(0)->Arg(90)->Arg(101)->Unit(benchmark::kMillisecond);
BENCHMARK(SmallAnglesTriangles)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfusedPointsOfTheTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfusedPointsOfTheSoup)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfusedPointsReadsOfTheTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfusedPointsReadsOfTheSoup)->Unit(benchmark::kMillisecond);
BENCHMARK(WeldSoup)
    ->Args({1000000, kFindAndMerge})
    ->Args({1000000, kFind})
    ->Args({1000000, kMerge})
    ->Args({5000000, kFindAndMerge})
    ->Args({5000000, kFind})
    ->Args({5000000, kMerge})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
