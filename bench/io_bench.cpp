// Reading and writing speed of each mesh file format, in bytes per second, on a generated
// torus of 2 million triangles held in memory; a 5-million-triangle binary PLY of float
// coordinates read from a file, the size at which readers are compared; binary STLs of 1 and
// 5 million triangles read from a file and welded, as the command loads them.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "VexCldMeshIO.h"
#include "generated_meshes.h"

namespace {

using vexcld::io::Format;
using vexcld::io::MeshData;

const MeshData& Torus(int triangles) {
  static MeshData two;
  static MeshData five;
  MeshData& mesh = triangles == 2000000 ? two : five;
  if (mesh.corners.empty()) {
    const vexcld::testing::GeneratedMesh generated = vexcld::testing::MakeTorus(triangles);
    mesh.coordinates = generated.coordinates;
    mesh.corners = generated.corners;
    // The 5M mesh is the usual binary PLY of float coordinates; the 2M one keeps doubles.
    if (triangles != 2000000) {
      for (double& value : mesh.coordinates) value = static_cast<float>(value);
    }
  }
  return mesh;
}

void Put(std::string& text, double value) {
  char buffer[32];
  text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The writers make binary STL and PLY only: the text forms are built here.
std::string AsciiPly(const MeshData& mesh) {
  std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(mesh.coordinates.size() / 3) +
                     "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                     std::to_string(mesh.corners.size() / 3) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (std::size_t i = 0; i < mesh.coordinates.size(); ++i) {
    Put(text, static_cast<float>(mesh.coordinates[i]));
    text += i % 3 == 2 ? '\n' : ' ';
  }
  for (std::size_t t = 0; t < mesh.corners.size(); t += 3) {
    text += "3 " + std::to_string(mesh.corners[t]) + " " + std::to_string(mesh.corners[t + 1]) + " " +
            std::to_string(mesh.corners[t + 2]) + "\n";
  }
  return text;
}

std::string AsciiStl(const MeshData& mesh) {
  std::string text = "solid torus\n";
  for (std::size_t t = 0; t < mesh.corners.size(); t += 3) {
    text += "facet normal 0 0 0\n outer loop\n";
    for (int k = 0; k < 3; ++k) {
      text += "  vertex";
      for (int a = 0; a < 3; ++a) {
        text += ' ';
        Put(text, static_cast<float>(mesh.coordinates[3 * static_cast<std::size_t>(mesh.corners[t + k]) + a]));
      }
      text += '\n';
    }
    text += " endloop\nendfacet\n";
  }
  return text + "endsolid torus\n";
}

enum class Kind { BinaryPly, AsciiPly, BinaryStl, AsciiStl, Obj, Off };

const std::string& FileBytes(Kind kind) {
  static std::string files[6];
  std::string& bytes = files[static_cast<int>(kind)];
  if (bytes.empty()) {
    const MeshData& mesh = Torus(2000000);
    switch (kind) {
      case Kind::BinaryPly: bytes = vexcld::io::WriteMeshToMemory(mesh, Format::Ply); break;
      case Kind::AsciiPly: bytes = AsciiPly(mesh); break;
      case Kind::BinaryStl: bytes = vexcld::io::WriteMeshToMemory(mesh, Format::Stl); break;
      case Kind::AsciiStl: bytes = AsciiStl(mesh); break;
      case Kind::Obj: bytes = vexcld::io::WriteMeshToMemory(mesh, Format::Obj); break;
      case Kind::Off: bytes = vexcld::io::WriteMeshToMemory(mesh, Format::Off); break;
    }
  }
  return bytes;
}

Format FormatOf(Kind kind) {
  switch (kind) {
    case Kind::BinaryPly:
    case Kind::AsciiPly: return Format::Ply;
    case Kind::BinaryStl:
    case Kind::AsciiStl: return Format::Stl;
    case Kind::Obj: return Format::Obj;
    case Kind::Off: return Format::Off;
  }
  return Format::Ply;
}

void BM_Read(benchmark::State& state, Kind kind) {
  const std::string& bytes = FileBytes(kind);
  for (auto _ : state) {
    MeshData mesh = vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), FormatOf(kind), "bench");
    benchmark::DoNotOptimize(mesh.corners.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["triangles"] = 2e6;
}

void BM_Write(benchmark::State& state, Format format) {
  const MeshData& mesh = Torus(2000000);
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = vexcld::io::WriteMeshToMemory(mesh, format);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The whole path from a file: open, one read into a buffer, parse; argument the threads
// the reader may use.
void BM_ReadPlyFile5M(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "vexcld_io_bench_5m.ply").string();
  vexcld::io::WriteMesh(path, Torus(5000000));
  const auto size = std::filesystem::file_size(path);
  const vexcld::io::ReadOptions options{.threads = static_cast<unsigned>(state.range(0))};
  for (auto _ : state) {
    MeshData mesh = vexcld::io::ReadMesh(path, options);
    benchmark::DoNotOptimize(mesh.corners.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  std::filesystem::remove(path);
}

// A binary STL of the float torus read from a file welded, as the command reads it:
// arguments the triangles (millions) and the threads.
void BM_ReadStlFileWelded(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0)) * 1000000;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vexcld_io_bench_" + std::to_string(triangles) + ".stl")).string();
  {
    vexcld::testing::GeneratedMesh generated = vexcld::testing::MakeTorus(triangles);
    MeshData mesh;
    mesh.coordinates = std::move(generated.coordinates);
    mesh.corners = std::move(generated.corners);
    vexcld::io::WriteMesh(path, mesh);
  }
  const vexcld::io::ReadOptions options{.weldBinaryStl = true, .threads = static_cast<unsigned>(state.range(1))};
  for (auto _ : state) {
    MeshData read = vexcld::io::ReadMesh(path, options);
    benchmark::DoNotOptimize(read.corners.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["ns_per_triangle"] = benchmark::Counter(
      static_cast<double>(triangles), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(path);
}

// The 5-million-triangle binary PLY with float normals and uchar colours per vertex (a
// scan's file) read from memory: the cost of the attribute columns beside the plain read.
void BM_ReadPlyWithNormalsAndColours5M(benchmark::State& state) {
  static const std::string bytes = [] {
    MeshData mesh = Torus(5000000);
    const std::size_t vertices = mesh.coordinates.size() / 3;
    VexCldMeshAttribute normal{"normal", VexCldValueType::kFloat32, 3, {}, {}, {}};
    VexCldMeshAttribute colour{"colour", VexCldValueType::kUInt8, 3, {}, {}, {}};
    normal.Resize(vertices);
    colour.Resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
      for (int k = 0; k < 3; ++k) {
        normal.Set(v, k, mesh.coordinates[3 * v + static_cast<std::size_t>(k)]);
        colour.Set(v, k, static_cast<double>((v + static_cast<std::size_t>(k)) % 256));
      }
    }
    mesh.vertexAttributes = {normal, colour};
    return vexcld::io::WriteMeshToMemory(mesh, Format::Ply);
  }();
  for (auto _ : state) {
    MeshData mesh = vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Ply, "bench");
    benchmark::DoNotOptimize(mesh.vertexAttributes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["triangles"] = 5e6;
}

BENCHMARK_CAPTURE(BM_Read, BinaryPly, Kind::BinaryPly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, AsciiPly, Kind::AsciiPly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, BinaryStl, Kind::BinaryStl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, AsciiStl, Kind::AsciiStl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, Obj, Kind::Obj)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, Off, Kind::Off)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, Ply, Format::Ply)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, Stl, Format::Stl)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, Obj, Format::Obj)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, Off, Format::Off)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlyFile5M)->Arg(1)->Arg(6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStlFileWelded)->ArgsProduct({{1, 5}, {1, 6}})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlyWithNormalsAndColours5M)->Unit(benchmark::kMillisecond);

}  // namespace
