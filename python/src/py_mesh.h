// The mesh of the Python package: the host mesh every operation runs on, with the numpy
// arrays the caller sees. Every operation releases the interpreter lock; queries of one mesh
// run side by side, an edit has the mesh to itself.
#ifndef VEXCLD_PYTHON_PY_MESH_H
#define VEXCLD_PYTHON_PY_MESH_H

#include <atomic>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "VexCldIndexedMesh.h"
#include "VexCldMeshIO.h"
#include "diagnostics.h"

namespace vexcld::python {

namespace py = pybind11;

class VexCldPyMesh {
 public:
  // From an (n, 3) array of coordinates (any float or integer dtype) and an (m, 3) array of
  // 0-based vertex indices (any integer dtype), in any memory order. Each is read once, into
  // the host mesh; an array already in the layout `vertices` or `triangles` shows (float64 or
  // int32, C order) is also kept, as a read-only view. Throws std::invalid_argument for a bad
  // shape or dtype, or a corner outside the vertices.
  VexCldPyMesh(const py::array& vertices, const py::array& triangles);

  // Read from a file as the command reads it (an STL's equal points welded); file, format
  // and the load and build times are kept for the reports.
  static std::unique_ptr<VexCldPyMesh> Read(const std::string& path, unsigned int jobs);

  // The coordinates (n, 3) float64 and the corners (m, 3) int32, read-only, made from the
  // host mesh when first asked for after an edit.
  py::array Vertices();
  py::array Triangles();

  // Writes the mesh, every vertex kept, atomically, with its attributes and the file's
  // polygons that no edit changed, as clean writes them. Returns clean's warnings of what the
  // format cannot hold (and the material libraries an OBJ names that cannot be copied next to
  // it). Throws VexCldToolError (output).
  std::vector<std::string> Write(const std::string& path, bool overwrite);

  // Replaces the host by the compacted mesh, its attributes with it, the file's polygons
  // followed into the new ids. Only from within Editing (the host passed to fn).
  void ReplaceHost(VexCldIndexedMesh::Compacted&& compacted);

  // The columns of one kind: 'v' vertex, 'c' corner, 't' triangle.
  std::vector<VexCldMeshAttribute> GetAttributes(char kind);
  // Sets (or, given nullopt, removes) the column of that name of one kind; a column already of
  // that name is replaced, keeping its part names when the components agree. Throws
  // std::invalid_argument when the column does not hold one record per element.
  void SetAttribute(char kind, const std::string& name, std::optional<VexCldMeshAttribute> column);

  // Runs fn(host) with the interpreter lock released, other readers alongside.
  template <typename Fn>
  auto Reading(Fn&& fn) {
    py::gil_scoped_release release;
    std::shared_lock<std::shared_mutex> lock(_mutex);
    return fn(*_host);
  }

  // Runs fn(host) with the interpreter lock released and the mesh to itself; fn may replace
  // the host (never leaving it empty). Then triangles that were removed leave no gap in the ids: the host is built
  // again over the live triangles (every vertex kept), so that ids stay 0-based row numbers
  // of `triangles`.
  template <typename Fn>
  auto Editing(Fn&& fn) {
    struct Cleared {
      VexCldPyMesh& mesh;
      ~Cleared() { mesh.ForgetArrays(); }  // with the interpreter lock, on every path
    } cleared{*this};
    py::gil_scoped_release release;
    std::unique_lock<std::shared_mutex> lock(_mutex);
    ++_generation;
    auto result = [&] {
      try {
        return fn(_host);
      } catch (...) {
        CloseGaps();  // an edit that failed part way may have removed triangles
        throw;
      }
    }();
    CloseGaps();
    return result;
  }

  // What the reports say of the mesh's origin: the file and format it was read from (none
  // for arrays), and the load and build times.
  const std::optional<std::string>& GetFile() const { return _file; }
  const std::string& GetFormat() const { return _format; }
  const std::vector<std::pair<std::string, double>>& GetTimings() const { return _timings; }

 private:
  VexCldPyMesh() = default;
  // cache, or the array extract makes from the host, kept in cache unless an edit came
  // between.
  template <typename Extract>
  py::array Cached(py::object& cache, Extract extract);
  void ForgetArrays();
  void CloseGaps();

  std::shared_mutex _mutex;
  // Counts the edits, so that arrays made from the host while an edit waited are not kept.
  std::atomic<unsigned long long> _generation{0};
  std::unique_ptr<VexCldIndexedMesh> _host;
  py::object _vertices = py::none();   // none until asked for after an edit
  py::object _triangles = py::none();
  std::optional<std::string> _file;
  std::string _format;
  // What the file held beside the mesh (its polygons, material libraries, what its reader
  // passed over), for the writer and its warnings; none for a mesh made from arrays.
  io::MeshData _source;
  // The file's polygons that still stand, as (first triangle, count) of the host as built.
  std::vector<int> _polygons;
  std::vector<std::pair<std::string, double>> _timings;
};

// array, no longer writeable.
inline py::array ReadOnly(py::array array) {
  array.attr("flags").attr("writeable") = false;
  return array;
}

// A read-only numpy array of that shape that takes the vector over.
template <typename T>
py::array Owning(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto held = std::make_unique<std::vector<T>>(std::move(values));
  T* data = held->data();
  py::capsule owner(held.get(), [](void* p) { delete static_cast<std::vector<T>*>(p); });
  held.release();  // the capsule owns it now
  return ReadOnly(py::array_t<T>(std::move(shape), data, owner));
}

// Every vertex's coordinates, and the corners of the live triangles 0-based, of host; and
// the two as a compaction that keeps every vertex: with the vertex columns, and the records
// of the live triangles of the corner and triangle columns.
std::vector<double> ExtractCoordinates(VexCldIndexedMesh& host);
std::vector<int> ExtractCorners(VexCldIndexedMesh& host);
VexCldIndexedMesh::Compacted CompactedKeepingVertices(VexCldIndexedMesh& host);

// A column as a numpy array of shape (records, components) and its dtype; and a column of that
// name from an array of shape (records,) or (records, components) of one of the column types.
// Throws std::invalid_argument for another shape or dtype, or a name a file cannot hold.
py::array AttributeArray(const VexCldMeshAttribute& column);
VexCldMeshAttribute AttributeFromArray(const std::string& name, const py::array& array);

}  // namespace vexcld::python

#endif
