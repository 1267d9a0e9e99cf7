// The floor of each diagnostic: the least work of the reads it must make through T_Mesh, on
// one mesh file (VEXCLD_BENCH_MESH), timed per triangle like mesh_file_bench.
//
//   VEXCLD_BENCH_MESH=torus.ply build/release/bench/interface_floor_bench --benchmark_format=json
//
// Every read goes through a T_Mesh pointer, so each call is the virtual call the cleaner pays.
// The reads only sum what they get, so the figures are what the interface costs before any
// query does work of its own:
//   CornerPass          one pass over the host's corner array (no interface): the memory floor
//   TriangleScan        GetTriangle per triangle (corners, neighbours, byte; a removed triangle
//                       answers zeros, so no validity call is needed)
//   NeighbourReads      TriangleScan, and a GetTriangle of each neighbour (a read per edge side),
//                       as a walk over the adjacency through the interface makes
//   VertexFans          GetVertexTriangles per vertex, the array released
//   VertexCoordinates   GetVertexCoordinates per vertex
#include <benchmark/benchmark.h>

#include <cstdint>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshCleaner"
#include "mesh_file_fixture.h"

namespace {

using vexcld::bench::File;
using vexcld::bench::MeshPath;
using vexcld::bench::PerTriangle;
using vexcld::bench::Shared;

VexCldMeshCleaner::T_Mesh& Mesh() { return Shared(); }

void CornerPass(benchmark::State& state) {
  const auto& corners = File().corners;
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const int c : corners) sum += c;
    benchmark::DoNotOptimize(sum);
  }
  PerTriangle(state);
}

void TriangleScan(benchmark::State& state) {
  VexCldMeshCleaner::T_Mesh& mesh = Mesh();
  const int n = mesh.GetTriangleCount();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int t = 1; t <= n; ++t) {
      int v[3], nb[3];
      unsigned char o = 0;
      mesh.GetTriangle(t, v, nb, o);
      sum += v[0] + v[1] + v[2] + nb[0] + nb[1] + nb[2] + o;
    }
    benchmark::DoNotOptimize(sum);
  }
  PerTriangle(state);
}

void NeighbourReads(benchmark::State& state) {
  VexCldMeshCleaner::T_Mesh& mesh = Mesh();
  const int n = mesh.GetTriangleCount();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int t = 1; t <= n; ++t) {
      int v[3], nb[3];
      unsigned char o = 0;
      mesh.GetTriangle(t, v, nb, o);
      for (const int u : nb) {
        if (u <= 0) continue;
        int w[3], unb[3];
        unsigned char uo = 0;
        mesh.GetTriangle(u, w, unb, uo);
        sum += w[0] + unb[0] + uo;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  PerTriangle(state);
}

void VertexFans(benchmark::State& state) {
  VexCldMeshCleaner::T_Mesh& mesh = Mesh();
  const int n = mesh.GetVertexCount();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int v = 1; v <= n; ++v) {
      int* fan = nullptr;
      const int k = mesh.GetVertexTriangles(v, fan);
      if (k > 0) sum += k + fan[0];
      delete[] fan;
    }
    benchmark::DoNotOptimize(sum);
  }
  PerTriangle(state);
}

void VertexCoordinates(benchmark::State& state) {
  VexCldMeshCleaner::T_Mesh& mesh = Mesh();
  const int n = mesh.GetVertexCount();
  for (auto _ : state) {
    double sum = 0.0;
    for (int v = 1; v <= n; ++v) {
      double xyz[3];
      mesh.GetVertexCoordinates(v, xyz);
      sum += xyz[0] + xyz[1] + xyz[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  PerTriangle(state);
}

// Without VEXCLD_BENCH_MESH every benchmark reports an error and times nothing.
bool HaveFile(benchmark::State& state) {
  if (MeshPath() != nullptr) return true;
  state.SkipWithError("set VEXCLD_BENCH_MESH to a mesh file");
  return false;
}

template <void (*Floor)(benchmark::State&)>
void Run(benchmark::State& state) {
  if (HaveFile(state)) Floor(state);
}

BENCHMARK(Run<CornerPass>)->Name("CornerPass")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Run<TriangleScan>)->Name("TriangleScan")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Run<NeighbourReads>)->Name("NeighbourReads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Run<VertexFans>)->Name("VertexFans")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Run<VertexCoordinates>)->Name("VertexCoordinates")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
