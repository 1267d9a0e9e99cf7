// The catalogue's operations on a mesh of the Python package: each query with its answer as
// numpy arrays of 0-based ids, each repair, check and clean with the command's JSON.
#ifndef VEXCLD_PYTHON_PY_OPERATIONS_H
#define VEXCLD_PYTHON_PY_OPERATIONS_H

#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "clean_attributes.h"
#include "py_mesh.h"

namespace vexcld::python {

// The limits and seed a query takes; seed is 0-based.
struct VexCldPyQuerySettings {
  int seed = 0;
  double normalLimit = 0.5;
  double angleDeg = 1.0;
  std::optional<double> longEdge;
};

// The settings of clean and of a repair step run alone, as the command's options of clean
// name them.
struct VexCldPyCleanSettings {
  std::optional<std::string> steps;          // comma-separated; the default steps otherwise
  double angleDeg = 0.0;
  std::optional<int> minZone;
  std::optional<std::string> weldTolerance;  // "D" or "Fd" (F times the box diagonal)
  std::optional<int> maxHoleEdges;
  bool refineHoles = false;
  bool watertight = false;
  unsigned int jobs = 1;
};

// The catalogue's queries and repairs, for the package to make its methods from: a list of
// dicts (name, kind "query" or "repair", key, meaning, limit, step, step_meaning, answers:
// the query a repair takes, default).
py::list Operations();

// Runs the query of that name (a member of the cleaner, as in the catalogue). Its answer:
// a 1-D int64 array of ids; an (n, 2) array of vertex-id pairs for edges; a structured array
// for records (zones, pairs); a list of arrays for the zones' triangles; (layers, ids) for
// the layers; a float for a length. Throws std::invalid_argument for an unknown name.
py::object RunQuery(VexCldPyMesh& mesh, const std::string& name,
                    const VexCldPyQuerySettings& settings);

// The component analysis the report's shape rows read, as a dict: watertight,
// winding_consistent, the counts of components (all, orientable, non-orientable, closed),
// boundary_loops, euler_number, bounds (min and max corners; None without triangles) and the
// signed volume (None unless watertight).
py::dict RunComponentAnalysis(VexCldPyMesh& mesh);

// Runs the step of `clean` of that name alone, as `clean --steps step` would; its entry of
// the summary's steps. provenance, when given, receives the map of the edit in the form of
// clean --map: for each row after it (every vertex, the live triangles) its row before it
// (-1 for one the step made).
py::object RunRepair(VexCldPyMesh& mesh, const std::string& step, VexCldPyCleanSettings settings,
                     tool::VexCldToolProvenance* provenance = nullptr);

// check's report of the mesh, as JSON text: that of `vexcld check --json` for the same mesh.
std::string CheckJson(VexCldPyMesh& mesh, double angleDeg, std::optional<double> longEdge,
                      unsigned int jobs);

// clean's steps on the mesh, which then holds the result compacted (as the command writes
// it); the summary as JSON text: before, after, steps, worse (not the verdict of
// --watertight, which the command alone gives). The attributes follow the mesh as the
// command's clean keeps them; provenance, when given, receives the map of clean --map: the
// row before the clean of each vertex and triangle after it (-1 for one a step made).
std::string CleanJson(VexCldPyMesh& mesh, const VexCldPyCleanSettings& settings,
                      tool::VexCldToolProvenance* provenance = nullptr);

// `vexcld check` on a file, printing to stdout as the command does; its exit code. A
// failure prints one line on stderr.
int RunCheckCommand(const std::string& path, bool json, double angleDeg,
                    std::optional<double> longEdge, unsigned int jobs, bool failOnDefects,
                    const std::string& failOnClasses, bool quiet);

}  // namespace vexcld::python

#endif
