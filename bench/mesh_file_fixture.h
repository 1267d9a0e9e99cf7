// The mesh file a file benchmark runs on (VEXCLD_BENCH_MESH), read once, its host mesh built
// once, and the per-triangle counters of its results.
#ifndef VEXCLD_BENCH_MESH_FILE_FIXTURE_H
#define VEXCLD_BENCH_MESH_FILE_FIXTURE_H

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshIO.h"

namespace vexcld::bench {

// The file named by VEXCLD_BENCH_MESH; nullptr when none is.
inline const char* MeshPath() {
  const char* path = std::getenv("VEXCLD_BENCH_MESH");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

inline const io::MeshData& File() {
  static const io::MeshData data = io::ReadMesh(MeshPath());
  return data;
}

inline std::unique_ptr<VexCldIndexedMesh> Build() {
  const io::MeshData& data = File();
  return std::make_unique<VexCldIndexedMesh>(data.coordinates, data.corners);
}

// One host mesh over the file, shared by the read-only benchmarks.
inline VexCldIndexedMesh& Shared() {
  static std::unique_ptr<VexCldIndexedMesh> mesh = Build();
  return *mesh;
}

inline void PerTriangle(benchmark::State& state) {
  const double triangles = static_cast<double>(File().corners.size() / 3);
  state.counters["triangles"] = triangles;
  state.counters["ns_per_triangle"] =
      benchmark::Counter(triangles * 1e-9 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace vexcld::bench

#endif
