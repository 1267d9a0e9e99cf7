// The extension module `vexcld._core`: the mesh, its operations and the command's check.
// The package's Python files build the documented interface on it.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "VexCldMeshIO.h"
#include "clean_attributes.h"
#include "VexCldRepair/repair_library.h"
#include "commands.h"
#include "py_mesh.h"
#include "py_operations.h"

namespace py = pybind11;
using vexcld::python::VexCldPyMesh;

namespace {

// clean's settings from keyword arguments of those names; None leaves a setting at its
// default.
vexcld::python::VexCldPyCleanSettings CleanSettings(const py::kwargs& options) {
  // Starts from the defaults, so an absent keyword and None come to the same. Only types are
  // converted here; CleanOptions checks the ranges later, before the mesh is locked.
  vexcld::python::VexCldPyCleanSettings settings;
  for (const auto& [key, value] : options) {
    const std::string name = py::cast<std::string>(key);
    if (value.is_none()) continue;
    if (name == "steps") {
      settings.steps = py::cast<std::string>(value);
    } else if (name == "angle") {
      settings.angleDeg = py::cast<double>(value);
    } else if (name == "min_zone") {
      settings.minZone = py::cast<int>(value);
    } else if (name == "weld_tolerance") {
      // Kept as text because a tolerance may be relative to the mesh's diagonal, which is known
      // only when the step runs. A Python number does not cast to a string and is refused.
      settings.weldTolerance = py::cast<std::string>(value);
    } else if (name == "max_hole_edges") {
      settings.maxHoleEdges = py::cast<int>(value);
    } else if (name == "refine_holes") {
      settings.refineHoles = py::cast<bool>(value);
    } else if (name == "watertight") {
      settings.watertight = py::cast<bool>(value);
    } else if (name == "jobs") {
      // The cast to unsigned refuses a negative number; 0 passes and CleanOptions raises it to 1.
      settings.jobs = py::cast<unsigned int>(value);
    } else {
      // Stops a misspelt keyword from being dropped unnoticed, which would run the clean with a
      // default the caller meant to change.
      throw std::invalid_argument("unknown setting " + name);
    }
  }
  return settings;
}

// A map of clean --map as {"vertices", "triangles"}: read-only int64 arrays.
py::object ProvenanceArrays(vexcld::tool::VexCldToolProvenance&& provenance) {
  // Each id vector is moved into its numpy array, not copied, so the count is taken first and the
  // provenance is spent afterwards.
  const auto rows = [](std::vector<long long>& ids) {
    const auto count = static_cast<py::ssize_t>(ids.size());
    return vexcld::python::Owning(std::move(ids), {count});
  };
  py::dict both;
  both["vertices"] = rows(provenance.vertices);
  both["triangles"] = rows(provenance.triangles);
  return both;
}

// The property KIND_attributes (a dict name -> read-only array of shape (records, components),
// the column's dtype), KIND_labels (name -> the labels of a column of indices into them) and
// the method set_KIND_attribute(name, array), None removing it.
void AddAttributeAccess(py::class_<VexCldPyMesh>& mesh, char kind, const std::string& word,
                        const std::string& records) {
  // The lambdas outlive this call, held by the Python class, so they capture kind by value and
  // nothing by reference.
  mesh.def_property_readonly(
      (word + "_attributes").c_str(),
      [kind](VexCldPyMesh& self) {
        // GetAttributes hands back copies and has released the mesh by the time it returns, so the
        // Python objects are built with the interpreter lock held and without blocking an edit.
        // Each access builds a new dict.
        py::dict columns;
        for (const VexCldMeshAttribute& column : self.GetAttributes(kind)) {
          columns[py::str(column.name)] = vexcld::python::AttributeArray(column);
        }
        return columns;
      },
      ("The " + word + " attributes, " + records + ": a dict of name -> read-only numpy array of "
       "shape (records, components) and the column's dtype (a copy: set_" + word +
       "_attribute changes them). Columns of labels (OBJ groups, objects, smoothing groups, "
       "materials) hold int32 indices.").c_str());
  mesh.def_property_readonly(
      (word + "_labels").c_str(),
      [kind](VexCldPyMesh& self) {
        py::dict labels;
        for (const VexCldMeshAttribute& column : self.GetAttributes(kind)) {
          // Columns without labels are left out, so a name found here tells the caller that its
          // values are indices into the list.
          if (!column.labels.empty()) labels[py::str(column.name)] = py::cast(column.labels);
        }
        return labels;
      },
      ("The labels of the " + word + " attributes that hold indices into them (OBJ groups, "
       "objects, smoothing groups, materials): a dict of name -> list of strings.").c_str());
  mesh.def(
      ("set_" + word + "_attribute").c_str(),
      [kind](VexCldPyMesh& self, const std::string& name, const py::object& values) {
        std::optional<VexCldMeshAttribute> column;
        // None leaves the column empty, which SetAttribute reads as a removal. Otherwise asarray
        // lets lists and scalars' sequences in and passes an array as it is. The conversion comes
        // before SetAttribute, so a bad dtype or shape is reported without the mesh being locked
        // or its cached arrays dropped.
        if (!values.is_none()) {
          const py::array array = py::module_::import("numpy").attr("asarray")(values);
          column = vexcld::python::AttributeFromArray(name, array);
        }
        self.SetAttribute(kind, name, std::move(column));
      },
      py::arg("name"), py::arg("values"),
      ("Sets the " + word + " attribute of that name (replacing one of that name), " + records +
       ": an array of shape (records,) or (records, components), of dtype int8, uint8, int16, "
       "uint16, int32, uint32, float32 or float64; None removes it. The repairs and clean "
       "keep it as the command's clean keeps a file's. \"normal\", \"colour\" and \"uv\" are "
       "the common attributes each format writes as its own; a value a format cannot hold "
       "(a text format's NaN) leaves the column out of that file, with a warning.").c_str());
}

}  // namespace

PYBIND11_MODULE(_core, module) {
  module.doc() = "The mesh cleaner's core, for the vexcld package.";

  // The library's errors as Python's, with its message: bad input is a ValueError, a file
  // that cannot be read or written an OSError. std::bad_alloc becomes MemoryError and
  // std::invalid_argument ValueError by pybind11's own rules.
  py::register_exception_translator([](std::exception_ptr failure) {
    // An exception that neither handler matches leaves this function again, and pybind11 then
    // offers it to the translators registered earlier, its own among them.
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const vexcld::tool::VexCldToolError& error) {
      // The exit code the command would end with decides the Python type: the output code gives
      // OSError and any other code ValueError.
      PyErr_SetString(error.GetExitCode() == vexcld::tool::kExitOutput ? PyExc_OSError
                                                                        : PyExc_ValueError,
                      error.what());
    } catch (const vexcld::io::Error& error) {
      PyErr_SetString(PyExc_OSError, error.what());
    }
  });

  // No holder is named, so pybind11 uses unique_ptr, which is also what the constructor below and
  // Read return; ownership passes to Python without a copy.
  py::class_<VexCldPyMesh> mesh(module, "Mesh",
                                "A triangle mesh: Mesh(vertices, triangles) from an (n, 3) array of "
                                "coordinates and an (m, 3) array of 0-based vertex indices, or "
                                "vexcld.read(path).");
  mesh.def(py::init([](const py::object& vertices, const py::object& triangles) {
             // Sequences become arrays; arrays pass as they are.
             py::module_ numpy = py::module_::import("numpy");
             // The interpreter lock is held on entry, as asarray needs it; the constructor itself
             // lets it go for the reading. Nested lists become arrays of numpy's default integer
             // or float type, which the constructor reads like any other.
             return std::make_unique<VexCldPyMesh>(numpy.attr("asarray")(vertices),
                                                   numpy.attr("asarray")(triangles));
           }),
           py::arg("vertices"), py::arg("triangles"))
      .def_static("_read", &VexCldPyMesh::Read, py::arg("path"), py::arg("jobs") = 1)
      .def_property_readonly("vertices", &VexCldPyMesh::Vertices)
      .def_property_readonly("triangles", &VexCldPyMesh::Triangles)
      .def_property_readonly("file", [](const VexCldPyMesh& mesh) { return mesh.GetFile(); })
      .def("_write", &VexCldPyMesh::Write, py::arg("path"), py::arg("overwrite"))
      .def(
          "_query",
          [](VexCldPyMesh& mesh, const std::string& name, int seed, double normalLimit,
             double angle, std::optional<double> length) {
            // Every setting is passed for every query. RunQuery checks only the one the named
            // query takes as its limit, so a missing length matters just to a query limited by
            // length. The seed stays 0-based here.
            vexcld::python::VexCldPyQuerySettings settings;
            settings.seed = seed;
            settings.normalLimit = normalLimit;
            settings.angleDeg = angle;
            settings.longEdge = length;
            return vexcld::python::RunQuery(mesh, name, settings);
          },
          py::arg("name"), py::arg("seed") = 0, py::arg("normal_limit") = 0.5,
          py::arg("angle") = 1.0, py::arg("length") = std::nullopt)
      .def("component_analysis", &vexcld::python::RunComponentAnalysis,
           "The mesh's components as check's shape rows count them, over the valid triangles "
           "and the vertices they use: watertight, winding_consistent, components, "
           "orientable_components, non_orientable_components, closed_components, "
           "boundary_loops, euler_number, bounds ({'min', 'max'} corners; None without "
           "triangles) and volume (signed; None unless watertight).")
      .def(
          "_repair",
          [](VexCldPyMesh& mesh, const std::string& step, bool map, const py::kwargs& options) {
            // Filled by the repair only when its address is passed. Without a map the null pointer
            // spares both the mapping and the rebuild that may have to come before it.
            vexcld::tool::VexCldToolProvenance provenance;
            // Keywords other than step and map land in options and go through CleanSettings. A
            // "steps" among them has no effect, since RunRepair puts the step in its place.
            py::object entry = vexcld::python::RunRepair(mesh, step, CleanSettings(options), map ? &provenance : nullptr);
            // The entry is the dict parsed from the step's JSON. The id arrays are added to it
            // directly as numpy arrays and do not pass through JSON text.
            if (map) entry["map"] = ProvenanceArrays(std::move(provenance));
            return entry;
          },
          py::arg("step"), py::arg("map") = false)
      .def("_check_json", &vexcld::python::CheckJson, py::arg("angle") = 1.0,
           py::arg("long_edge") = std::nullopt, py::arg("jobs") = 1u)
      .def(
          "_clean_json",
          [](VexCldPyMesh& mesh, bool map, const py::kwargs& options) {
            vexcld::tool::VexCldToolProvenance provenance;
            // The report stays JSON text, unlike the dict of _repair. This call must finish before
            // ProvenanceArrays empties the provenance it fills.
            std::string json = vexcld::python::CleanJson(mesh, CleanSettings(options), map ? &provenance : nullptr);
            // The result is a pair in both cases, its second item None without a map, so the
            // caller can unpack it without looking.
            return py::make_tuple(json, map ? ProvenanceArrays(std::move(provenance)) : py::none());
          },
          py::arg("map"));
  // Each call adds three names built from the word, here vertex_attributes, vertex_labels and
  // set_vertex_attribute. The letter has to be one the mesh's attribute methods test for, as they
  // take any letter but 'v' and 'c' for triangle.
  AddAttributeAccess(mesh, 'v', "vertex", "one record per vertex, a row of vertices");
  AddAttributeAccess(mesh, 'c', "corner",
                     "one record per corner: 3 per triangle, rows 3t, 3t + 1, 3t + 2 for the "
                     "corners of triangle t in the order of its row of triangles");
  AddAttributeAccess(mesh, 't', "triangle", "one record per triangle, a row of triangles");

  module.def("set_repair_threads", &vexcld::repair::SetRepairThreads, py::arg("threads"),
             "The most threads an operation of the repair library (the shape analysis of "
             "check, orientation, the splits, hole filling) starts: 0, the default, the "
             "machine's cores, at most 8; 1 keeps it on the calling thread. One setting for "
             "the process; answers do not depend on it.");
  module.def("get_repair_threads", &vexcld::repair::GetRepairThreads);
  module.def("_operations", &vexcld::python::Operations);
  // Works from a path and needs no Mesh. It returns the command's exit code, and the arguments
  // have no defaults here, so the caller passes each of them.
  module.def("_run_check", &vexcld::python::RunCheckCommand, py::arg("path"), py::arg("json"),
             py::arg("angle"), py::arg("long_edge"), py::arg("jobs"), py::arg("fail_on_defects"),
             py::arg("fail_on_classes"), py::arg("quiet"));
}
