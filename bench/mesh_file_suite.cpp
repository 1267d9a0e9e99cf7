// Every operation of the cleaner on one mesh file, through VexCldIndexedMesh: the suite the
// side-by-side comparison runs on the files it gives to the other libraries too.
//
//   VEXCLD_BENCH_MESH=torus.ply build/release/bench/mesh_file_bench --benchmark_format=json
//
// Queries run on one loaded mesh; every repair runs on a fresh mesh built before its clock
// starts, after the query that feeds it (outside the clock as well unless the name says so).
// The repair library's operations (FixOrientation, FixNonManifoldVertices, FixDegenerateTriangles
// at 5 degrees) run on a fresh mesh each as well, and count what they changed. So does FixHoles,
// which also reports the free edges left after it (counted outside the clock); GetBoundaryLoops,
// its search for the loops, runs on the shared mesh.
// WeldPointsWithin welds the file's points within VEXCLD_BENCH_WELD_TOLERANCE times their
// bounding-box diagonal (default 1e-5) on up to 8 threads, and applies the result: the corners
// renumbered and the points kept compacted, as a welded mesh's arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshCleaner"
#include "VexCldMeshIO.h"
#include "VexCldCommon/tolerance_weld.h"
#include "VexCldRepair/degenerate_removal.h"
#include "VexCldRepair/hole_filling.h"
#include "VexCldRepair/non_manifold_vertex_split.h"
#include "VexCldRepair/orientation.h"
#include "mesh_file_fixture.h"

namespace {

using vexcld::bench::Build;
using vexcld::bench::File;
using vexcld::bench::MeshPath;
using vexcld::bench::PerTriangle;
using vexcld::bench::Shared;

void Load(benchmark::State& state) {
  for (auto _ : state) {
    vexcld::io::MeshData data = vexcld::io::ReadMesh(MeshPath());
    benchmark::DoNotOptimize(data.corners.data());
  }
  PerTriangle(state);
}

void BuildMesh(benchmark::State& state) {
  File();
  for (auto _ : state) benchmark::DoNotOptimize(Build().get());
  PerTriangle(state);
}

// The host mesh with the file's attribute columns, as the command builds it; the columns are
// copied out of the file before the clock starts (the command moves them in).
void BuildMeshWithAttributes(benchmark::State& state) {
  const vexcld::io::MeshData& data = File();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<VexCldMeshAttribute> vertex = data.vertexAttributes, corner = data.cornerAttributes,
                                     triangle = data.triangleAttributes;
    state.ResumeTiming();
    auto mesh = Build();
    mesh->SetAttributes(std::move(vertex), std::move(corner), std::move(triangle));
    benchmark::DoNotOptimize(mesh.get());
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters["vertex_columns"] = static_cast<double>(data.vertexAttributes.size());
  PerTriangle(state);
}

// A query that returns an array, run on the shared mesh.
template <typename Query>
void RunQuery(benchmark::State& state, Query query) {
  VexCldMeshCleaner cleaner(&Shared());
  int* list = nullptr;
  int found = 0;
  for (auto _ : state) found = query(cleaner, list);
  delete[] list;
  state.counters["found"] = found;
  PerTriangle(state);
}

// A query and the repair it feeds, on a fresh mesh each time; `timeQuery` puts the query
// inside the clock.
template <typename Query, typename Repair>
void RunRepair(benchmark::State& state, bool timeQuery, Query query, Repair repair) {
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VexCldIndexedMesh> mesh = Build();
    VexCldMeshCleaner cleaner(mesh.get());
    int* list = nullptr;
    if (timeQuery) state.ResumeTiming();
    found = query(cleaner, list);
    if (!timeQuery) state.ResumeTiming();
    repair(cleaner, found, list);
    state.PauseTiming();
    delete[] list;
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters["found"] = found;
  PerTriangle(state);
}

// A repair of the repair library on a fresh mesh each time; `changed` counts what it did.
template <typename Repair>
void RunLibraryRepair(benchmark::State& state, const char* changed, Repair repair) {
  double count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VexCldIndexedMesh> mesh = Build();
    state.ResumeTiming();
    count = static_cast<double>(repair(*mesh));
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters[changed] = count;
  PerTriangle(state);
}

double WeldTolerance() {
  const char* text = std::getenv("VEXCLD_BENCH_WELD_TOLERANCE");
  const double fraction = text != nullptr && *text != '\0' ? std::atof(text) : 1e-5;
  const std::vector<double>& xyz = File().coordinates;
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  for (size_t c = 0; c < xyz.size(); ++c) {
    low[c % 3] = c < 3 ? xyz[c] : std::min(low[c % 3], xyz[c]);
    high[c % 3] = c < 3 ? xyz[c] : std::max(high[c % 3], xyz[c]);
  }
  return fraction * std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                              (high[2] - low[2]) * (high[2] - low[2]));
}

void WeldWithin(benchmark::State& state) {
  const vexcld::io::MeshData& data = File();
  const double eps = WeldTolerance();
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const std::size_t count = data.coordinates.size() / 3;
  std::size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<int> corners = data.corners;
    std::vector<double> points(data.coordinates.size());
    state.ResumeTiming();
    const std::unique_ptr<std::uint32_t[]> first =
        vexcld::common::WeldPointsWithin(data.coordinates.data(), count, eps, threads);
    // A representative precedes the points that join it: one pass numbers and copies them.
    std::unique_ptr<std::uint32_t[]> number(new std::uint32_t[count]);
    kept = 0;
    for (std::size_t v = 0; v < count; ++v) {
      if (first[v] != v) {
        number[v] = number[first[v]];
        continue;
      }
      number[v] = static_cast<std::uint32_t>(kept);
      std::copy_n(data.coordinates.begin() + static_cast<long>(3 * v), 3, points.begin() + static_cast<long>(3 * kept));
      ++kept;
    }
    points.resize(3 * kept);
    for (int& c : corners) c = static_cast<int>(number[static_cast<size_t>(c)]);
    benchmark::DoNotOptimize(corners.data());
  }
  state.counters["vertices"] = static_cast<double>(kept);
  state.counters["eps"] = eps;
  PerTriangle(state);
}

void FillHoles(benchmark::State& state) {
  vexcld::repair::VexCldHoleFillingReport report;
  int freeEdges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VexCldIndexedMesh> mesh = Build();
    state.ResumeTiming();
    report = vexcld::repair::FixHoles(*mesh);
    state.PauseTiming();
    VexCldMeshCleaner cleaner(mesh.get());
    int* list = nullptr;
    freeEdges = cleaner.GetFreeEdges(list, 0);
    delete[] list;
    mesh.reset();
    state.ResumeTiming();
  }
  state.counters["found"] = report.loopsFound;
  state.counters["filled"] = report.loopsFilled;
  state.counters["added"] = static_cast<double>(report.addedTriangles.size());
  state.counters["free_edges_after"] = freeEdges;
  PerTriangle(state);
}

void Register() {
  using C = VexCldMeshCleaner;
  benchmark::RegisterBenchmark("Load", Load);
  benchmark::RegisterBenchmark("BuildIndexedMesh", BuildMesh);
  benchmark::RegisterBenchmark("BuildIndexedMeshWithAttributes", BuildMeshWithAttributes);
  auto query = [](const char* name, auto f) {
    benchmark::RegisterBenchmark(name, [f](benchmark::State& s) { RunQuery(s, f); });
  };
  query("GetFreeEdges", [](C& c, int*& l) { return c.GetFreeEdges(l, 0); });
  query("GetNonManifoldEdges", [](C& c, int*& l) { return c.GetNonManifoldEdges(l, 0); });
  query("GetFreeVertices", [](C& c, int*& l) { return c.GetFreeVertices(l, 0); });
  query("GetNonReferencedVertices", [](C& c, int*& l) { return c.GetNonReferencedVertices(l, 0); });
  query("GetConnectedZones", [](C& c, int*& l) { return c.GetConnectedZones(l, 0); });
  query("GetOrientedZones", [](C& c, int*& l) { return c.GetOrientedZones(l, 0); });
  query("GetNonOrientableTriangles", [](C& c, int*& l) { return c.GetNonOrientableTriangles(l, 0); });
  query("GetDuplicatedTriangles", [](C& c, int*& l) { return c.GetDuplicatedTriangles(l, 0); });
  query("GetMultiLayerTriangles", [](C& c, int*& l) {
    int length = 0;
    return c.GetMultiLayerTriangles(length, l, 0);
  });
  query("GetCorruptedTriangles", [](C& c, int*& l) { return c.GetCorruptedTriangles(l, 0); });
  query("GetNonManifoldVertices", [](C& c, int*& l) { return c.GetNonManifoldVertices(l, 0); });
  query("GetConfusedPoints", [](C& c, int*& l) { return c.GetConfusedPoints(l, 0); });
  query("GetMaxEdgeLength", [](C& c, int*&) { return static_cast<int>(c.GetMaxEdgeLength(0)); });
  query("GetLongEdgesTriangles", [](C& c, int*& l) { return c.GetLongEdgesTriangles(0.5, l, 0); });
  query("GetSmallAnglesTriangles", [](C& c, int*& l) { return c.GetSmallAnglesTriangles(1.0, l, 0); });

  auto repair = [](const char* name, bool timeQuery, auto q, auto r) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { RunRepair(s, timeQuery, q, r); })
        ->Iterations(3);
  };
  auto duplicated = [](C& c, int*& l) { return c.GetDuplicatedTriangles(l, 0); };
  auto confused = [](C& c, int*& l) { return c.GetConfusedPoints(l, 0); };
  auto corrupted = [](C& c, int*& l) { return c.GetCorruptedTriangles(l, 0); };
  auto smallAngles = [](C& c, int*& l) { return c.GetSmallAnglesTriangles(1.0, l, 0); };
  repair("FindAndFixDuplicatedTriangles", true, duplicated,
         [](C& c, int n, int*& l) { c.FixDuplicatedTriangles(n, l); });
  repair("FindAndFixConfusedPoints", true, confused,
         [](C& c, int n, int*& l) { c.FixConfusedPoints(n, l); });
  repair("FixConfusedPoints", false, confused, [](C& c, int n, int*& l) { c.FixConfusedPoints(n, l); });
  repair("FindAndFixCorruptedTriangles", true, corrupted,
         [](C& c, int n, int*& l) { c.FixCorruptedTriangles(n, l); });
  repair("FindAndCollapseSmallAngles", true, smallAngles,
         [](C& c, int n, int*& l) { c.CollapseSmallAngles(n, l); });

  auto library = [](const char* name, const char* changed, auto r) {
    benchmark::RegisterBenchmark(name, [=](benchmark::State& s) { RunLibraryRepair(s, changed, r); })
        ->Iterations(3)
        ->UseRealTime();  // they run on several threads: the rate is per second of wall time
  };
  library("FixOrientation", "flipped", [](VexCldIndexedMesh& m) {
    return vexcld::repair::FixOrientation(m).flippedTriangles.size();
  });
  library("FixNonManifoldVertices", "added", [](VexCldIndexedMesh& m) {
    return vexcld::repair::FixNonManifoldVertices(m).addedVertices.size();
  });
  library("FixDegenerateTriangles", "removed", [](VexCldIndexedMesh& m) {
    return vexcld::repair::FixDegenerateTriangles(m, 5.0).removedTriangles.size();
  });
  benchmark::RegisterBenchmark("FixHoles", FillHoles)->Iterations(3)->UseRealTime();
  // The loops alone, the part of FixHoles that reads the whole mesh.
  benchmark::RegisterBenchmark("GetBoundaryLoops", [](benchmark::State& state) {
    VexCldIndexedMesh& mesh = Shared();  // built before the clock starts
    std::size_t loops = 0;
    for (auto _ : state) loops = vexcld::repair::GetBoundaryLoops(mesh).loops.size();
    state.counters["loops"] = static_cast<double>(loops);
    PerTriangle(state);
  });
  benchmark::RegisterBenchmark("WeldPointsWithin", WeldWithin)->Iterations(3)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  if (MeshPath() == nullptr) {
    std::fprintf(stderr, "mesh_file_bench: set VEXCLD_BENCH_MESH to a mesh file\n");
    return 2;
  }
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
