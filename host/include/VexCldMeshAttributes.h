// VexCldMeshAttribute: one column of data attached to the vertices, the triangle corners or
// the triangles of a mesh (normals, colours, texture coordinates, a file's own properties),
// held as the file stores it: a scalar type, a number of components per record, and the raw
// values in native byte order. Values are copied as bytes, so a column that is only carried
// along comes back bit for bit; Get and Set convert to and from double for interpolation.
//
// Names: "normal", "colour" and "uv" are the common attributes every format that holds them
// reads and writes under these names; any other name is a property of one format (a PLY
// property keeps its own name). parts, when not empty, are the file's names of the components
// (PLY: "nx", "ny", "nz"). A column with labels holds int32 indices into them (OBJ groups,
// objects, smoothing groups, materials: "group", "object", "smoothing", "material").
#ifndef VEXCLD_HOST_MESHATTRIBUTES_H
#define VEXCLD_HOST_MESHATTRIBUTES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

enum class VexCldValueType : std::uint8_t {
  kInt8, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kFloat32, kFloat64
};

inline std::size_t VexCldValueSize(VexCldValueType type) {
  switch (type) {
    case VexCldValueType::kInt8:
    case VexCldValueType::kUInt8: return 1;
    case VexCldValueType::kInt16:
    case VexCldValueType::kUInt16: return 2;
    case VexCldValueType::kInt32:
    case VexCldValueType::kUInt32:
    case VexCldValueType::kFloat32: return 4;
    case VexCldValueType::kFloat64: return 8;
  }
  return 1;
}

struct VexCldMeshAttribute {
  std::string name;
  VexCldValueType type = VexCldValueType::kFloat64;
  int components = 1;
  std::vector<std::string> parts;
  std::vector<std::string> labels;
  std::vector<unsigned char> values;  // records of `components` values of `type`

  std::size_t RecordBytes() const { return VexCldValueSize(type) * static_cast<std::size_t>(components); }
  std::size_t Count() const { return RecordBytes() == 0 ? 0 : values.size() / RecordBytes(); }
  void Resize(std::size_t records) { values.resize(records * RecordBytes()); }
  unsigned char* Record(std::size_t record) { return values.data() + record * RecordBytes(); }
  const unsigned char* Record(std::size_t record) const { return values.data() + record * RecordBytes(); }
  // Record `to` becomes a copy of record `from` of source (a column of the same layout).
  void CopyRecord(std::size_t to, const VexCldMeshAttribute& source, std::size_t from) {
    std::memcpy(Record(to), source.Record(from), RecordBytes());
  }

  double Get(std::size_t record, int component) const {
    const unsigned char* p = Record(record) + VexCldValueSize(type) * static_cast<std::size_t>(component);
    switch (type) {
      case VexCldValueType::kInt8: return Load<std::int8_t>(p);
      case VexCldValueType::kUInt8: return Load<std::uint8_t>(p);
      case VexCldValueType::kInt16: return Load<std::int16_t>(p);
      case VexCldValueType::kUInt16: return Load<std::uint16_t>(p);
      case VexCldValueType::kInt32: return Load<std::int32_t>(p);
      case VexCldValueType::kUInt32: return Load<std::uint32_t>(p);
      case VexCldValueType::kFloat32: return Load<float>(p);
      case VexCldValueType::kFloat64: return Load<double>(p);
    }
    return 0.0;
  }

  // Integer types take the nearest value in their range (NaN: 0); float rounds.
  void Set(std::size_t record, int component, double value) {
    unsigned char* p = Record(record) + VexCldValueSize(type) * static_cast<std::size_t>(component);
    switch (type) {
      case VexCldValueType::kInt8: return StoreInteger<std::int8_t>(p, value);
      case VexCldValueType::kUInt8: return StoreInteger<std::uint8_t>(p, value);
      case VexCldValueType::kInt16: return StoreInteger<std::int16_t>(p, value);
      case VexCldValueType::kUInt16: return StoreInteger<std::uint16_t>(p, value);
      case VexCldValueType::kInt32: return StoreInteger<std::int32_t>(p, value);
      case VexCldValueType::kUInt32: return StoreInteger<std::uint32_t>(p, value);
      case VexCldValueType::kFloat32: return Store(p, static_cast<float>(value));
      case VexCldValueType::kFloat64: return Store(p, value);
    }
  }

 private:
  template <typename T>
  static double Load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return static_cast<double>(value);
  }
  template <typename T>
  static void Store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof(T));
  }
  template <typename T>
  static void StoreInteger(unsigned char* p, double value) {
    const double low = static_cast<double>(std::numeric_limits<T>::min());
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    const double rounded = std::isnan(value) ? 0.0 : std::round(value);
    Store(p, static_cast<T>(rounded < low ? low : rounded > high ? high : rounded));
  }
};

#endif
