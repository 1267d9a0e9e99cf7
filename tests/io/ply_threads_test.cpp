// The binary PLY reader on several threads against one: the same mesh for triangles with
// colours, for a file with a polygon among its faces, and the same first error for a bad
// face or vertex in any slice.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VexCldMeshIO.h"
#include "generated_meshes.h"

namespace {

using vexcld::io::Format;
using vexcld::io::MeshData;

// A float torus of 300000 triangles with face colours: uchar count, int indices, colours;
// with `quad`, triangles 1000 and 1001 made a fan stored as one face of 4 corners.
std::string TorusPly(bool quad = false) {
  const vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(300000);
  MeshData mesh;
  mesh.coordinates = torus.coordinates;
  for (double& value : mesh.coordinates) value = static_cast<float>(value);
  mesh.corners = torus.corners;
  mesh.faceColours.resize(mesh.corners.size());
  for (std::size_t i = 0; i < mesh.faceColours.size(); ++i) mesh.faceColours[i] = static_cast<std::uint8_t>(i * 7);
  if (quad) {
    int* c = &mesh.corners[3 * 1000];
    c[3] = c[0];
    c[4] = c[2];
    mesh.polygons = {1000, 2};
  }
  return vexcld::io::WriteMeshToMemory(mesh, Format::Ply);
}

MeshData Read(const std::string& bytes, unsigned threads) {
  return vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Ply, "a.ply", {.threads = threads});
}

std::string ErrorOf(const std::string& bytes, unsigned threads) {
  try {
    Read(bytes, threads);
  } catch (const vexcld::io::Error& error) {
    return error.what();
  }
  return "";
}

TEST(PlyThreadsTest, ReadsAsOneThreadDoes) {
  const std::string torus = TorusPly();
  const std::size_t faces = torus.find("end_header\n") + 11 + 150000 * 12;  // 150000 float vertices
  const std::size_t face = 13 + 3;                                          // count, 3 indices, colour
  const auto patched = [&](std::size_t at, const void* value, std::size_t n) {
    std::string bytes = torus;
    bytes.replace(at, n, static_cast<const char*>(value), n);
    return bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::int32_t outOfRange = 150000;
  const std::uint8_t four = 4;
  struct Case {
    const char* name;
    std::string bytes;
    bool fails;
  };
  const Case cases[] = {
      {"triangles with colours", torus, false},
      {"one quad among the triangles", TorusPly(true), false},
      // A count of 4 corners: the record sizes differ, the faces are read one by one and the
      // file ends short of its last face.
      {"a face count of 4", patched(faces + 200000 * face, &four, 1), true},
      {"vertex index out of range late", patched(faces + 299990 * face + 5, &outOfRange, 4), true},
      {"NaN vertex in a late slice", patched(faces - 12 * 100 + 4, &nan, 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = ErrorOf(c.bytes, 1);
    EXPECT_EQ(!error.empty(), c.fails) << error;
    for (const unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      if (c.fails) {
        EXPECT_EQ(ErrorOf(c.bytes, threads), error);
        continue;
      }
      const MeshData one = Read(c.bytes, 1);
      const MeshData many = Read(c.bytes, threads);
      EXPECT_EQ(many.coordinates, one.coordinates);
      EXPECT_EQ(many.corners, one.corners);
      EXPECT_EQ(many.faceColours, one.faceColours);
      EXPECT_EQ(many.polygons, one.polygons);
    }
  }
}

}  // namespace
