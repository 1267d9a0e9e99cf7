// The mesh of the Python package: numpy arrays in, the host mesh, arrays back out.
#include "py_mesh.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "atomic_output.h"
#include "clean_attributes.h"
#include "progress.h"

namespace vexcld::python {

namespace {

// The element at row i, column j of a 2-D array of T given its byte strides.
template <typename T>
T At(const char* base, py::ssize_t rowStride, py::ssize_t columnStride, py::ssize_t i, int j) {
  // The strides are signed byte distances, so C order, Fortran order and reversed views all work.
  // A row-packed float64 array has strides 24 and 8, which puts element (2, 1) at byte 2 * 24 + 8
  // = 56. The bytes are copied rather than read through a T pointer, because a strided array may
  // hold its elements at addresses not aligned for T.
  T value;
  std::memcpy(&value, base + i * rowStride + j * columnStride, sizeof value);
  return value;
}

// Calls fn with a value of the array's element type, for the dtypes the mesh takes; false
// for any other.
template <typename Fn>
bool WithElementType(const py::dtype& dtype, bool floats, Fn&& fn) {
  // Kind letter and item size together pick the C++ type. The value handed to fn is only a sample:
  // callers take its decltype and ignore what it holds.
  const char kind = dtype.kind();
  const py::ssize_t size = dtype.itemsize();
  if (floats && kind == 'f') {
    // The comma lets fn return nothing while the whole expression still yields true. A float of
    // another size, such as float16, ends in false, and so does any float when floats is false.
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
  // The dimension count is tested first, so that shape(1) is only asked of an array that has a
  // second axis. An empty (0, 3) array passes.
  if (array.ndim() != 2 || array.shape(1) != 3) {
    std::string shape = "(";
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
      shape += (d == 0 ? "" : ", ") + std::to_string(array.shape(d));
    }
    // The shape is spelled as numpy spells a tuple: five numbers in one row give "(5,)", a 4 by 2
    // array gives "(4, 2)".
    throw std::invalid_argument(std::string(what) + ": an (n, 3) array is expected, not one of shape " +
                                shape + (array.ndim() == 1 ? ",)" : ")"));
  }
}

// Calls fn(i, j, value) for each element of a 2-D array of Source, row by row.
template <typename Source, typename Fn>
void ForEachElement(const py::array& array, Fn&& fn) {
  // Relies on CheckShape having passed, since three columns are read per row whatever the array
  // says. The index given to fn is i * 3 + j, so the output is packed row by row even when the
  // input lies in another order.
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
  // Integers convert exactly up to 2^53 in size; a larger 64-bit coordinate is rounded to a nearby
  // double.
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
    // Signed and unsigned sources are widened separately. A uint64 above the signed range would
    // turn negative as a long long, and a negative value would turn huge as an unsigned one, so a
    // single comparison could not serve both. For example, int64 3000000000 does not fit and gives
    // -1, while uint8 200 stays 200.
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
  // The host numbers vertices from 1 and the array's rows from 0, so vertex 4 fills elements 9 to
  // 11. With no vertices the loop does not run and no element address is formed.
  const int vertices = host.GetVertexCount();
  std::vector<double> xyz(static_cast<std::size_t>(vertices) * 3);
  for (int v = 1; v <= vertices; ++v) {
    host.GetVertexCoordinates(v, &xyz[static_cast<std::size_t>(v - 1) * 3]);
  }
  return xyz;
}

std::vector<int> ExtractCorners(VexCldIndexedMesh& host) {
  // The loop runs over every id ever given, removed ones included, while the live count only sizes
  // the reservation. With triangles 1 to 4 and 2 removed, rows 0, 1 and 2 come from ids 1, 3 and
  // 4.
  const int triangles = host.GetTriangleCount();
  std::vector<int> corners;
  corners.reserve(static_cast<std::size_t>(host.GetLiveTriangleCount()) * 3);
  for (int t = 1; t <= triangles; ++t) {
    if (!host.IsValidTriangle(t)) continue;
    int ids[3];
    int neighbours[3];
    unsigned char orientation = 0;
    // The call also fills neighbours and orientation, which are not used here; only the corner ids
    // go on, made 0-based.
    host.GetTriangle(t, ids, neighbours, orientation);
    for (const int id : ids) corners.push_back(id - 1);
  }
  return corners;
}

VexCldIndexedMesh::Compacted CompactedKeepingVertices(VexCldIndexedMesh& host) {
  // The ids stay 1-based host ids while the corners are 0-based. vertexIds is the plain sequence 1
  // to n because no vertex is dropped. triangleIds uses the same validity test and order as
  // ExtractCorners, so entry k names the triangle of corner row k.
  VexCldIndexedMesh::Compacted kept;
  kept.coordinates = ExtractCoordinates(host);
  kept.corners = ExtractCorners(host);
  for (int v = 1; v <= host.GetVertexCount(); ++v) kept.vertexIds.push_back(v);
  for (int t = 1; t <= host.GetTriangleCount(); ++t) {
    if (host.IsValidTriangle(t)) kept.triangleIds.push_back(t);
  }
  kept.vertexAttributes = host.GetVertexAttributes();
  // Corner and triangle records of the live triangles, in their order.
  const auto keepLive = [&](const std::vector<VexCldMeshAttribute>& columns, std::size_t perTriangle) {
    std::vector<VexCldMeshAttribute> out;
    for (const VexCldMeshAttribute& column : columns) {
      VexCldMeshAttribute live{column.name, column.type, column.components, column.parts, column.labels, {}};
      // The new column takes its description from the old one but starts with empty data, so it
      // must be sized before records can be copied into it.
      live.Resize(kept.triangleIds.size() * perTriangle);
      for (std::size_t o = 0; o < kept.triangleIds.size(); ++o) {
        const auto t = static_cast<std::size_t>(kept.triangleIds[o] - 1);
        // With three records per triangle and live ids 1 and 3, the second pass has o = 1 and t =
        // 2, so records 6, 7 and 8 move to 3, 4 and 5. With one record per triangle the same
        // formula copies record 2 to 1.
        for (std::size_t k = 0; k < perTriangle; ++k) live.CopyRecord(o * perTriangle + k, column, t * perTriangle + k);
      }
      out.push_back(std::move(live));
    }
    return out;
  };
  kept.cornerAttributes = keepLive(host.GetCornerAttributes(), 3);
  kept.triangleAttributes = keepLive(host.GetTriangleAttributes(), 1);
  return kept;
}

VexCldPyMesh::VexCldPyMesh(const py::array& vertices, const py::array& triangles) {
  // Both shapes are checked before anything is read, because the readers size their output and
  // step through the memory on the strength of them.
  CheckShape(vertices, "vertices");
  CheckShape(triangles, "triangles");
  const py::dtype vertexType = vertices.dtype();
  const py::dtype cornerType = triangles.dtype();
  std::vector<double> xyz;
  std::vector<int> corners;
  // Carries the outcome out of the block below. The error text asks the dtype for its name, a
  // Python call, so it can only be made once the interpreter lock is held again.
  bool known = true;
  {
    py::gil_scoped_release release;
    const auto start = std::chrono::steady_clock::now();
    known = WithElementType(vertexType, true, [&](auto sample) {
      xyz = ReadCoordinates<decltype(sample)>(vertices);
    });
    // An unknown vertex dtype short-circuits this, so the corners are not read for a mesh that
    // will be refused.
    known = known && WithElementType(cornerType, false, [&](auto sample) {
      corners = ReadCorners<decltype(sample)>(triangles);
    });
    if (known) {
      _host = std::make_unique<VexCldIndexedMesh>(std::move(xyz), std::move(corners));
      _timings.emplace_back("build", tool::ElapsedMs(start));
    }
  }
  if (!known) {
    // Repeats the dtype test with a function that does nothing, only to learn which array was at
    // fault. When both are, the message names the vertices.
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
    // The view is a new array object over the same memory, so clearing its writeable flag leaves
    // the flag of the caller's own array as it was.
    _vertices = ReadOnly(vertices.attr("view")());
  }
  // An int64 or Fortran-ordered array fails this test. The cache then stays none and Triangles()
  // makes the int32 array from the host when first asked.
  if (cornerType.equal(py::dtype::of<int>()) && (triangles.flags() & py::array::c_style) != 0) {
    _triangles = ReadOnly(triangles.attr("view")());
  }
}

std::unique_ptr<VexCldPyMesh> VexCldPyMesh::Read(const std::string& path, unsigned int jobs) {
  // The default constructor is private, which make_unique could not reach. No other thread can
  // know this object yet, so its members are filled without taking the mutex.
  std::unique_ptr<VexCldPyMesh> mesh(new VexCldPyMesh());
  tool::VexCldToolReport loaded;
  {
    py::gil_scoped_release release;
    tool::VexCldToolProgress progress(false);
    mesh->_host = tool::LoadMesh(path, jobs, progress, loaded, &mesh->_source);
  }
  // A working copy: ReplaceHost rewrites _polygons to follow the ids of each new host, while
  // _source goes on serving the writer.
  mesh->_polygons = mesh->_source.polygons;
  mesh->_file = path;
  mesh->_format = loaded.format;
  mesh->_timings = std::move(loaded.timings);
  return mesh;
}

template <typename Extract>
py::array VexCldPyMesh::Cached(py::object& cache, Extract extract) {
  if (!cache.is_none()) return cache;
  unsigned long long generation = 0;
  // The generation is read under the shared lock and Editing raises it under the exclusive one, so
  // the number belongs to exactly the host state being extracted.
  auto values = Reading([&](VexCldIndexedMesh& host) {
    generation = _generation.load();
    return extract(host);
  });
  // The row count is worked out before the vector is moved away.
  const auto rows = static_cast<py::ssize_t>(values.size() / 3);
  py::array array = Owning(std::move(values), {rows, 3});
  // Another thread may have edited after the shared lock was dropped. If the extraction saw
  // generation 4 and the count is now 5, the array is still returned, as a picture of the mesh
  // when it was read, but the next call makes a fresh one.
  if (generation == _generation.load()) cache = array;
  return array;
}

py::array VexCldPyMesh::Vertices() { return Cached(_vertices, ExtractCoordinates); }

py::array VexCldPyMesh::Triangles() { return Cached(_triangles, ExtractCorners); }

std::vector<std::string> VexCldPyMesh::Write(const std::string& path, bool overwrite) {
  return Reading([&](VexCldIndexedMesh& host) {
    // The target and the format are settled before the mesh is copied. The whole write runs under
    // the shared lock, so queries go on beside it and an edit waits for it to end.
    tool::CheckOutputTarget("", path, overwrite);
    const io::Format format = io::FormatFromPath(path);
    VexCldIndexedMesh::Compacted kept = CompactedKeepingVertices(host);
    // Must come before kept is moved into MeshToWrite, as it needs the compaction to follow the
    // polygons to their new ids.
    std::vector<int> polygons = tool::KeptPolygons(host, kept, _polygons);
    io::MeshData data = tool::MeshToWrite(std::move(kept), std::move(polygons), _source, format);
    std::vector<std::string> warnings = tool::AttributeWarnings(_source, data, format, false);
    tool::WriteMeshAtomically(path, data, overwrite);
    // Only a mesh read from a file has a place to copy material libraries from. This follows the
    // mesh's own write, so a failed write copies none.
    if (_file) {
      const std::vector<std::string> copied =
          tool::CopyMaterialLibraries(*_file, path, _source.materialLibraries, overwrite);
      warnings.insert(warnings.end(), copied.begin(), copied.end());
    }
    return warnings;
  });
}

void VexCldPyMesh::ReplaceHost(VexCldIndexedMesh::Compacted&& compacted) {
  // Needs both the old host and a compaction still whole, so it runs before the moves below empty
  // the latter.
  std::vector<int> polygons = tool::KeptPolygons(*_host, compacted, _polygons);
  auto host = std::make_unique<VexCldIndexedMesh>(std::move(compacted.coordinates), std::move(compacted.corners));
  host->SetAttributes(std::move(compacted.vertexAttributes), std::move(compacted.cornerAttributes),
                      std::move(compacted.triangleAttributes));
  // The old host goes only once the new one stands, so that a failure leaves a mesh.
  _host = std::move(host);
  // Moving a vector does not throw, so the host and its polygons change together or, when building
  // fails, not at all.
  _polygons = std::move(polygons);
}

std::vector<VexCldMeshAttribute> VexCldPyMesh::GetAttributes(char kind) {
  return Reading([&](VexCldIndexedMesh& host) {
    // The lambda returns by value, so the columns are copied while the shared lock is held and the
    // caller can use them after it is gone. A kind other than 'v' or 'c' is taken as triangle.
    return kind == 'v' ? host.GetVertexAttributes() : kind == 'c' ? host.GetCornerAttributes()
                                                                  : host.GetTriangleAttributes();
  });
}

void VexCldPyMesh::SetAttribute(char kind, const std::string& name, std::optional<VexCldMeshAttribute> column) {
  Editing([&](std::unique_ptr<VexCldIndexedMesh>& host) {
    // SetAttributes takes all three lists at once, so all are copied, one is changed and all are
    // handed back. A count that does not match throws before that, leaving the host's columns as
    // they were.
    std::vector<VexCldMeshAttribute> columns[3] = {host->GetVertexAttributes(), host->GetCornerAttributes(),
                                                   host->GetTriangleAttributes()};
    std::vector<VexCldMeshAttribute>& mine = columns[kind == 'v' ? 0 : kind == 'c' ? 1 : 2];
    // Editing closes gaps after each edit, so the counts here agree with the rows the caller sees.
    // A mesh of 10 triangles wants 30 corner records.
    const std::size_t records = kind == 'v'   ? static_cast<std::size_t>(host->GetVertexCount())
                                : kind == 'c' ? static_cast<std::size_t>(host->GetTriangleCount()) * 3
                                              : static_cast<std::size_t>(host->GetTriangleCount());
    auto same = std::find_if(mine.begin(), mine.end(), [&](const VexCldMeshAttribute& a) { return a.name == name; });
    if (!column) {
      // Removing a name that is not there is no error.
      if (same != mine.end()) mine.erase(same);
    } else {
      if (column->Count() != records) {
        const char* what = kind == 'v' ? "vertex" : kind == 'c' ? "corner (3 per triangle)" : "triangle";
        throw std::invalid_argument("attribute \"" + name + "\": one record per " + what + " is expected (" +
                                    std::to_string(records) + "), not " + std::to_string(column->Count()));
      }
      if (same != mine.end()) {
        // The part names are taken over before the old column is overwritten, since the assignment
        // below replaces them.
        if (same->components == column->components) column->parts = same->parts;
        *same = std::move(*column);
      } else {
        mine.push_back(std::move(*column));
      }
    }
    host->SetAttributes(std::move(columns[0]), std::move(columns[1]), std::move(columns[2]));
    // Editing keeps fn's result in a variable, so fn has to return something; the value is not
    // used.
    return 0;
  });
}

void VexCldPyMesh::ForgetArrays() {
  // Dropping a Python reference needs the interpreter lock, which Editing holds again by the time
  // it calls this. Arrays the caller already has stay valid, as they own their data or keep its
  // owner alive.
  _vertices = py::none();
  _triangles = py::none();
}

void VexCldPyMesh::CloseGaps() {
  // Equal counts mean no id is unused, and the host is kept as it is. With 5 triangles of which id
  // 2 was removed, 5 differs from 4 and the rebuild numbers the rest 1 to 4.
  if (_host->GetTriangleCount() == _host->GetLiveTriangleCount()) return;
  ReplaceHost(CompactedKeepingVertices(*_host));
}

}  // namespace vexcld::python
