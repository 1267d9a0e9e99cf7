// PLY reader: ascii, binary_little_endian and binary_big_endian. From the `vertex` element
// it takes x, y, z (any scalar type); from the `face` element the `vertex_indices` (or
// `vertex_index`) list of any integer types, fanned into triangles, and uchar red, green,
// blue into faceColours. The vertex and face element's other scalar properties are kept as
// attributes by name and type: nx, ny, nz as "normal"; red, green, blue (alpha) of one type as
// "colour" (of the face: when not uchar); u, v (or s, t, texture_u, texture_v) as "uv"; any
// other as an attribute of its own name; a face's float `texcoord` list (u, v per corner) as
// the corner attribute "uv". Other lists and other elements are skipped and named in notKept.
#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "VexCldCommon/threads.h"
#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

enum class Scalar : std::uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

std::size_t SizeOf(Scalar type) {
  switch (type) {
    case Scalar::Int8:
    case Scalar::UInt8: return 1;
    case Scalar::Int16:
    case Scalar::UInt16: return 2;
    case Scalar::Int32:
    case Scalar::UInt32:
    case Scalar::Float32: return 4;
    case Scalar::Float64: return 8;
  }
  return 1;
}

bool IsInteger(Scalar type) { return type != Scalar::Float32 && type != Scalar::Float64; }

bool ParseScalar(std::string_view word, Scalar& type) {
  struct Name {
    const char* name;
    Scalar type;
  };
  static constexpr Name kNames[] = {
      {"char", Scalar::Int8},     {"int8", Scalar::Int8},       {"uchar", Scalar::UInt8},
      {"uint8", Scalar::UInt8},   {"short", Scalar::Int16},     {"int16", Scalar::Int16},
      {"ushort", Scalar::UInt16}, {"uint16", Scalar::UInt16},   {"int", Scalar::Int32},
      {"int32", Scalar::Int32},   {"uint", Scalar::UInt32},     {"uint32", Scalar::UInt32},
      {"float", Scalar::Float32}, {"float32", Scalar::Float32}, {"double", Scalar::Float64},
      {"float64", Scalar::Float64}};
  for (const Name& name : kNames) {
    if (word == name.name) {
      type = name.type;
      return true;
    }
  }
  return false;
}

enum class Role : std::uint8_t { Skip, X, Y, Z, Indices, Red, Green, Blue, Attribute, Texcoord };

struct Property {
  Role role = Role::Skip;
  bool list = false;
  std::string name;
  int attribute = -1;  // Role::Attribute: the column and the component in it
  int component = 0;
  Scalar type = Scalar::Float32;       // of the value, or of the list's items
  Scalar countType = Scalar::UInt8;    // of the list's count
};

struct Element {
  std::string name;
  std::uint64_t count = 0;
  std::size_t line = 0;  // of its header line, for messages
  std::vector<Property> properties;
  bool isVertex = false;
  bool isFace = false;
};

enum class Encoding { Ascii, Little, Big };

struct Header {
  Encoding encoding = Encoding::Ascii;
  std::vector<Element> elements;
  std::size_t dataOffset = 0;  // first byte after end_header
  std::size_t dataLine = 0;    // line of that byte, for ascii data
  std::uint64_t vertexCount = 0;
  bool colours = false;        // the face element has uchar red, green and blue
  std::vector<VexCldMeshAttribute> vertexColumns;  // empty columns for Role::Attribute
  std::vector<VexCldMeshAttribute> faceColumns;
  std::vector<VexCldMeshAttribute> cornerColumns;  // the face's texcoord list, as corner "uv"
  std::vector<std::string> notKept;
};

// A face's texcoord list (u, v per corner) into the corner column "uv": gathered while the
// face is read, then given to the corners of its fan once its corner count is known. An
// empty list is a face without texture (NaN); a list of another length drops the column,
// named in notKept.
class TexcoordList {
 public:
  explicit TexcoordList(MeshData& mesh)
      : _mesh(mesh), _column(mesh.cornerAttributes.empty() ? nullptr : &mesh.cornerAttributes[0]) {}
  void Clear() { _values.clear(); }
  void Add(double value) { _values.push_back(value); }
  void Finish(std::size_t corners) {
    if (_column == nullptr) return;
    if (_values.empty()) _values.assign(2 * corners, std::numeric_limits<double>::quiet_NaN());  // no texture
    if (_values.size() != 2 * corners) {
      _mesh.cornerAttributes.clear();
      _mesh.notKept.push_back("the PLY texcoord lists (not 2 values per corner on every face)");
      _column = nullptr;
      return;
    }
    std::size_t r = _column->Count();
    _column->Resize(r + 3 * (corners - 2));
    for (std::size_t j = 2; j < corners; ++j) {
      for (const std::size_t c : {std::size_t{0}, j - 1, j}) {
        _column->Set(r, 0, _values[2 * c]);
        _column->Set(r++, 1, _values[2 * c + 1]);
      }
    }
  }

 private:
  MeshData& _mesh;
  VexCldMeshAttribute* _column;
  std::vector<double> _values;
};

VexCldValueType ValueType(Scalar type) { return static_cast<VexCldValueType>(static_cast<int>(type)); }

// The common attributes and the property names that make them, in component order; the
// first `needed` names must all be there.
struct Grouping {
  const char* attribute;
  const char* names[4];
  int needed;
};
constexpr Grouping kGroupings[] = {
    {"normal", {"nx", "ny", "nz", nullptr}, 3},
    {"colour", {"red", "green", "blue", "alpha"}, 3},
    {"uv", {"u", "v", nullptr, nullptr}, 2},
    {"uv", {"s", "t", nullptr, nullptr}, 2},
    {"uv", {"texture_u", "texture_v", nullptr, nullptr}, 2},
    {"uv", {"texture_s", "texture_t", nullptr, nullptr}, 2},
};

// Gives every scalar property that is nothing else a column: a grouping when its names are
// there with one type, else a column of its own. Lists are named in notKept.
void AssignColumns(Element& element, std::vector<VexCldMeshAttribute>& columns, std::vector<std::string>& notKept) {
  auto free = [&](const char* name) -> Property* {
    for (Property& p : element.properties) {
      if (p.role == Role::Skip && !p.list && p.name == name) return &p;
    }
    return nullptr;
  };
  for (const Grouping& grouping : kGroupings) {
    Property* found[4] = {nullptr, nullptr, nullptr, nullptr};
    int count = 0;
    bool complete = true;
    for (int k = 0; k < 4 && grouping.names[k] != nullptr; ++k) {
      found[k] = free(grouping.names[k]);
      if (found[k] != nullptr && found[k]->type != (found[0] != nullptr ? found[0]->type : found[k]->type)) found[k] = nullptr;
      if (found[k] == nullptr) {
        complete = complete && k >= grouping.needed;
        if (k < grouping.needed) break;
        continue;
      }
      count = k + 1;
    }
    if (!complete || count < grouping.needed) continue;
    VexCldMeshAttribute column;
    column.name = grouping.attribute;
    column.type = ValueType(found[0]->type);
    column.components = 0;
    for (int k = 0; k < count; ++k) {
      if (found[k] == nullptr) break;
      found[k]->role = Role::Attribute;
      found[k]->attribute = static_cast<int>(columns.size());
      found[k]->component = column.components++;
      column.parts.push_back(found[k]->name);
    }
    columns.push_back(std::move(column));
  }
  for (Property& p : element.properties) {
    if (p.role != Role::Skip) continue;
    if (p.list) {
      notKept.push_back("the PLY list property \"" + p.name + "\" of \"" + element.name + "\"");
      continue;
    }
    VexCldMeshAttribute column;
    column.name = p.name;
    column.type = ValueType(p.type);
    column.parts = {p.name};
    p.role = Role::Attribute;
    p.attribute = static_cast<int>(columns.size());
    columns.push_back(std::move(column));
  }
  // The columns in the order of their first property in the file.
  std::vector<int> order;
  for (const Property& p : element.properties) {
    if (p.role == Role::Attribute && std::find(order.begin(), order.end(), p.attribute) == order.end()) {
      order.push_back(p.attribute);
    }
  }
  std::vector<VexCldMeshAttribute> sorted;
  std::vector<int> place(columns.size());
  for (const int column : order) {
    place[static_cast<std::size_t>(column)] = static_cast<int>(sorted.size());
    sorted.push_back(std::move(columns[static_cast<std::size_t>(column)]));
  }
  for (Property& p : element.properties) {
    if (p.role == Role::Attribute) p.attribute = place[static_cast<std::size_t>(p.attribute)];
  }
  columns = std::move(sorted);
}

// ---- Header ---------------------------------------------------------------------------------

Header ParseHeader(const unsigned char* data, std::size_t size, const std::string& name) {
  TextCursor text(data, size, name);
  Header header;
  text.SkipBlanks();
  if (text.Word() != "ply") text.Fail("not a PLY file: it does not begin with \"ply\"");
  text.SkipBlanks();
  if (!text.AtLineEnd()) text.Fail("not a PLY file: it does not begin with \"ply\"");
  text.SkipLine();
  bool format = false;
  Element* vertex = nullptr;
  Element* face = nullptr;
  for (;;) {
    if (text.AtEnd()) text.Fail("unexpected end of file in the header (no \"end_header\")");
    text.SkipBlanks();
    const std::string_view keyword = text.Word();
    text.SkipBlanks();
    if (keyword == "end_header") {
      text.SkipBlanks();
      if (!text.AtLineEnd()) text.Fail("unexpected text after \"end_header\"");
      text.SkipLine();
      break;
    }
    if (keyword.empty() || keyword == "comment" || keyword == "obj_info") {
      text.SkipLine();
      continue;
    }
    if (keyword == "format") {
      const std::string_view encoding = text.Word();
      if (encoding == "ascii") {
        header.encoding = Encoding::Ascii;
      } else if (encoding == "binary_little_endian") {
        header.encoding = Encoding::Little;
      } else if (encoding == "binary_big_endian") {
        header.encoding = Encoding::Big;
      } else {
        text.Fail("unknown PLY format \"" + std::string(encoding.substr(0, 24)) + "\"");
      }
      format = true;
    } else if (keyword == "element") {
      Element element;
      element.line = text.Line();
      element.name = std::string(text.Word());
      if (element.name.empty()) text.Fail("element without a name");
      const long long count = text.Integer("an element count");
      if (count < 0) text.Fail("negative element count");
      element.count = static_cast<std::uint64_t>(count);
      header.elements.push_back(std::move(element));
      // The pointers are taken again below: push_back may move the elements.
      vertex = face = nullptr;
      for (Element& e : header.elements) {
        if (e.isVertex) vertex = &e;
        if (e.isFace) face = &e;
      }
      Element& added = header.elements.back();
      if (added.name == "vertex" && vertex == nullptr) {
        added.isVertex = true;
        vertex = &added;
        if (added.count > INT_MAX) text.Fail("too many vertices: " + std::to_string(added.count));
        header.vertexCount = added.count;
      } else if (added.name == "face" && face == nullptr) {
        added.isFace = true;
        face = &added;
      } else if (added.name == "vertex" || added.name == "face") {
        text.Fail("a second \"" + added.name + "\" element");
      }
    } else if (keyword == "property") {
      if (header.elements.empty()) text.Fail("property before any element");
      Element& element = header.elements.back();
      Property property;
      const std::string_view type = text.Word();
      if (type == "list") {
        property.list = true;
        text.SkipBlanks();
        const std::string_view countType = text.Word();
        if (!ParseScalar(countType, property.countType) || !IsInteger(property.countType)) {
          text.Fail("list count type \"" + std::string(countType.substr(0, 24)) + "\" is not an integer type");
        }
        text.SkipBlanks();
        const std::string_view itemType = text.Word();
        if (!ParseScalar(itemType, property.type)) {
          text.Fail("unknown property type \"" + std::string(itemType.substr(0, 24)) + "\"");
        }
      } else if (!ParseScalar(type, property.type)) {
        text.Fail("unknown property type \"" + std::string(type.substr(0, 24)) + "\"");
      }
      text.SkipBlanks();
      const std::string_view propertyName = text.Word();
      if (propertyName.empty()) text.Fail("property without a name");
      property.name = std::string(propertyName);
      if (element.isVertex && !property.list) {
        if (propertyName == "x") property.role = Role::X;
        if (propertyName == "y") property.role = Role::Y;
        if (propertyName == "z") property.role = Role::Z;
      } else if (element.isFace) {
        if (property.list && (propertyName == "vertex_indices" || propertyName == "vertex_index")) {
          if (!IsInteger(property.type)) text.Fail("vertex indices of a floating-point type");
          property.role = Role::Indices;
        } else if (!property.list && property.type == Scalar::UInt8) {
          if (propertyName == "red") property.role = Role::Red;
          if (propertyName == "green") property.role = Role::Green;
          if (propertyName == "blue") property.role = Role::Blue;
        }
      }
      for (const Property& other : element.properties) {
        if (property.role != Role::Skip && other.role == property.role) {
          text.Fail("property \"" + std::string(propertyName) + "\" appears twice");
        }
      }
      element.properties.push_back(property);
    } else {
      text.Fail("unknown header keyword \"" + std::string(keyword.substr(0, 24)) + "\"");
    }
    text.SkipLine();
  }
  if (!format) text.Fail("the header has no \"format\" line");
  if (vertex == nullptr) text.Fail("the header has no \"vertex\" element");
  for (const Role role : {Role::X, Role::Y, Role::Z}) {
    if (std::none_of(vertex->properties.begin(), vertex->properties.end(),
                     [role](const Property& p) { return p.role == role; })) {
      ThrowAtLine(name, vertex->line, "the vertex element lacks one of x, y, z");
    }
  }
  if (face != nullptr) {
    int colourParts = 0;
    bool indices = false;
    for (const Property& p : face->properties) {
      indices = indices || p.role == Role::Indices;
      colourParts += p.role == Role::Red || p.role == Role::Green || p.role == Role::Blue;
    }
    if (!indices) ThrowAtLine(name, face->line, "the face element has no vertex_indices list");
    header.colours = colourParts == 3;
    if (!header.colours) {  // a part of a colour: kept as its own column
      for (Property& p : face->properties) {
        if (p.role == Role::Red || p.role == Role::Green || p.role == Role::Blue) p.role = Role::Skip;
      }
    }
    for (Property& p : face->properties) {
      if (p.list && p.role == Role::Skip && p.name == "texcoord" && !IsInteger(p.type) && header.cornerColumns.empty()) {
        p.role = Role::Texcoord;
        VexCldMeshAttribute uv;
        uv.name = "uv";
        uv.type = ValueType(p.type);
        uv.components = 2;
        header.cornerColumns.push_back(std::move(uv));
      }
    }
    AssignColumns(*face, header.faceColumns, header.notKept);
  }
  AssignColumns(*vertex, header.vertexColumns, header.notKept);
  for (const Element& e : header.elements) {
    if (!e.isVertex && !e.isFace && e.count > 0) {
      header.notKept.push_back("the PLY element \"" + e.name + "\" (" + std::to_string(e.count) + " records)");
    }
  }
  header.dataOffset = static_cast<std::size_t>(text.Position() - reinterpret_cast<const char*>(data));
  header.dataLine = text.Line();
  return header;
}

// One record of each column, filled property by property and then appended to the columns
// once per triangle of the face (once for a vertex).
class RecordBuffer {
 public:
  explicit RecordBuffer(std::vector<VexCldMeshAttribute>& columns) : _columns(columns) {
    for (const VexCldMeshAttribute& column : columns) {
      VexCldMeshAttribute one;
      one.type = column.type;
      one.components = column.components;
      one.Resize(1);
      _records.push_back(std::move(one));
    }
  }
  bool Empty() const { return _columns.empty(); }
  VexCldMeshAttribute& Of(const Property& p) { return _records[static_cast<std::size_t>(p.attribute)]; }
  // The value at p in the file's byte order (swap: the other order than this machine's).
  void Take(const Property& p, const unsigned char* at, bool swap) {
    VexCldMeshAttribute& one = Of(p);
    const std::size_t n = VexCldValueSize(one.type);
    unsigned char* to = one.Record(0) + n * static_cast<std::size_t>(p.component);
    for (std::size_t i = 0; i < n; ++i) to[i] = at[swap ? n - 1 - i : i];
  }
  void Append(std::size_t times) {
    for (std::size_t c = 0; c < _columns.size(); ++c) {
      for (std::size_t t = 0; t < times; ++t) {
        _columns[c].values.insert(_columns[c].values.end(), _records[c].values.begin(), _records[c].values.end());
      }
    }
  }

 private:
  std::vector<VexCldMeshAttribute>& _columns;
  std::vector<VexCldMeshAttribute> _records;
};

// ---- Binary data ----------------------------------------------------------------------------

template <typename T>
double LoadAsDouble(const unsigned char* p, bool big) {
  return static_cast<double>(Load<T>(p, big));
}

double LoadScalar(Scalar type, const unsigned char* p, bool big) {
  switch (type) {
    case Scalar::Int8: return static_cast<std::int8_t>(*p);
    case Scalar::UInt8: return *p;
    case Scalar::Int16: return LoadAsDouble<std::int16_t>(p, big);
    case Scalar::UInt16: return LoadAsDouble<std::uint16_t>(p, big);
    case Scalar::Int32: return LoadAsDouble<std::int32_t>(p, big);
    case Scalar::UInt32: return LoadAsDouble<std::uint32_t>(p, big);
    case Scalar::Float32: return LoadAsDouble<float>(p, big);
    case Scalar::Float64: return Load<double>(p, big);
  }
  return 0.0;
}

long long LoadInteger(Scalar type, const unsigned char* p, bool big) {
  switch (type) {
    case Scalar::Int8: return static_cast<std::int8_t>(*p);
    case Scalar::UInt8: return *p;
    case Scalar::Int16: return Load<std::int16_t>(p, big);
    case Scalar::UInt16: return Load<std::uint16_t>(p, big);
    case Scalar::Int32: return Load<std::int32_t>(p, big);
    case Scalar::UInt32: return Load<std::uint32_t>(p, big);
    case Scalar::Float32:
    case Scalar::Float64: break;  // the header admits only integer counts and indices
  }
  return 0;
}

class BinaryReader {
  // Records per thread below which another thread costs more than it saves.
  static constexpr std::size_t kMinRecordsPerThread = 1 << 16;
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

 public:
  BinaryReader(const unsigned char* data, std::size_t size, const Header& header,
               const std::string& name, MeshData& mesh, unsigned int threads)
      : _data(data), _size(size), _big(header.encoding == Encoding::Big),
        _swap(_big != (std::endian::native == std::endian::big)), _header(header),
        _name(name), _mesh(mesh), _threads(threads) {}

  void Read() {
    std::size_t offset = _header.dataOffset;
    for (const Element& element : _header.elements) {
      CheckRoom(element, offset);
      if (element.isVertex) {
        offset = ReadVertices(element, offset);
      } else if (element.isFace) {
        offset = ReadFaces(element, offset);
      } else {
        offset = SkipElement(element, offset);
      }
    }
  }

 private:
  // The smallest record of the element (lists empty, vertex index lists of 3), so that a
  // count the remaining bytes cannot hold fails before anything is reserved.
  static std::size_t MinimumRecord(const Element& element) {
    std::size_t bytes = 0;
    for (const Property& p : element.properties) {
      if (!p.list) {
        bytes += SizeOf(p.type);
      } else {
        bytes += SizeOf(p.countType) + (p.role == Role::Indices ? 3 * SizeOf(p.type) : 0);
      }
    }
    return bytes;
  }

  void CheckRoom(const Element& element, std::size_t offset) const {
    const std::size_t record = MinimumRecord(element);
    if (record == 0 || element.count == 0) return;
    const std::size_t room = (_size - offset) / record;
    if (element.count > room) {
      ThrowAtByte(_name, offset, "the header counts " + std::to_string(element.count) + " \"" +
                                     element.name + "\" records; the " + std::to_string(_size - offset) +
                                     " bytes left hold at most " + std::to_string(room));
    }
  }

  [[noreturn]] void Truncated(const Element& element, std::uint64_t record, std::size_t offset) const {
    ThrowAtByte(_name, offset, "unexpected end of file in \"" + element.name + "\" record " + std::to_string(record));
  }

  static bool AllFixed(const Element& element) {
    return std::none_of(element.properties.begin(), element.properties.end(),
                        [](const Property& p) { return p.list; });
  }

  std::size_t ReadVertices(const Element& element, std::size_t offset) {
    const std::size_t count = element.count;
    ResizeLarge(_mesh.coordinates, count * 3);
    double* out = _mesh.coordinates.data();
    if (AllFixed(element)) {
      // Fixed records: the room check above has covered every byte read here.
      std::size_t stride = 0;
      std::size_t at[3] = {0, 0, 0};
      Scalar type[3] = {Scalar::Float32, Scalar::Float32, Scalar::Float32};
      for (const Property& p : element.properties) {
        if (p.role == Role::X || p.role == Role::Y || p.role == Role::Z) {
          const int axis = static_cast<int>(p.role) - static_cast<int>(Role::X);
          at[axis] = stride;
          type[axis] = p.type;
        }
        stride += SizeOf(p.type);
      }
      const unsigned char* base = _data + offset;
      // Slices of the records on several threads, each noting its first value that is not
      // finite: the first of all is that of the first slice with one.
      std::vector<std::size_t> badAt(SliceThreads(count), kNone);
      common::RunOnSlices(badAt.size(), count, [&](std::size_t t, std::size_t begin, std::size_t end) {
        if (type[0] == Scalar::Float32 && type[1] == Scalar::Float32 && type[2] == Scalar::Float32) {
          ReadFixed<float>(base, stride, at, begin, end, out);
        } else if (type[0] == Scalar::Float64 && type[1] == Scalar::Float64 && type[2] == Scalar::Float64) {
          ReadFixed<double>(base, stride, at, begin, end, out);
        } else {
          for (std::size_t i = begin; i < end; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
              out[3 * i + axis] = LoadScalar(type[axis], base + i * stride + at[axis], _big);
            }
          }
        }
        for (std::size_t i = 3 * begin; i < 3 * end; ++i) {
          if (!std::isfinite(out[i])) {
            badAt[t] = i;
            return;
          }
        }
      });
      const std::size_t bad = *std::min_element(badAt.begin(), badAt.end());
      if (bad != kNone) {
        ThrowAtByte(_name, offset + bad / 3 * stride + at[bad % 3],
                    "vertex " + std::to_string(bad / 3) + " has a coordinate that is not finite");
      }
      ReadFixedColumns(element, base, stride, count);
      return offset + count * stride;
    }
    RecordBuffer record(_mesh.vertexAttributes);
    for (std::size_t i = 0; i < count; ++i) {
      for (const Property& p : element.properties) {
        if (p.list) {
          offset = SkipList(element, p, i, offset);
          continue;
        }
        const std::size_t bytes = SizeOf(p.type);
        if (_size - offset < bytes) Truncated(element, i, offset);
        if (p.role == Role::Attribute) {
          record.Take(p, _data + offset, _swap);
        } else if (p.role != Role::Skip) {
          const double value = LoadScalar(p.type, _data + offset, _big);
          if (!std::isfinite(value)) {
            ThrowAtByte(_name, offset, "vertex " + std::to_string(i) + " has a coordinate that is not finite");
          }
          out[3 * i + static_cast<int>(p.role) - static_cast<int>(Role::X)] = value;
        }
        offset += bytes;
      }
      record.Append(1);
    }
    return offset;
  }

  // The vertex columns of fixed records, each component copied from its place in the record.
  void ReadFixedColumns(const Element& element, const unsigned char* base, std::size_t stride, std::size_t count) {
    // Records of no bytes (only lists) come with no buffer: nothing to copy.
    if (count == 0 || base == nullptr) return;
    std::size_t at = 0;
    for (const Property& p : element.properties) {
      if (p.role == Role::Attribute) {
        VexCldMeshAttribute& column = _mesh.vertexAttributes[static_cast<std::size_t>(p.attribute)];
        if (column.values.empty()) ResizeLarge(column.values, count * column.RecordBytes());
        const std::size_t n = SizeOf(p.type);
        unsigned char* to = column.values.data() + n * static_cast<std::size_t>(p.component);
        const std::size_t step = column.RecordBytes();
        for (std::size_t i = 0; i < count; ++i, to += step) {
          const unsigned char* from = base + i * stride + at;
          for (std::size_t b = 0; b < n; ++b) to[b] = from[_swap ? n - 1 - b : b];
        }
      }
      at += SizeOf(p.type);
    }
  }

  template <typename T>
  void ReadFixed(const unsigned char* base, std::size_t stride, const std::size_t at[3],
                 std::size_t begin, std::size_t end, double* out) const {
    for (std::size_t i = begin; i < end; ++i) {
      const unsigned char* record = base + i * stride;
      out[3 * i] = static_cast<double>(Load<T>(record + at[0], _big));
      out[3 * i + 1] = static_cast<double>(Load<T>(record + at[1], _big));
      out[3 * i + 2] = static_cast<double>(Load<T>(record + at[2], _big));
    }
  }

  std::size_t SkipList(const Element& element, const Property& p, std::uint64_t record, std::size_t offset) const {
    const std::size_t countBytes = SizeOf(p.countType);
    if (_size - offset < countBytes) Truncated(element, record, offset);
    const long long items = LoadInteger(p.countType, _data + offset, _big);
    if (items < 0) ThrowAtByte(_name, offset, "negative list length in \"" + element.name + "\" record " + std::to_string(record));
    offset += countBytes;
    const std::size_t itemBytes = SizeOf(p.type);
    if (static_cast<std::size_t>(items) > (_size - offset) / itemBytes) Truncated(element, record, offset);
    return offset + static_cast<std::size_t>(items) * itemBytes;
  }

  // The layout nearly every writer uses: the index list first, with a uchar count and
  // 32-bit indices, then fixed-size properties (colours). Fanned straight into the arrays.
  static bool IsCommonFaceLayout(const Element& element) {
    const Property& first = element.properties.front();
    if (first.role != Role::Indices || first.countType != Scalar::UInt8) return false;
    if (first.type != Scalar::Int32 && first.type != Scalar::UInt32) return false;
    return std::none_of(element.properties.begin() + 1, element.properties.end(), [](const Property& p) { return p.list; });
  }

  std::size_t ReadCommonFaces(const Element& element, std::size_t offset) {
    std::size_t tail = 0;  // bytes after the list
    std::size_t colourAt[3] = {0, 0, 0};
    std::vector<std::pair<const Property*, std::size_t>> columnAt;  // attribute properties, their place
    for (auto p = element.properties.begin() + 1; p != element.properties.end(); ++p) {
      if (p->role == Role::Attribute) {
        columnAt.emplace_back(&*p, tail);
      } else if (p->role != Role::Skip) {
        colourAt[static_cast<int>(p->role) - static_cast<int>(Role::Red)] = tail;
      }
      tail += SizeOf(p->type);
    }
    RecordBuffer record(_mesh.triangleAttributes);
    const bool colours = _header.colours;
    const bool isSigned = element.properties.front().type == Scalar::Int32;
    const std::uint64_t vertexCount = _header.vertexCount;
    // Sized for triangles (the room check bounds the count); polygons grow the arrays.
    std::vector<int>& corners = _mesh.corners;
    std::vector<std::uint8_t>& faceColours = _mesh.faceColours;
    ResizeLarge(corners, element.count * 3);
    if (colours) ResizeLarge(faceColours, element.count * 3);
    if (record.Empty() && ReadTrianglesInSlices(element, offset, 1 + 12 + tail, colourAt)) {
      return offset + element.count * (1 + 12 + tail);
    }
    std::size_t used = 0;
    for (std::uint64_t f = 0; f < element.count; ++f) {
      if (_size == offset) Truncated(element, f, offset);
      const std::size_t k = _data[offset];
      if (k < 3) ThrowAtByte(_name, offset, "face " + std::to_string(f) + " has " + std::to_string(k) + " vertices");
      const std::size_t bytes = 1 + 4 * k + tail;
      if (_size - offset < bytes) Truncated(element, f, offset + 1);
      const std::size_t added = 3 * (k - 2);
      if (corners.size() - used < added) {
        corners.resize(std::max(2 * corners.size(), used + added));
        if (colours) faceColours.resize(corners.size());
      }
      const unsigned char* at = _data + offset + 1;
      std::uint32_t index[3];
      for (std::size_t j = 0; j < k; ++j, at += 4) {
        // One unsigned test covers both types: a negative int32 reads as a huge uint32.
        const std::uint32_t raw = Load<std::uint32_t>(at, _big);
        if (raw >= vertexCount) {
          const long long value = isSigned ? static_cast<std::int32_t>(raw) : static_cast<long long>(raw);
          ThrowAtByte(_name, static_cast<std::size_t>(at - _data),
                      "face " + std::to_string(f) + " has vertex index " + std::to_string(value) +
                          " (the file has " + std::to_string(vertexCount) + " vertices)");
        }
        index[j < 2 ? j : 2] = raw;
        if (j >= 2) {
          corners[used + 3 * (j - 2)] = static_cast<int>(index[0]);
          corners[used + 3 * (j - 2) + 1] = static_cast<int>(index[1]);
          corners[used + 3 * (j - 2) + 2] = static_cast<int>(raw);
          index[1] = raw;
        }
      }
      const unsigned char* properties = _data + offset + 1 + 4 * k;
      if (colours) {
        for (std::size_t t = used; t < used + added; t += 3) {
          for (int c = 0; c < 3; ++c) faceColours[t + c] = properties[colourAt[c]];
        }
      }
      if (!record.Empty()) {
        for (const auto& [p, place] : columnAt) record.Take(*p, properties + place, _swap);
        record.Append(k - 2);
      }
      if (k > 3) {
        _mesh.polygons.push_back(static_cast<int>(used / 3));
        _mesh.polygons.push_back(static_cast<int>(k - 2));
        ++_mesh.polygonsFanned;
      }
      used += added;
      offset += bytes;
    }
    corners.resize(used);
    if (colours) faceColours.resize(used);
    return offset;
  }

  // Threads for a pass over count records: one per kMinRecordsPerThread, at most _threads.
  std::size_t SliceThreads(std::size_t count) const {
    return std::max<std::size_t>(1, std::min<std::size_t>(_threads, count / kMinRecordsPerThread));
  }

  // The common face layout when every face is a triangle, so that records have one size
  // (`stride` bytes, colours at colourAt after the list): the records are filled in slices
  // on several threads. False, with the arrays to be filled again, when a face is no
  // triangle, names a vertex out of range or the bytes left cannot hold the records: the
  // face by face reading then finds the first fault, as without this pass.
  bool ReadTrianglesInSlices(const Element& element, std::size_t offset, std::size_t stride,
                             const std::size_t colourAt[3]) {
    const std::size_t count = element.count;
    const std::size_t threads = SliceThreads(count);
    if (threads < 2 || (_size - offset) / stride < count) return false;
    const std::uint64_t vertexCount = _header.vertexCount;
    int* corners = _mesh.corners.data();
    std::uint8_t* faceColours = _header.colours ? _mesh.faceColours.data() : nullptr;
    std::atomic<bool> plain{true};
    common::RunOnSlices(threads, count, [&](std::size_t, std::size_t begin, std::size_t end) {
      const unsigned char* at = _data + offset + begin * stride;
      for (std::size_t f = begin; f < end; ++f, at += stride) {
        const std::uint32_t a = Load<std::uint32_t>(at + 1, _big);
        const std::uint32_t b = Load<std::uint32_t>(at + 5, _big);
        const std::uint32_t c = Load<std::uint32_t>(at + 9, _big);
        // One unsigned test covers both index types: a negative int32 reads as a huge uint32.
        if (at[0] != 3 || a >= vertexCount || b >= vertexCount || c >= vertexCount) {
          plain.store(false, std::memory_order_relaxed);
          return;
        }
        corners[3 * f] = static_cast<int>(a);
        corners[3 * f + 1] = static_cast<int>(b);
        corners[3 * f + 2] = static_cast<int>(c);
        if (faceColours != nullptr) {
          for (int k = 0; k < 3; ++k) faceColours[3 * f + k] = at[13 + colourAt[k]];
        }
      }
    });
    return plain.load();
  }

  std::size_t ReadFaces(const Element& element, std::size_t offset) {
    if (IsCommonFaceLayout(element)) return ReadCommonFaces(element, offset);
    // Most faces are triangles: reserve for that, the fan of larger polygons grows it.
    ReserveLarge(_mesh.corners, element.count * 3);
    if (_header.colours) ReserveLarge(_mesh.faceColours, element.count * 3);
    std::uint8_t colour[3] = {0, 0, 0};
    RecordBuffer record(_mesh.triangleAttributes);
    TexcoordList texcoords(_mesh);
    for (std::uint64_t f = 0; f < element.count; ++f) {
      std::size_t triangles = 0;
      texcoords.Clear();
      for (const Property& p : element.properties) {
        if (p.role == Role::Indices) {
          offset = ReadIndices(element, p, f, offset, triangles);
          continue;
        }
        if (p.role == Role::Texcoord) {
          const std::size_t end = SkipList(element, p, f, offset);
          const std::size_t item = SizeOf(p.type);
          for (std::size_t at = offset + SizeOf(p.countType); at < end; at += item) {
            texcoords.Add(LoadScalar(p.type, _data + at, _big));
          }
          offset = end;
          continue;
        }
        if (p.list) {
          offset = SkipList(element, p, f, offset);
          continue;
        }
        const std::size_t bytes = SizeOf(p.type);
        if (_size - offset < bytes) Truncated(element, f, offset);
        if (p.role == Role::Attribute) {
          record.Take(p, _data + offset, _swap);
        } else if (p.role != Role::Skip) {
          colour[static_cast<int>(p.role) - static_cast<int>(Role::Red)] = _data[offset];
        }
        offset += bytes;
      }
      record.Append(triangles);
      texcoords.Finish(triangles + 2);
      if (triangles > 1) NotePolygon(_mesh, triangles);
      if (_header.colours) {
        for (std::size_t t = 0; t < triangles; ++t) _mesh.faceColours.insert(_mesh.faceColours.end(), colour, colour + 3);
      }
    }
    return offset;
  }

  std::size_t ReadIndices(const Element& element, const Property& p, std::uint64_t f, std::size_t offset,
                          std::size_t& triangles) {
    const std::size_t countBytes = SizeOf(p.countType);
    if (_size - offset < countBytes) Truncated(element, f, offset);
    const long long corners = LoadInteger(p.countType, _data + offset, _big);
    if (corners < 3) ThrowAtByte(_name, offset, "face " + std::to_string(f) + " has " + std::to_string(corners) + " vertices");
    offset += countBytes;
    const std::size_t indexBytes = SizeOf(p.type);
    if (static_cast<std::size_t>(corners) > (_size - offset) / indexBytes) Truncated(element, f, offset);
    const unsigned char* at = _data + offset;
    const long long vertexCount = static_cast<long long>(_header.vertexCount);
    PolygonFan fan(_mesh.corners);
    for (long long k = 0; k < corners; ++k, at += indexBytes) {
      const long long index = p.type == Scalar::Int32 ? Load<std::int32_t>(at, _big) : LoadInteger(p.type, at, _big);
      if (index < 0 || index >= vertexCount) {
        ThrowAtByte(_name, static_cast<std::size_t>(at - _data),
                    "face " + std::to_string(f) + " has vertex index " + std::to_string(index) +
                        " (the file has " + std::to_string(vertexCount) + " vertices)");
      }
      fan.Add(static_cast<int>(index));
    }
    triangles = static_cast<std::size_t>(corners) - 2;
    return offset + static_cast<std::size_t>(corners) * indexBytes;
  }

  std::size_t SkipElement(const Element& element, std::size_t offset) const {
    if (AllFixed(element)) return offset + element.count * MinimumRecord(element);  // room checked
    for (std::uint64_t i = 0; i < element.count; ++i) {
      for (const Property& p : element.properties) {
        if (p.list) {
          offset = SkipList(element, p, i, offset);
        } else {
          const std::size_t bytes = SizeOf(p.type);
          if (_size - offset < bytes) Truncated(element, i, offset);
          offset += bytes;
        }
      }
    }
    return offset;
  }

  const unsigned char* _data;
  std::size_t _size;
  bool _big;
  bool _swap;  // the file's byte order is not this machine's
  const Header& _header;
  const std::string& _name;
  MeshData& _mesh;
  unsigned int _threads;
};

// ---- ASCII data -----------------------------------------------------------------------------

class AsciiReader {
 public:
  AsciiReader(const unsigned char* data, std::size_t size, const Header& header,
              const std::string& name, MeshData& mesh)
      : _text(reinterpret_cast<const char*>(data) + header.dataOffset,
              reinterpret_cast<const char*>(data) + size, name, header.dataLine),
        _header(header), _name(name), _mesh(mesh) {}

  void Read() {
    for (const Element& element : _header.elements) {
      if (element.properties.empty()) continue;  // its records are empty
      CheckRoom(element);
      for (std::uint64_t i = 0; i < element.count; ++i) {
        _text.SkipSpace(false);
        if (_text.AtEnd()) {
          _text.Fail("unexpected end of file after " + std::to_string(i) + " of " +
                     std::to_string(element.count) + " \"" + element.name + "\" records");
        }
        if (element.isVertex) {
          ReadVertex(element);
        } else if (element.isFace) {
          ReadFace(element, i);
        } else {
          SkipRecord(element);
        }
      }
    }
  }

 private:
  // Each value takes at least two bytes (a digit and a separator); a record at least one
  // value per property. A count the text cannot hold fails before anything is reserved.
  void CheckRoom(const Element& element) {
    if (element.properties.empty() || element.count == 0) return;
    const std::size_t room = (_text.Remaining() + 1) / (2 * element.properties.size());
    if (element.count > room) {
      ThrowAtLine(_name, element.line, "the header counts " + std::to_string(element.count) + " \"" +
                                           element.name + "\" records; the " + std::to_string(_text.Remaining()) +
                                           " bytes of data hold at most " + std::to_string(room));
    }
    if (element.isVertex) ReserveLarge(_mesh.coordinates, element.count * 3);
    if (element.isFace) ReserveLarge(_mesh.corners, element.count * 3);
  }

  void Skip() {
    _text.SkipSpace(false);
    if (_text.Word().empty()) _text.Fail("unexpected end of file inside a record");
  }

  long long ListLength() {
    _text.SkipSpace(false);
    const long long items = _text.Integer("a list length");
    if (items < 0) _text.Fail("negative list length");
    return items;
  }

  // An attribute value of the property's type into the record.
  void Value(const Property& p, RecordBuffer& record) {
    _text.SkipSpace(false);
    VexCldMeshAttribute& one = record.Of(p);
    if (!IsInteger(p.type)) {
      one.Set(0, p.component, _text.Double("a property value"));
      return;
    }
    const long long value = _text.Integer("an integer property value");
    const std::size_t bits = 8 * SizeOf(p.type);
    const bool isSigned = p.type == Scalar::Int8 || p.type == Scalar::Int16 || p.type == Scalar::Int32;
    const long long high = isSigned ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
    const long long low = isSigned ? -high - 1 : 0;
    if (value < low || value > high) {
      _text.Fail("value " + std::to_string(value) + " of property \"" + p.name + "\" is out of its type's range");
    }
    one.Set(0, p.component, static_cast<double>(value));
  }

  void ReadVertex(const Element& element) {
    double xyz[3] = {0.0, 0.0, 0.0};
    for (const Property& p : element.properties) {
      if (p.list) {
        for (long long k = ListLength(); k > 0; --k) Skip();
      } else if (p.role == Role::Attribute) {
        Value(p, _vertexRecord);
      } else if (p.role != Role::Skip) {
        _text.SkipSpace(false);
        xyz[static_cast<int>(p.role) - static_cast<int>(Role::X)] = _text.Double("a coordinate");
      } else {
        Skip();
      }
    }
    _mesh.coordinates.insert(_mesh.coordinates.end(), xyz, xyz + 3);
    _vertexRecord.Append(1);
  }

  void ReadFace(const Element& element, std::uint64_t f) {
    std::uint8_t colour[3] = {0, 0, 0};
    long long triangles = 0;
    _texcoords.Clear();
    for (const Property& p : element.properties) {
      if (p.role == Role::Texcoord) {
        for (long long k = ListLength(); k > 0; --k) {
          _text.SkipSpace(false);
          _texcoords.Add(_text.Double("a texture coordinate"));
        }
        continue;
      }
      if (p.role == Role::Indices) {
        const long long corners = ListLength();
        if (corners < 3) _text.Fail("face " + std::to_string(f) + " has " + std::to_string(corners) + " vertices");
        const long long vertexCount = static_cast<long long>(_header.vertexCount);
        PolygonFan fan(_mesh.corners);
        for (long long k = 0; k < corners; ++k) {
          _text.SkipSpace(false);
          const long long index = _text.Integer("a vertex index");
          if (index < 0 || index >= vertexCount) {
            _text.Fail("face " + std::to_string(f) + " has vertex index " + std::to_string(index) +
                       " (the file has " + std::to_string(vertexCount) + " vertices)");
          }
          fan.Add(static_cast<int>(index));
        }
        triangles = corners - 2;
      } else if (p.list) {
        for (long long k = ListLength(); k > 0; --k) Skip();
      } else if (p.role == Role::Attribute) {
        Value(p, _faceRecord);
      } else if (p.role != Role::Skip) {
        _text.SkipSpace(false);
        const long long value = _text.Integer("a colour value");
        if (value < 0 || value > 255) _text.Fail("colour value " + std::to_string(value) + " is out of range");
        colour[static_cast<int>(p.role) - static_cast<int>(Role::Red)] = static_cast<std::uint8_t>(value);
      } else {
        Skip();
      }
    }
    if (_header.colours) {
      for (long long t = 0; t < triangles; ++t) _mesh.faceColours.insert(_mesh.faceColours.end(), colour, colour + 3);
    }
    _faceRecord.Append(static_cast<std::size_t>(triangles));
    _texcoords.Finish(static_cast<std::size_t>(triangles + 2));
    if (triangles > 1) NotePolygon(_mesh, static_cast<std::size_t>(triangles));
  }

  void SkipRecord(const Element& element) {
    for (const Property& p : element.properties) {
      if (p.list) {
        for (long long k = ListLength(); k > 0; --k) Skip();
      } else {
        Skip();
      }
    }
  }

  TextCursor _text;
  const Header& _header;
  const std::string& _name;
  MeshData& _mesh;
  RecordBuffer _vertexRecord{_mesh.vertexAttributes};
  RecordBuffer _faceRecord{_mesh.triangleAttributes};
  TexcoordList _texcoords{_mesh};
};

}  // namespace

MeshData ReadPly(const unsigned char* data, std::size_t size, const std::string& name, unsigned int threads) {
  const Header header = ParseHeader(data, size, name);
  MeshData mesh = EmptyMesh(Format::Ply, header.encoding != Encoding::Ascii);
  mesh.vertexAttributes = header.vertexColumns;
  mesh.triangleAttributes = header.faceColumns;
  mesh.cornerAttributes = header.cornerColumns;
  mesh.notKept = header.notKept;
  if (mesh.binary) {
    BinaryReader(data, size, header, name, mesh, threads).Read();
  } else {
    CheckNoNul(data, size, name);  // header and data: the whole file is text
    AsciiReader(data, size, header, name, mesh).Read();
  }
  return mesh;
}

}  // namespace vexcld::io::detail
