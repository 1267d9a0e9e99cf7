// Time per triangle of the topological queries on a closed torus of 2 million triangles held by
// VexCldIndexedMesh, and the floors they stand on: the host calls that a query must make,
// timed alone through the cleaner's interface.
#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "generated_meshes.h"

namespace {

constexpr int kTriangles = 2000000;

// One triangle turned the other way, so that IsOriented() answers false and
// GetNonOrientableTriangles compares every linked pair (it finds the three around it).
VexCldIndexedMesh& Torus() {
  static const std::unique_ptr<VexCldIndexedMesh> mesh = [] {
    vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(kTriangles);
    std::swap(torus.corners[0], torus.corners[1]);
    return std::make_unique<VexCldIndexedMesh>(std::move(torus.coordinates), std::move(torus.corners));
  }();
  return *mesh;
}

// Reports seconds per triangle next to the time of one call.
void PerTriangle(benchmark::State& state, int triangles) {
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(triangles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Query>
void Run(benchmark::State& state, Query query) {
  VexCldIndexedMesh& mesh = Torus();
  VexCldMeshCleaner cleaner(&mesh);
  int* result = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(query(cleaner, result));
  }
  delete[] result;
  PerTriangle(state, mesh.GetTriangleCount());
}

void BM_GetConnectedZones(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetConnectedZones(r, 0); });
}

void BM_GetConnectedZonesListed(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) {
    int zones = 0;
    c.GetConnectedZones(r, zones, 0);
    return zones;
  });
}

void BM_GetOrientedZones(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetOrientedZones(r, 0); });
}

// The seed queries walk the whole closed torus from one triangle (the limit -2 admits every
// normal, so the limited walk still computes one normal per triangle).
void BM_GetConnectedTriangles(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetConnectedTriangles(2, r, 0); });
}

void BM_GetConnectedTrianglesWithinLimit(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetConnectedTriangles(2, -2.0, r, 0); });
}

void BM_GetOrientedTriangles(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetOrientedTriangles(2, r, 0); });
}

void BM_GetNonOrientableTriangles(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetNonOrientableTriangles(r, 0); });
}

void BM_GetNonManifoldVertices(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetNonManifoldVertices(r, 0); });
}

void BM_GetCorruptedTriangles(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetCorruptedTriangles(r, 0); });
}

void BM_GetDuplicatedTriangles(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetDuplicatedTriangles(r, 0); });
}

void BM_GetMultiLayerTriangles(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) {
    int length = 0;
    return c.GetMultiLayerTriangles(length, r, 0);
  });
}

// The three queries that the host answers itself, passed through.
void BM_GetFreeEdges(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetFreeEdges(r, 0); });
}

void BM_GetFreeVertices(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetFreeVertices(r, 0); });
}

void BM_GetNonManifoldEdges(benchmark::State& state) {
  Run(state, [](VexCldMeshCleaner& c, int*& r) { return c.GetNonManifoldEdges(r, 0); });
}

// Floors: the reads through the interface alone, per triangle of the torus.
template <typename Read>
void RunFloor(benchmark::State& state, Read read) {
  VexCldMeshCleaner::T_Mesh& mesh = Torus();
  const int triangles = mesh.GetTriangleCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(mesh));
  }
  PerTriangle(state, triangles);
}

// Every triangle in id order: IsValidTriangle first when askValid, GetTriangle, and the
// points of its three corners when readPoints.
double ReadTriangles(VexCldMeshCleaner::T_Mesh& mesh, bool askValid, bool readPoints) {
  double sum = 0.0;
  const int count = mesh.GetTriangleCount();
  for (int t = 1; t <= count; ++t) {
    if (askValid && mesh.IsValidTriangle(t) == 0) continue;
    int v[3];
    int n[3];
    unsigned char o = 0;
    mesh.GetTriangle(t, v, n, o);
    sum += v[0] + n[2] + o;
    for (int k = 0; readPoints && k < 3; ++k) {
      double p[3];
      mesh.GetVertexCoordinates(v[k], p);
      sum += p[0];
    }
  }
  return sum;
}

// One GetVertexTriangles per vertex, the list released; with readTriangles also one
// GetTriangle per triangle of each list, the reads of the fan walk around every vertex.
long long ReadStars(VexCldMeshCleaner::T_Mesh& mesh, bool readTriangles) {
  long long sum = 0;
  const int count = mesh.GetVertexCount();
  for (int v = 1; v <= count; ++v) {
    int* list = nullptr;
    const int n = mesh.GetVertexTriangles(v, list);
    sum += n;
    for (int i = 0; readTriangles && i < n; ++i) {
      int c[3];
      int nb[3];
      unsigned char o = 0;
      mesh.GetTriangle(list[i], c, nb, o);
      sum += c[0] + nb[1];
    }
    delete[] list;
  }
  return sum;
}

void BM_FloorGetTriangle(benchmark::State& state) {
  RunFloor(state, [](VexCldMeshCleaner::T_Mesh& mesh) { return ReadTriangles(mesh, false, false); });
}

// The visiting rule and the read.
void BM_FloorValidAndGetTriangle(benchmark::State& state) {
  RunFloor(state, [](VexCldMeshCleaner::T_Mesh& mesh) { return ReadTriangles(mesh, true, false); });
}

// The walk of the geometric queries.
void BM_FloorTrianglePoints(benchmark::State& state) {
  RunFloor(state, [](VexCldMeshCleaner::T_Mesh& mesh) { return ReadTriangles(mesh, true, true); });
}

void BM_FloorGetVertexTriangles(benchmark::State& state) {
  RunFloor(state, [](VexCldMeshCleaner::T_Mesh& mesh) { return ReadStars(mesh, false); });
}

void BM_FloorStarTriangles(benchmark::State& state) {
  RunFloor(state, [](VexCldMeshCleaner::T_Mesh& mesh) { return ReadStars(mesh, true); });
}

}  // namespace

BENCHMARK(BM_GetConnectedZones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetConnectedZonesListed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetOrientedZones)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetConnectedTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetConnectedTrianglesWithinLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetOrientedTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetNonOrientableTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetNonManifoldVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetCorruptedTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDuplicatedTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMultiLayerTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFreeEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFreeVertices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetNonManifoldEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorGetTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorValidAndGetTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorTrianglePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorGetVertexTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorStarTriangles)->Unit(benchmark::kMillisecond);
