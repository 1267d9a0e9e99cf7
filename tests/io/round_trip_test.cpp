// Every writer's file reads back as the mesh that was written: exactly the same doubles
// through PLY, OBJ and OFF, the float-rounded triangle soup through STL. Meshes the
// formats cannot hold are refused before any file is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "VexCldMeshIO.h"
#include "generated_meshes.h"
#include "mesh_files.h"

namespace {

using vexcld::io::Error;
using vexcld::io::Format;
using vexcld::io::MeshData;

MeshData FromGenerated(const vexcld::testing::GeneratedMesh& generated) {
  MeshData mesh;
  mesh.coordinates = generated.coordinates;
  mesh.corners = generated.corners;
  return mesh;
}

// Values whose decimal forms are hard to get right: signed zero, the smallest subnormal,
// the largest double, thirds, values just off a float.
MeshData AwkwardValues() {
  MeshData mesh;
  mesh.coordinates = {-0.0, 5e-324, std::numeric_limits<double>::max(), 1.0 / 3.0, -2.0 / 3.0, 0.1,
                      1e-300, -123456789.0123456789, std::nextafter(1.0, 2.0), 16777217.0, 1e22, -1e-7};
  mesh.corners = {0, 1, 2, 1, 3, 2, 3, 0, 2};
  return mesh;
}

// A torus with random colours and coordinates rounded to floats: the PLY writer stores floats.
MeshData FloatTorusWithColours() {
  MeshData mesh = FromGenerated(vexcld::testing::MakeTorus(200));
  for (double& value : mesh.coordinates) value = static_cast<float>(value);
  std::mt19937 random(7);
  mesh.faceColours.resize(mesh.corners.size());
  for (std::uint8_t& byte : mesh.faceColours) byte = static_cast<std::uint8_t>(random());
  return mesh;
}

// Bitwise equality, so that -0.0 and 0.0 differ.
void ExpectSameDoubles(const std::vector<double>& read, const std::vector<double>& written) {
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(std::memcmp(&read[i], &written[i], sizeof(double)), 0) << "value " << i << ": " << read[i] << " vs " << written[i];
  }
}

struct Sample {
  const char* label;
  MeshData mesh;
};

std::vector<Sample> Samples() {
  return {{"Torus", FromGenerated(vexcld::testing::MakeTorus(2000))},
          {"FloatTorusWithColours", FloatTorusWithColours()},
          {"AwkwardValues", AwkwardValues()},
          {"Empty", MeshData{}},
          {"VerticesOnly", MeshData{{1.5, 2.5, -3.5}, {}, {}, Format::Ply, false}}};
}

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.label; }

class RoundTripTest : public ::testing::TestWithParam<Sample> {};

TEST_P(RoundTripTest, PlyObjOffReadBackExactly) {
  const MeshData& mesh = GetParam().mesh;
  vexcld::testing::TempFolder folder;
  for (const char* file : {"out.ply", "out.obj", "out.off"}) {
    SCOPED_TRACE(file);
    const std::string path = folder.File(file);
    vexcld::io::WriteMesh(path, mesh);
    const MeshData read = vexcld::io::ReadMesh(path);
    ExpectSameDoubles(read.coordinates, mesh.coordinates);
    EXPECT_EQ(read.corners, mesh.corners);
    const bool ply = vexcld::io::FormatFromPath(file) == Format::Ply;
    EXPECT_EQ(read.faceColours, ply ? mesh.faceColours : std::vector<std::uint8_t>{});
    EXPECT_EQ(vexcld::testing::ReadBytes(path), vexcld::io::WriteMeshToMemory(mesh, read.format));
  }
}

TEST_P(RoundTripTest, StlReadsBackAsTheFloatSoup) {
  MeshData mesh = GetParam().mesh;
  for (double& value : mesh.coordinates) {
    if (std::abs(value) > std::numeric_limits<float>::max()) value = 0.5;  // STL refuses these
  }
  vexcld::testing::TempFolder folder;
  const std::string path = folder.File("out.stl");
  vexcld::io::WriteMesh(path, mesh);
  const MeshData read = vexcld::io::ReadMesh(path);
  EXPECT_TRUE(read.binary);
  std::vector<double> soup;
  for (const int v : mesh.corners) {
    for (int a = 0; a < 3; ++a) soup.push_back(static_cast<float>(mesh.coordinates[3 * static_cast<std::size_t>(v) + a]));
  }
  ExpectSameDoubles(read.coordinates, soup);
  ASSERT_EQ(read.corners.size(), mesh.corners.size());
  for (std::size_t c = 0; c < read.corners.size(); ++c) EXPECT_EQ(read.corners[c], static_cast<int>(c));
}

INSTANTIATE_TEST_SUITE_P(Meshes, RoundTripTest, ::testing::ValuesIn(Samples()),
                         [](const ::testing::TestParamInfo<Sample>& info) { return info.param.label; });

TEST(PlyWriterTest, StoresFloatsOnlyWhenEveryCoordinateIsAFloat) {
  MeshData mesh = FloatTorusWithColours();
  std::string bytes = vexcld::io::WriteMeshToMemory(mesh, Format::Ply);
  EXPECT_NE(bytes.find("property float x\n"), std::string::npos);
  EXPECT_NE(bytes.find("property uchar red\n"), std::string::npos);
  mesh.coordinates[4] = std::nextafter(mesh.coordinates[4], 10.0);
  bytes = vexcld::io::WriteMeshToMemory(mesh, Format::Ply);
  EXPECT_NE(bytes.find("property double x\n"), std::string::npos);
  const MeshData read = vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), Format::Ply, "mem.ply");
  ExpectSameDoubles(read.coordinates, mesh.coordinates);
}

// Meshes no format can hold: each is refused with a Write error naming the file, and a
// file already at the path stays as it was.
TEST(WriterRefusalTest, RefusedMeshLeavesTheFileAsItWas) {
  struct Refused {
    const char* label;
    MeshData mesh;
    const char* what;
  };
  const std::vector<double> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<Refused> cases = {
      {"index out of range", {triangle, {0, 1, 3}, {}, Format::Ply, false}, "vertex index 3"},
      {"negative index", {triangle, {0, -1, 2}, {}, Format::Ply, false}, "vertex index -1"},
      {"corners not in threes", {triangle, {0, 1}, {}, Format::Ply, false}, "not 3 per triangle"},
      {"coordinates not in threes", {{0, 0}, {}, {}, Format::Ply, false}, "not 3 per vertex"},
      {"colours of the wrong size", {triangle, {0, 1, 2}, {1, 2}, Format::Ply, false}, "not 3 per triangle"},
      {"nan", {{0, 0, 0, 1, std::nan(""), 0, 0, 1, 0}, {0, 1, 2}, {}, Format::Ply, false}, "not finite"},
      {"infinity", {{0, 0, 0, 1, 0, 0, 0, -HUGE_VAL, 0}, {0, 1, 2}, {}, Format::Ply, false}, "not finite"},
  };
  const Refused beyondFloat = {"beyond the float range", {{0, 0, 0, 1, 0, 0, 0, 1e39, 0}, {0, 1, 2}, {}, Format::Ply, false},
                               "beyond the float range"};
  vexcld::testing::TempFolder folder;
  for (const char* file : {"kept.ply", "kept.stl", "kept.obj", "kept.off"}) {
    const std::string path = folder.Write(file, "old content");
    std::vector<Refused> refused = cases;
    if (vexcld::io::FormatFromPath(file) == Format::Stl) refused.push_back(beyondFloat);
    for (const Refused& c : refused) {
      SCOPED_TRACE(std::string(file) + ": " + c.label);
      try {
        vexcld::io::WriteMesh(path, c.mesh);
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(error.GetKind(), Error::Kind::Write);
        EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.what), std::string::npos) << error.what();
      }
      EXPECT_EQ(vexcld::testing::ReadBytes(path), "old content");
    }
  }
}

TEST(WriterRefusalTest, UnknownExtensionAndMissingFolderAreWriteErrors) {
  vexcld::testing::TempFolder folder;
  const MeshData mesh = AwkwardValues();
  for (const std::string& path : {folder.File("mesh.txt"), folder.File("no/such/folder/mesh.ply")}) {
    try {
      vexcld::io::WriteMesh(path, mesh);
      ADD_FAILURE() << "no error for " << path;
    } catch (const Error& error) {
      EXPECT_EQ(error.GetKind(), Error::Kind::Write) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
    }
  }
}

// A device that refuses every write: the failure is reported, and the device stays.
TEST(WriterRefusalTest, FailedWriteIsAnErrorAndLeavesDevicesAlone) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  vexcld::testing::TempFolder folder;
  const std::string path = folder.File("full.ply");
  std::filesystem::create_symlink("/dev/full", path);
  try {
    vexcld::io::WriteMesh(path, FromGenerated(vexcld::testing::MakeTorus(2000)));
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.GetKind(), Error::Kind::Write);
    EXPECT_NE(std::string(error.what()).find("write failed"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

}  // namespace

// The records of a mesh large enough for several rounds of blocks filled on several
// threads, against one plain loop over the triangles: each record in its place, with the
// unit normal (zero for a degenerate triangle) and the float corners.
TEST(StlWriterTest, WritesEveryRecordInTriangleOrder) {
  MeshData mesh = FromGenerated(vexcld::testing::MakeTorus(1200000));
  mesh.corners[3 * 700001 + 2] = mesh.corners[3 * 700001];  // degenerate: zero normal
  const std::size_t triangles = mesh.corners.size() / 3;
  std::string expected(80, '\0');
  std::memcpy(expected.data(), "binary STL", 10);
  vexcld::testing::Pack(expected, static_cast<std::uint32_t>(triangles));
  for (std::size_t t = 0; t < triangles; ++t) {
    const double* v[3];
    for (int k = 0; k < 3; ++k) v[k] = &mesh.coordinates[3 * static_cast<std::size_t>(mesh.corners[3 * t + k])];
    double n[3];
    for (int a = 0; a < 3; ++a) {
      const int b = (a + 1) % 3, c = (a + 2) % 3;
      n[a] = (v[1][b] - v[0][b]) * (v[2][c] - v[0][c]) - (v[1][c] - v[0][c]) * (v[2][b] - v[0][b]);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int a = 0; a < 3; ++a) vexcld::testing::Pack(expected, length > 0.0 ? static_cast<float>(n[a] / length) : 0.0f);
    for (int k = 0; k < 3; ++k) {
      for (int a = 0; a < 3; ++a) vexcld::testing::Pack(expected, static_cast<float>(v[k][a]));
    }
    vexcld::testing::Pack<std::uint16_t>(expected, 0);
  }
  const std::string written = vexcld::io::WriteMeshToMemory(mesh, Format::Stl);
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t t = 0; t < triangles; ++t) {
    ASSERT_EQ(written.compare(84 + 50 * t, 50, expected, 84 + 50 * t, 50), 0) << "triangle " << t;
  }
  EXPECT_EQ(written.substr(0, 84), expected.substr(0, 84));
  vexcld::testing::TempFolder folder;
  vexcld::io::WriteMesh(folder.File("out.stl"), mesh);
  EXPECT_EQ(vexcld::testing::ReadBytes(folder.File("out.stl")), written);
}
