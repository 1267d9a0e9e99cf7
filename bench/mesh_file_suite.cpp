// Every operation of the cleaner on one mesh file, through VexCldIndexedMesh: the suite the
// side-by-side comparison runs on the files it gives to the other libraries too.
//
//   VEXCLD_BENCH_MESH=torus.ply build/release/bench/mesh_file_bench --benchmark_format=json
//
// Queries run on one loaded mesh; every repair runs on a fresh mesh built before its clock
// starts, after the query that feeds it (outside the clock as well unless the name says so).
// The repair library's operations (FixOrientation, FixNonManifoldVertices, FixDegenerateTriangles
// at 5 degrees) run on a fresh mesh each as well, and count what they changed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshCleaner"
#include "VexCldMeshIO.h"
#include "VexCldRepair/degenerate_removal.h"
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

void Register() {
  using C = VexCldMeshCleaner;
  benchmark::RegisterBenchmark("Load", Load);
  benchmark::RegisterBenchmark("BuildIndexedMesh", BuildMesh);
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
