// OFF writer: the keyword with the prefixes of the vertex values it holds ([ST][C][N]OFF), the
// counts, `x y z` [normal] [colour] [uv] with the shortest decimals that read back as the same
// doubles, and `3 a b c` per triangle with its colour (of the attribute, or the face colours).
#include <string>

#include "mesh_io_internal.h"

namespace vexcld::io::detail {
namespace {

char* PutValues(char* p, const VexCldMeshAttribute* column, std::size_t record) {
  if (column == nullptr) return p;
  for (int k = 0; k < column->components; ++k) {
    *p++ = ' ';
    p = PutDouble(p, column->Get(record, k));
  }
  return p;
}

}  // namespace

void WriteOff(const MeshData& mesh, OutputBuffer& out) {
  const std::size_t vertices = mesh.coordinates.size() / 3;
  const std::size_t triangles = mesh.corners.size() / 3;
  const VexCldMeshAttribute* normal = FindAttribute(mesh.vertexAttributes, "normal", 3, 3);
  const VexCldMeshAttribute* colour = FindAttribute(mesh.vertexAttributes, "colour", 3, 4);
  const VexCldMeshAttribute* uv = FindAttribute(mesh.vertexAttributes, "uv", 2, 2);
  const VexCldMeshAttribute* faceColour = FindAttribute(mesh.triangleAttributes, "colour", 3, 4);
  const bool bytes = faceColour == nullptr && !mesh.faceColours.empty();
  const std::string keyword = std::string(uv != nullptr ? "ST" : "") + (colour != nullptr ? "C" : "") +
                              (normal != nullptr ? "N" : "") + "OFF";
  FacePlan faces(mesh, ~std::size_t{0});
  out.Append(keyword + "\n" + std::to_string(vertices) + " " + std::to_string(faces.Faces()) + " 0\n");
  WriteElements(out, vertices, [&](std::size_t v) {
    char* p = out.Space(12 * 32 + 8);
    for (std::size_t a = 3 * v; a < 3 * v + 3; ++a) {
      if (a > 3 * v) *p++ = ' ';
      p = PutDouble(p, mesh.coordinates[a]);
    }
    p = PutValues(PutValues(PutValues(p, normal, v), colour, v), uv, v);
    *p++ = '\n';
    out.Commit(p);
  });
  WriteElements(out, triangles, [&](std::size_t t) {
    const std::size_t fan = faces.TrianglesAt(t);
    if (fan == 0) return;
    char* p = out.Space(24);
    p = PutInt(p, static_cast<long long>(fan + 2));
    out.Commit(p);
    for (std::size_t j = 0; j < fan + 2; ++j) {
      p = out.Space(24);
      *p++ = ' ';
      p = PutInt(p, mesh.corners[FacePlan::Corner(t, j)]);
      out.Commit(p);
    }
    p = out.Space(4 * 32 + 3 * 24 + 8);
    p = PutValues(p, faceColour, t);
    for (std::size_t k = 0; bytes && k < 3; ++k) {
      *p++ = ' ';
      p = PutInt(p, mesh.faceColours[3 * t + k]);
    }
    *p++ = '\n';
    out.Commit(p);
  });
}

}  // namespace vexcld::io::detail
