// VexCldIndexedMesh: build time and memory per triangle, and the two hot reads; the same with
// attributes (float normals and uchar colours per vertex, float uv per corner), which a mesh
// without them does not pay for. The torus build runs at 100k, 1M and 5M triangles on 1 and
// 6 threads (the time per triangle should stay flat with the size); BM_FlipAllThenRead is a
// run of edits without reads between them, whose edges the host matches in one pass.
//
// Counters:
//   ns_per_triangle     wall time of one construction divided by the triangle count
//   bytes_per_triangle  GetMemoryBytes() divided by the triangle count (the budget is 64)
#include <VexCldIndexedMesh.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "generated_meshes.h"

namespace {

using vexcld::testing::GeneratedMesh;

// One torus per size, made on first use and kept.
const GeneratedMesh& Torus(int triangles) {
  static std::map<int, std::unique_ptr<GeneratedMesh>> made;
  std::unique_ptr<GeneratedMesh>& mesh = made[triangles];
  if (mesh == nullptr) mesh = std::make_unique<GeneratedMesh>(vexcld::testing::MakeTorus(triangles));
  return *mesh;
}

// A fan of n triangles around one vertex: (0, i, i + 1), the high-valence worst case.
const GeneratedMesh& Fan() {
  static const GeneratedMesh fan = [] {
    const int n = 1000000;
    GeneratedMesh m;
    for (int i = 0; i <= n + 1; ++i)
      m.coordinates.insert(m.coordinates.end(), {double(i), 1.0, 0.0});
    for (int i = 1; i <= n; ++i) m.corners.insert(m.corners.end(), {0, i, i + 1});
    return m;
  }();
  return fan;
}

// Builds mesh each iteration on `threads` threads (0: the host's default), then hands it to
// fill (its attribute columns), both timed.
template <typename Fill>
void Build(benchmark::State& state, const GeneratedMesh& mesh, Fill fill, int threads = 0) {
  const double triangles = mesh.TriangleCount();
  double seconds = 0.0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The pointer form: the copy of the host's arrays is part of the build.
    VexCldIndexedMesh built(mesh.coordinates.data(), mesh.VertexCount(), mesh.corners.data(),
                            mesh.TriangleCount(), threads);
    fill(built);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes = built.GetMemoryBytes();
    benchmark::DoNotOptimize(bytes);
  }  // the destruction is timed by the framework, not in ns_per_triangle
  state.counters["ns_per_triangle"] =
      seconds * 1e9 / (triangles * static_cast<double>(state.iterations()));
  state.counters["bytes_per_triangle"] = static_cast<double>(bytes) / triangles;
  state.counters["triangles"] = triangles;
}

void Build(benchmark::State& state, const GeneratedMesh& mesh) {
  Build(state, mesh, [](VexCldIndexedMesh&) {});
}

// Arguments: triangles, threads. The time per triangle should stay flat with the size.
void BM_BuildTorus(benchmark::State& state) {
  Build(
      state, Torus(static_cast<int>(state.range(0))), [](VexCldIndexedMesh&) {},
      static_cast<int>(state.range(1)));
}
BENCHMARK(BM_BuildTorus)
    ->ArgsProduct({{100000, 1000000, 5000000}, {1, 6}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Columns of a normal (3 floats) and a colour (3 uchar) per vertex and a uv (2 floats) per
// corner, with values from the coordinates.
std::vector<VexCldMeshAttribute> Columns(const GeneratedMesh& mesh, bool corner) {
  const std::size_t records = corner ? mesh.corners.size() : static_cast<std::size_t>(mesh.VertexCount());
  std::vector<VexCldMeshAttribute> columns;
  if (corner) {
    columns.push_back({"uv", VexCldValueType::kFloat32, 2, {}, {}, {}});
  } else {
    columns.push_back({"normal", VexCldValueType::kFloat32, 3, {}, {}, {}});
    columns.push_back({"colour", VexCldValueType::kUInt8, 3, {}, {}, {}});
  }
  for (VexCldMeshAttribute& column : columns) {
    column.Resize(records);
    for (std::size_t r = 0; r < records; ++r) {
      const std::size_t v = corner ? static_cast<std::size_t>(mesh.corners[r]) : r;
      for (int k = 0; k < column.components; ++k) column.Set(r, k, mesh.coordinates[3 * v + static_cast<std::size_t>(k)] * 100.0);
    }
  }
  return columns;
}

// Build and SetAttributes (the columns copied in, as a reader's would be moved): time and
// memory per triangle.
void BM_BuildTorusWithAttributes(benchmark::State& state) {
  const GeneratedMesh& mesh = Torus(static_cast<int>(state.range(0)));
  const std::vector<VexCldMeshAttribute> vertex = Columns(mesh, false);
  const std::vector<VexCldMeshAttribute> corner = Columns(mesh, true);
  Build(state, mesh, [&](VexCldIndexedMesh& built) { built.SetAttributes(vertex, corner, {}); });
}
BENCHMARK(BM_BuildTorusWithAttributes)->Arg(100000)->Arg(2000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildFan(benchmark::State& state) { Build(state, Fan()); }
BENCHMARK(BM_BuildFan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetTriangle(benchmark::State& state) {
  const GeneratedMesh& torus = Torus(100000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  VexCldMeshCleaner::T_Mesh& base = mesh;  // called through the interface, as the cleaner does
  const int count = base.GetTriangleCount();
  int t = 0;
  for (auto _ : state) {
    int v[3], n[3];
    unsigned char o;
    t = t == count ? 1 : t + 1;
    base.GetTriangle(t, v, n, o);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_GetTriangle);

void BM_GetVertexTriangles(benchmark::State& state) {
  const GeneratedMesh& torus = Torus(100000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  VexCldMeshCleaner::T_Mesh& base = mesh;
  const int count = base.GetVertexCount();
  int v = 0;
  for (auto _ : state) {
    v = v == count ? 1 : v + 1;
    int* list = nullptr;
    benchmark::DoNotOptimize(base.GetVertexTriangles(v, list));
    delete[] list;
  }
}
BENCHMARK(BM_GetVertexTriangles);

// SetTriangle pairs over the triangles of mesh: one that moves a corner (and, with rotate,
// turns the corners round) and one back, two local re-matches.
void SetTriangles(benchmark::State& state, VexCldIndexedMesh& mesh, bool rotate) {
  const int count = mesh.GetTriangleCount();
  int t = 0;
  for (auto _ : state) {
    t = t == count ? 1 : t + 1;
    int v[3], n[3];
    unsigned char o;
    mesh.GetTriangle(t, v, n, o);
    const int other = v[0] == 1 ? 2 : 1;
    const int moved[3] = {rotate ? v[1] : v[0], rotate ? v[2] : v[1], other};
    mesh.SetTriangle(t, moved);
    mesh.SetTriangle(t, v);
  }
}

// One SetTriangle that moves a corner and back: two local re-matches.
void BM_SetTriangle(benchmark::State& state) {
  const GeneratedMesh& torus = Torus(100000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  SetTriangles(state, mesh, false);
}
BENCHMARK(BM_SetTriangle);

// The same on a mesh with attributes, the corners also turned round: the corner records
// follow each edit.
void BM_SetTriangleWithAttributes(benchmark::State& state) {
  const GeneratedMesh& torus = Torus(100000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  mesh.SetAttributes(Columns(torus, false), Columns(torus, true), {});
  SetTriangles(state, mesh, true);
}
BENCHMARK(BM_SetTriangleWithAttributes);

// Every triangle of a torus turned round (its corners reversed), then one read that needs the
// links: the edits' edges noted and matched in one pass, against three walks per edit when
// matched at once. Arguments: triangles.
void BM_FlipAllThenRead(benchmark::State& state) {
  const GeneratedMesh& torus = Torus(static_cast<int>(state.range(0)));
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  const int count = mesh.GetTriangleCount();
  bool reversed = false;
  for (auto _ : state) {
    reversed = !reversed;
    for (int t = 1; t <= count; ++t) {
      const int* c = torus.corners.data() + 3 * static_cast<std::size_t>(t - 1);
      const int v[3] = {c[0] + 1, reversed ? c[2] + 1 : c[1] + 1, reversed ? c[1] + 1 : c[2] + 1};
      mesh.SetTriangle(t, v);
    }
    benchmark::DoNotOptimize(mesh.IsOriented());
  }
  state.counters["triangles"] = count;
}
BENCHMARK(BM_FlipAllThenRead)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
