// Attribute columns as numpy arrays and back: shape (records, components), the column's type
// as the dtype, the bytes copied as they are.
#include <cstring>
#include <limits>
#include <stdexcept>

#include "py_mesh.h"

namespace vexcld::python {

namespace {

// Both directions rest on this mapping: AttributeArray takes the dtype of its new array from it,
// and AttributeFromArray searches it for the type that matches a given array. A further value type
// needs a case here and an entry in that search list.
py::dtype DtypeOf(VexCldValueType type) {
  switch (type) {
    case VexCldValueType::kInt8: return py::dtype::of<std::int8_t>();
    case VexCldValueType::kUInt8: return py::dtype::of<std::uint8_t>();
    case VexCldValueType::kInt16: return py::dtype::of<std::int16_t>();
    case VexCldValueType::kUInt16: return py::dtype::of<std::uint16_t>();
    case VexCldValueType::kInt32: return py::dtype::of<std::int32_t>();
    case VexCldValueType::kUInt32: return py::dtype::of<std::uint32_t>();
    case VexCldValueType::kFloat32: return py::dtype::of<float>();
    case VexCldValueType::kFloat64: return py::dtype::of<double>();
  }
  return py::dtype::of<double>();
}

}  // namespace

py::array AttributeArray(const VexCldMeshAttribute& column) {
  py::array array(DtypeOf(column.type),
                  std::vector<py::ssize_t>{static_cast<py::ssize_t>(column.Count()), column.components});
  // The length comes from the stored bytes, so they must amount to exactly Count() records of the
  // column's components. An empty column skips the copy, because an empty vector's data pointer
  // may be null, which memcpy does not allow even for zero bytes.
  if (!column.values.empty()) std::memcpy(array.mutable_data(), column.values.data(), column.values.size());
  return ReadOnly(array);
}

VexCldMeshAttribute AttributeFromArray(const std::string& name, const py::array& given) {
  // A name goes into file headers and statements as one word.
  bool word = !name.empty();
  // Bytes above 127 fail whether char is signed or not: 0xC3 reads as -61 or as 195, and both miss
  // the range.
  for (const char c : name) word = word && c > ' ' && c < 127;
  if (!word) {
    throw std::invalid_argument("attribute name \"" + name + "\": one word of printable ASCII is expected");
  }
  // Checked before any shape is read: a zero-dimensional array has no shape(0), a flat one no
  // shape(1).
  if (given.ndim() != 1 && given.ndim() != 2) {
    throw std::invalid_argument("attribute \"" + name + "\": an array of shape (n,) or (n, components) is "
                                "expected, not one of " + std::to_string(given.ndim()) + " dimensions");
  }
  // The upper bound keeps the cast to int below exact. Zero records are accepted: shape (0, 3)
  // passes.
  if (given.ndim() == 2 && (given.shape(1) < 1 || given.shape(1) > std::numeric_limits<int>::max())) {
    throw std::invalid_argument("attribute \"" + name + "\": at least 1 component is expected, not " +
                                std::to_string(given.shape(1)));
  }
  VexCldMeshAttribute column;
  column.name = name;
  column.components = given.ndim() == 1 ? 1 : static_cast<int>(given.shape(1));
  // A C-ordered copy in native byte order holds the records as the column does.
  const py::array packed = py::module_::import("numpy").attr("ascontiguousarray")(
      given, given.dtype().attr("newbyteorder")("="));
  // The search uses the packed dtype, so big-endian float32 input still matches kFloat32, while
  // int64 or bool matches nothing and is refused instead of converted.
  bool known = false;
  for (const VexCldValueType type :
       {VexCldValueType::kInt8, VexCldValueType::kUInt8, VexCldValueType::kInt16, VexCldValueType::kUInt16,
        VexCldValueType::kInt32, VexCldValueType::kUInt32, VexCldValueType::kFloat32,
        VexCldValueType::kFloat64}) {
    if (packed.dtype().equal(DtypeOf(type))) {
      column.type = type;
      known = true;
    }
  }
  if (!known) {
    throw std::invalid_argument("attribute \"" + name + "\": a dtype of int8, uint8, int16, uint16, int32, "
                                "uint32, float32 or float64 is expected, not " +
                                given.dtype().attr("name").cast<std::string>());
  }
  // Type and components must be set by now, since Resize is told only the number of records: shape
  // (4, 3) of float32 needs 48 bytes.
  column.Resize(static_cast<std::size_t>(given.shape(0)));
  if (!column.values.empty()) std::memcpy(column.values.data(), packed.data(), column.values.size());
  return column;
}

}  // namespace vexcld::python
