// The mesh of the Python package: numpy arrays in, the host mesh, arrays back out.
#include "py_mesh.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "atomic_output.h"
#include "progress.h"

namespace vexcld::python {

namespace {

// The element at row i, column j of a 2-D array of T given its byte strides.
template <typename T>
T At(const char* base, py::ssize_t rowStride, py::ssize_t columnStride, py::ssize_t i, int j) {
  T value;
  std::memcpy(&value, base + i * rowStride + j * columnStride, sizeof value);
  return value;
}

// Calls fn with a value of the array's element type, for the dtypes the mesh takes; false
// for any other.
template <typename Fn>
bool WithElementType(const py::dtype& dtype, bool floats, Fn&& fn) {
  const char kind = dtype.kind();
  const py::ssize_t size = dtype.itemsize();
  if (floats && kind == 'f') {
    if (size == 8) return fn(double{}), true;
    if (size == 4) return fn(float{}), true;
    return false;
  }
  if (kind == 'i') {
    if (size == 1) return fn(std::int8_t{}), true;
    if (size == 2) return fn(std::int16_t{}), true;
    if (size == 4) return fn(std::int32_t{}), true;
    if (size == 8) return fn(std::int64_t{}), true;
  }
  if (kind == 'u') {
    if (size == 1) return fn(std::uint8_t{}), true;
    if (size == 2) return fn(std::uint16_t{}), true;
    if (size == 4) return fn(std::uint32_t{}), true;
    if (size == 8) return fn(std::uint64_t{}), true;
  }
  return false;
}

void CheckShape(const py::array& array, const char* what) {
  if (array.ndim() != 2 || array.shape(1) != 3) {
    std::string shape = "(";
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
      shape += (d == 0 ? "" : ", ") + std::to_string(array.shape(d));
    }
    throw std::invalid_argument(std::string(what) + ": an (n, 3) array is expected, not one of shape " +
                                shape + (array.ndim() == 1 ? ",)" : ")"));
  }
}

// Calls fn(i, j, value) for each element of a 2-D array of Source, row by row.
template <typename Source, typename Fn>
void ForEachElement(const py::array& array, Fn&& fn) {
  const auto* base = static_cast<const char*>(array.data());
  const py::ssize_t rows = array.shape(0);
  const py::ssize_t s0 = array.strides(0);
  const py::ssize_t s1 = array.strides(1);
  for (py::ssize_t i = 0; i < rows; ++i) {
    for (int j = 0; j < 3; ++j) fn(static_cast<std::size_t>(i) * 3 + j, At<Source>(base, s0, s1, i, j));
  }
}

template <typename Source>
std::vector<double> ReadCoordinates(const py::array& array) {
  std::vector<double> xyz(static_cast<std::size_t>(array.shape(0)) * 3);
  ForEachElement<Source>(array, [&](std::size_t at, Source value) {
    xyz[at] = static_cast<double>(value);
  });
  return xyz;
}

// A corner beyond int's range becomes -1, which the host refuses, naming its triangle.
template <typename Source>
std::vector<int> ReadCorners(const py::array& array) {
  constexpr int kMax = std::numeric_limits<int>::max();
  std::vector<int> corners(static_cast<std::size_t>(array.shape(0)) * 3);
  ForEachElement<Source>(array, [&](std::size_t at, Source value) {
    bool fits = false;
    if constexpr (std::is_signed_v<Source>) {
      const long long wide = value;
      fits = wide >= 0 && wide <= kMax;
    } else {
      const unsigned long long wide = value;
      fits = wide <= static_cast<unsigned long long>(kMax);
    }
    corners[at] = fits ? static_cast<int>(value) : -1;
  });
  return corners;
}

}  // namespace

std::vector<double> ExtractCoordinates(VexCldIndexedMesh& host) {
  const int vertices = host.GetVertexCount();
  std::vector<double> xyz(static_cast<std::size_t>(vertices) * 3);
  for (int v = 1; v <= vertices; ++v) {
    host.GetVertexCoordinates(v, &xyz[static_cast<std::size_t>(v - 1) * 3]);
  }
  return xyz;
}

std::vector<int> ExtractCorners(VexCldIndexedMesh& host) {
  const int triangles = host.GetTriangleCount();
  std::vector<int> corners;
  corners.reserve(static_cast<std::size_t>(host.GetLiveTriangleCount()) * 3);
  for (int t = 1; t <= triangles; ++t) {
    if (!host.IsValidTriangle(t)) continue;
    int ids[3];
    int neighbours[3];
    unsigned char orientation = 0;
    host.GetTriangle(t, ids, neighbours, orientation);
    for (const int id : ids) corners.push_back(id - 1);
  }
  return corners;
}

io::MeshData ExtractArrays(VexCldIndexedMesh& host) {
  io::MeshData data;
  data.coordinates = ExtractCoordinates(host);
  data.corners = ExtractCorners(host);
  return data;
}

VexCldPyMesh::VexCldPyMesh(const py::array& vertices, const py::array& triangles) {
  CheckShape(vertices, "vertices");
  CheckShape(triangles, "triangles");
  const py::dtype vertexType = vertices.dtype();
  const py::dtype cornerType = triangles.dtype();
  std::vector<double> xyz;
  std::vector<int> corners;
  bool known = true;
  {
    py::gil_scoped_release release;
    const auto start = std::chrono::steady_clock::now();
    known = WithElementType(vertexType, true, [&](auto sample) {
      xyz = ReadCoordinates<decltype(sample)>(vertices);
    });
    known = known && WithElementType(cornerType, false, [&](auto sample) {
      corners = ReadCorners<decltype(sample)>(triangles);
    });
    if (known) {
      _host = std::make_unique<VexCldIndexedMesh>(std::move(xyz), std::move(corners));
      _timings.emplace_back("build", tool::ElapsedMs(start));
    }
  }
  if (!known) {
    const bool badVertices = !WithElementType(vertexType, true, [](auto) {});
    throw std::invalid_argument(
        badVertices ? "vertices: a float or integer array is expected, not " +
                          vertexType.attr("name").cast<std::string>()
                    : "triangles: an integer array is expected, not " +
                          cornerType.attr("name").cast<std::string>());
  }
  // Already what `vertices` shows: kept as a view rather than made again.
  if (vertexType.equal(py::dtype::of<double>()) &&
      (vertices.flags() & py::array::c_style) != 0) {
    _vertices = ReadOnly(vertices.attr("view")());
  }
  if (cornerType.equal(py::dtype::of<int>()) && (triangles.flags() & py::array::c_style) != 0) {
    _triangles = ReadOnly(triangles.attr("view")());
  }
}

std::unique_ptr<VexCldPyMesh> VexCldPyMesh::Read(const std::string& path, unsigned int jobs) {
  std::unique_ptr<VexCldPyMesh> mesh(new VexCldPyMesh());
  tool::VexCldToolReport loaded;
  {
    py::gil_scoped_release release;
    tool::VexCldToolProgress progress(false);
    mesh->_host = tool::LoadMesh(path, jobs, progress, loaded);
  }
  mesh->_file = path;
  mesh->_format = loaded.format;
  mesh->_timings = std::move(loaded.timings);
  return mesh;
}

template <typename Extract>
py::array VexCldPyMesh::Cached(py::object& cache, Extract extract) {
  if (!cache.is_none()) return cache;
  unsigned long long generation = 0;
  auto values = Reading([&](VexCldIndexedMesh& host) {
    generation = _generation.load();
    return extract(host);
  });
  const auto rows = static_cast<py::ssize_t>(values.size() / 3);
  py::array array = Owning(std::move(values), {rows, 3});
  if (generation == _generation.load()) cache = array;
  return array;
}

py::array VexCldPyMesh::Vertices() { return Cached(_vertices, ExtractCoordinates); }

py::array VexCldPyMesh::Triangles() { return Cached(_triangles, ExtractCorners); }

void VexCldPyMesh::Write(const std::string& path, bool overwrite) {
  Reading([&](VexCldIndexedMesh& host) {
    tool::CheckOutputTarget("", path, overwrite);
    io::MeshData data = ExtractArrays(host);
    data.format = io::FormatFromPath(path);
    tool::WriteMeshAtomically(path, data, overwrite);
    return 0;
  });
}

void VexCldPyMesh::ForgetArrays() {
  _vertices = py::none();
  _triangles = py::none();
}

void VexCldPyMesh::CloseGaps() {
  if (_host->GetTriangleCount() == _host->GetLiveTriangleCount()) return;
  io::MeshData data = ExtractArrays(*_host);
  _host = std::make_unique<VexCldIndexedMesh>(std::move(data.coordinates), std::move(data.corners));
}

}  // namespace vexcld::python
