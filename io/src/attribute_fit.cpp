// Which attributes each format holds: the names of their components in a file, finding the
// common ones, and the phrases naming what a format cannot hold.
#include <cmath>
#include <string>
#include <vector>

#include "mesh_io_internal.h"

namespace vexcld::io {
namespace detail {

// The attribute's own part names win when there is one per component. Otherwise a common name
// takes its row of the table, and any other attribute gets numbered names: "weight" with 2
// components gives weight_0 and weight_1.
std::vector<std::string> PartNames(const VexCldMeshAttribute& attribute) {
  if (static_cast<int>(attribute.parts.size()) == attribute.components) return attribute.parts;
  static constexpr const char* kCommon[][4] = {
      {"normal", "nx", "ny", "nz"}, {"colour", "red", "green", "blue"}, {"uv", "u", "v", "w"}};
  std::vector<std::string> names;
  for (const auto& common : kCommon) {
    if (attribute.name == common[0] && attribute.components <= 4) {
      // Index 0 of the row is the attribute name, hence k + 1. The row has only three part names,
      // so a fourth component becomes "alpha": a "colour" of 4 gives red, green, blue, alpha.
      for (int k = 0; k < attribute.components; ++k) names.push_back(k < 3 ? common[k + 1] : "alpha");
      return names;
    }
  }
  // Reached only after the table, so a "uv" of one component is still named "u" and not "uv".
  if (attribute.components == 1) return {attribute.name};
  for (int k = 0; k < attribute.components; ++k) names.push_back(attribute.name + "_" + std::to_string(k));
  return names;
}

namespace {

// True when each record is wholly finite or, with noneAllowed, wholly NaN, which stands for a
// record without a value. With 3 components, (NaN, NaN, NaN) can pass but (0, NaN, 1) cannot, and
// an infinity fails either way.
bool Decimal(const VexCldMeshAttribute& attribute, bool noneAllowed) {
  for (std::size_t r = 0; r < attribute.Count(); ++r) {
    int finite = 0;
    int none = 0;
    for (int k = 0; k < attribute.components; ++k) {
      const double value = attribute.Get(r, k);
      finite += std::isfinite(value);
      none += std::isnan(value);
    }
    if (finite != attribute.components && !(noneAllowed && none == attribute.components)) return false;
  }
  return true;
}

}  // namespace

// Gives the first attribute that meets all the conditions, so one that fails them does not hide a
// later one of the same name. The result points into the vector passed in: callers compare that
// address, and it lasts only as long as the vector's elements stay in place.
const VexCldMeshAttribute* FindAttribute(const std::vector<VexCldMeshAttribute>& attributes,
                                         std::string_view name, int minComponents, int maxComponents,
                                         bool noneAllowed) {
  for (const VexCldMeshAttribute& attribute : attributes) {
    // Decimal comes last because it may scan all the records; the cheap tests rule out most
    // candidates first.
    if (attribute.name == name && attribute.labels.empty() && attribute.components >= minComponents &&
        attribute.components <= maxComponents && Decimal(attribute, noneAllowed)) {
      return &attribute;
    }
  }
  return nullptr;
}

// Unlike FindAttribute, this tests the value type and not the values, so records that are not
// finite do not exclude an attribute here.
const VexCldMeshAttribute* PlyTexcoords(const std::vector<VexCldMeshAttribute>& corner) {
  for (const VexCldMeshAttribute& a : corner) {
    if (a.name == "uv" && a.labels.empty() && a.components == 2 &&
        (a.type == VexCldValueType::kFloat32 || a.type == VexCldValueType::kFloat64)) {
      return &a;
    }
  }
  return nullptr;
}

bool IsObjLabel(const VexCldMeshAttribute& attribute) {
  if (attribute.labels.empty()) return false;
  for (const char* name : {"group", "object", "smoothing", "material"}) {
    if (attribute.name == name) return true;
  }
  return false;
}

// Compares addresses, so attribute must be an element of vertex itself, not a copy. When two
// attributes qualify under one name, only the first is a column.
bool IsObjVertexColumn(const std::vector<VexCldMeshAttribute>& vertex, const VexCldMeshAttribute& attribute) {
  return &attribute == FindAttribute(vertex, "colour", 3, 3) || &attribute == FindAttribute(vertex, "normal", 3, 3) ||
         &attribute == FindAttribute(vertex, "uv", 1, 3);
}

bool IsObjCornerColumn(const std::vector<VexCldMeshAttribute>& corner, const VexCldMeshAttribute& attribute) {
  // Corners may lack a normal or uv, so all-NaN records are accepted here, though not for
  // vertices.
  return &attribute == FindAttribute(corner, "normal", 3, 3, true) || &attribute == FindAttribute(corner, "uv", 1, 3, true);
}

bool IsOffVertexColumn(const std::vector<VexCldMeshAttribute>& vertex, const VexCldMeshAttribute& attribute) {
  return &attribute == FindAttribute(vertex, "colour", 3, 4) || &attribute == FindAttribute(vertex, "normal", 3, 3) ||
         &attribute == FindAttribute(vertex, "uv", 2, 2);
}

}  // namespace detail

namespace {

std::string Phrase(const char* scope, const VexCldMeshAttribute& attribute) {
  return std::string(scope) + " attribute \"" + attribute.name + "\"";
}

}  // namespace

std::vector<std::string> GetUnwritableParts(const MeshData& mesh, Format format) {
  using namespace detail;
  std::vector<std::string> lost;
  for (const VexCldMeshAttribute& a : mesh.vertexAttributes) {
    // STL matches none of the three formats, so the chain ends false and every attribute is
    // reported.
    const bool kept = format == Format::Ply   ? IsPlyColumn(a)
                      : format == Format::Obj ? IsObjVertexColumn(mesh.vertexAttributes, a)
                      : format == Format::Off && IsOffVertexColumn(mesh.vertexAttributes, a);
    if (!kept) lost.push_back(Phrase("vertex", a));
  }
  for (const VexCldMeshAttribute& a : mesh.cornerAttributes) {
    const bool kept = format == Format::Obj   ? IsObjCornerColumn(mesh.cornerAttributes, a)
                      : format == Format::Ply && &a == PlyTexcoords(mesh.cornerAttributes);
    if (!kept) lost.push_back(Phrase("corner", a));
  }
  for (const VexCldMeshAttribute& a : mesh.triangleAttributes) {
    const bool kept = format == Format::Ply   ? IsPlyColumn(a)
                      : format == Format::Obj ? IsObjLabel(a)
                      : format == Format::Off && &a == FindAttribute(mesh.triangleAttributes, "colour", 3, 4);
    if (!kept) lost.push_back(Phrase("triangle", a));
  }
  // For OFF, the face colours count as held only when no triangle "colour" attribute qualifies;
  // when one does, it takes their place and they are reported as lost.
  const bool offColours = format == Format::Off && FindAttribute(mesh.triangleAttributes, "colour", 3, 4) == nullptr;
  if (!mesh.faceColours.empty() && format != Format::Ply && !offColours) lost.push_back("face colours");
  if (!mesh.materialLibraries.empty() && format != Format::Obj) lost.push_back("material libraries (mtllib)");
  return lost;
}

}  // namespace vexcld::io
