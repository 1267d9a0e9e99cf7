// Attributes through every clean step, and through the command's files.
//
// Each step runs alone on meshes that take it down its paths, with a vertex, corner and
// triangle record that names the input element; afterwards every kept element, found by its
// input id, still has its own records, and every element a step made has records by the
// host's rules (a new vertex a mean of input vertices, a new triangle and its corners records
// of input triangles). The command test checks the same through --map on OBJ, PLY and OFF.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clean_steps.h"
#include "core_runner.h"
#include "generated_meshes.h"
#include "mesh_files.h"
#include "operation_catalogue.h"
#include "operation_fixtures.h"
#include "VexCldMeshIO.h"

namespace {

using vexcld::tool::VexCldToolCleanOptions;

// Vertex value 1000 + v, vertex byte v, corner value 10 t + slot, triangle tag t (0-based ids).
void Attribute(VexCldIndexedMesh& mesh, int vertices, int triangles) {
  VexCldMeshAttribute value{"value", VexCldValueType::kFloat64, 1, {}, {}, {}};
  VexCldMeshAttribute byte{"byte", VexCldValueType::kUInt8, 1, {}, {}, {}};
  VexCldMeshAttribute corner{"uv", VexCldValueType::kFloat32, 1, {}, {}, {}};
  VexCldMeshAttribute tag{"tag", VexCldValueType::kInt32, 1, {}, {}, {}};
  value.Resize(static_cast<std::size_t>(vertices));
  byte.Resize(static_cast<std::size_t>(vertices));
  corner.Resize(3 * static_cast<std::size_t>(triangles));
  tag.Resize(static_cast<std::size_t>(triangles));
  for (int v = 0; v < vertices; ++v) {
    value.Set(static_cast<std::size_t>(v), 0, 1000 + v);
    byte.Set(static_cast<std::size_t>(v), 0, v);
  }
  for (int c = 0; c < 3 * triangles; ++c) corner.Set(static_cast<std::size_t>(c), 0, 10 * (c / 3) + c % 3);
  for (int t = 0; t < triangles; ++t) tag.Set(static_cast<std::size_t>(t), 0, t);
  mesh.SetAttributes({value, byte}, {corner}, {tag});
}

// The options of a JSON clean of input (written into folder) to output in folder.
VexCldToolCleanOptions JsonClean(const vexcld::testing::TempFolder& folder, const char* input,
                                 const std::string& bytes, const char* output) {
  VexCldToolCleanOptions options;
  options.input = folder.Write(input, bytes);
  options.output = folder.File(output);
  options.json = true;
  options.quiet = true;
  options.force = true;
  return options;
}

// The checks on the compacted mesh, by the input id of each element.
void ExpectRecordsFollowTheRules(const VexCldIndexedMesh& mesh, const std::vector<int>& inputCorners) {
  const VexCldIndexedMesh::Compacted out = mesh.GetCompacted();
  const int inputVertices = 1 + *std::max_element(inputCorners.begin(), inputCorners.end());
  const int inputTriangles = static_cast<int>(inputCorners.size() / 3);
  std::vector<int> input(out.vertexIds.size());
  for (std::size_t i = 0; i < out.vertexIds.size(); ++i) {
    input[i] = mesh.GetInputVertex(out.vertexIds[i]) - 1;
    const double value = out.vertexAttributes[0].Get(i, 0);
    const double byte = out.vertexAttributes[1].Get(i, 0);
    if (input[i] >= 0) {
      EXPECT_EQ(value, 1000 + input[i]) << "vertex " << i;
      EXPECT_EQ(byte, input[i]) << "vertex " << i;
    } else {  // a mean of input vertices
      EXPECT_TRUE(value >= 1000 && value < 1000 + inputVertices) << "vertex " << i << ": " << value;
      EXPECT_NEAR(byte, value - 1000, 1.0) << "vertex " << i;  // means of rounded means
    }
  }
  for (std::size_t t = 0; t < out.triangleIds.size(); ++t) {
    const int j = mesh.GetInputTriangle(out.triangleIds[t]) - 1;
    const double tag = out.triangleAttributes[0].Get(t, 0);
    std::set<int> slots;
    for (int k = 0; k < 3; ++k) {
      const double uv = out.cornerAttributes[0].Get(3 * t + static_cast<std::size_t>(k), 0);
      const int from = static_cast<int>(uv) / 10;
      const int slot = static_cast<int>(uv) % 10;
      EXPECT_TRUE(from >= 0 && from < inputTriangles && slot < 3) << "triangle " << t << ": " << uv;
      if (j < 0) continue;
      EXPECT_EQ(from, j) << "triangle " << t << " corner " << k;
      slots.insert(slot);
      // A corner at one of the input triangle's vertices has that vertex's record.
      const int v = input[static_cast<std::size_t>(out.corners[3 * t + static_cast<std::size_t>(k)])];
      for (int s = 0; s < 3; ++s) {
        if (v >= 0 && inputCorners[3 * static_cast<std::size_t>(j) + static_cast<std::size_t>(s)] == v) {
          EXPECT_EQ(slot, s) << "triangle " << t << " corner " << k;
        }
      }
    }
    if (j >= 0) {
      EXPECT_EQ(tag, j) << "triangle " << t;
      EXPECT_EQ(slots.size(), 3u) << "triangle " << t;
    } else {
      EXPECT_TRUE(tag >= 0 && tag < inputTriangles) << "triangle " << t;
    }
  }
}

// A 10 x 10 grid of unit squares with its middle 6 x 6 squares taken out (a hole to fill and
// refine), and vertex (1, 1) moved next to (1, 0): needles whose short edge collapses.
reliability::Fixture HoledGrid() {
  reliability::Fixture f;
  f.name = "HoledGrid";
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 10; ++x) f.xyz.insert(f.xyz.end(), {double(x), x == 1 && y == 1 ? 0.02 : double(y), 0.0});
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (x >= 2 && x < 8 && y >= 2 && y < 8) continue;
      const int a = 11 * y + x;
      f.corners.insert(f.corners.end(), {a, a + 1, a + 12, a, a + 12, a + 11});
    }
  }
  return f;
}

TEST(CoreAttributesTest, EveryStepKeepsTheRecordsOfWhatItKeepsAndGivesWhatItMakesRecordsByTheRules) {
  std::vector<reliability::Fixture> fixtures = reliability::AllFixtures();
  fixtures.push_back(HoledGrid());
  for (const vexcld::command::VexCldOperation& operation : vexcld::command::Catalogue()) {
    if (operation.step == nullptr) continue;
    for (const reliability::Fixture& fixture : fixtures) {
      SCOPED_TRACE(std::string(operation.step) + " on " + fixture.name);
      VexCldIndexedMesh mesh(fixture.xyz, fixture.corners);
      Attribute(mesh, static_cast<int>(fixture.xyz.size() / 3), static_cast<int>(fixture.corners.size() / 3));
      VexCldToolCleanOptions options;
      options.steps = operation.step;
      options.minZone = 4;
      options.angleDeg = 10.0;
      options.refineHoles = std::string(operation.step) == "fill-holes";
      const auto steps = vexcld::tool::SelectCleanSteps(options);
      vexcld::tool::VexCldToolProgress progress(false);
      vexcld::tool::RunCleanSteps(mesh, steps, vexcld::tool::CleanArguments(options, steps, 10.0), progress);
      ExpectRecordsFollowTheRules(mesh, fixture.corners);
    }
  }
}

// The command on files with attributes: every kept element's values, found through --map.
TEST(CoreAttributesTest, CleanKeepsTheAttributesOfEverySurvivingElementThroughTheMap) {
  vexcld::testing::TempFolder folder;
  struct Case {
    const char* file;
    std::string bytes;
    const char* output;
  };
  const Case cases[] = {
      // A duplicated vertex (welded), a repeated triangle and a corrupted one; UVs and normals.
      {"in.obj",
       "mtllib parts.mtl\nv 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 0.5 0.5 0.5\nv 1 1 0 0.25 0.25 0.25\n"
       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\nvn 0 0 1\nvn 0 0.6 0.8\n"
       "g a\nusemtl red\nf 1/1/1 2/2/1 3/3/2\ng b\nusemtl blue\nf 1/1/1 5/5/2 4/4/1\nf 1/1/1 2/2/1 3/3/2\nf 1 2 2\n",
       "out.obj"},
      {"in.ply",
       "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
       "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty float quality\n"
       "element face 4\nproperty list uchar int vertex_indices\nproperty uchar red\nproperty uchar green\n"
       "property uchar blue\nend_header\n0 0 0 255 0 0 0.5\n1 0 0 0 255 0 1.5\n1 1 0 0 0 255 2.5\n"
       "0 1 0 9 9 9 3.5\n1 1 0 7 7 7 4.5\n3 0 1 2 1 2 3\n3 0 4 3 4 5 6\n3 0 1 2 7 8 9\n3 0 1 1 10 11 12\n",
       "out.ply"},
      {"in.off",
       "COFF\n5 4 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 1\n1 1 0 0 0 1 1\n0 1 0 0.5 0.5 0.5 1\n1 1 0 0.1 0.2 0.3 0.4\n"
       "3 0 1 2 10 20 30\n3 0 4 3 40 50 60\n3 0 1 2 70 80 90\n3 0 1 1 1 2 3\n",
       "out.off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VexCldToolCleanOptions options;
    options.input = folder.Write(c.file, c.bytes);
    options.output = folder.File(c.output);
    options.map = folder.File(std::string(c.output) + ".json");
    options.quiet = true;
    options.force = true;
    ASSERT_EQ(vexcld::tooltest::Clean(options).exitCode, 0);
    const vexcld::io::MeshData in = vexcld::io::ReadMesh(options.input);
    const vexcld::io::MeshData out = vexcld::io::ReadMesh(options.output);
    std::ifstream mapFile(*options.map);
    const nlohmann::json map = nlohmann::json::parse(mapFile);
    const std::vector<long long> vertices = map["vertices"];
    const std::vector<long long> triangles = map["triangles"];
    ASSERT_EQ(vertices.size(), out.coordinates.size() / 3);
    ASSERT_EQ(triangles.size(), out.corners.size() / 3);
    EXPECT_EQ(triangles, (std::vector<long long>{0, 1}));  // the repeated and corrupted ones go
    ASSERT_EQ(in.vertexAttributes.size(), out.vertexAttributes.size());
    for (std::size_t a = 0; a < in.vertexAttributes.size(); ++a) {
      for (std::size_t v = 0; v < vertices.size(); ++v) {
        ASSERT_GE(vertices[v], 0);
        for (int k = 0; k < in.vertexAttributes[a].components; ++k) {
          EXPECT_EQ(out.vertexAttributes[a].Get(v, k), in.vertexAttributes[a].Get(static_cast<std::size_t>(vertices[v]), k))
              << in.vertexAttributes[a].name << " of vertex " << v;
        }
      }
    }
    const auto expectPerTriangle = [&](const std::vector<VexCldMeshAttribute>& was,
                                       const std::vector<VexCldMeshAttribute>& is, std::size_t per) {
      ASSERT_EQ(was.size(), is.size());
      for (std::size_t a = 0; a < was.size(); ++a) {
        for (std::size_t t = 0; t < triangles.size(); ++t) {
          for (std::size_t r = 0; r < per; ++r) {
            const std::size_t from = per * static_cast<std::size_t>(triangles[t]) + r;
            if (!was[a].labels.empty()) {  // the texts: a file's label numbers are its own
              EXPECT_EQ(is[a].labels[static_cast<std::size_t>(is[a].Get(t, 0))],
                        was[a].labels[static_cast<std::size_t>(was[a].Get(from, 0))]);
              continue;
            }
            for (int k = 0; k < was[a].components; ++k) {
              const double expected = was[a].Get(from, k);
              const double actual = is[a].Get(per * t + r, k);
              EXPECT_TRUE(actual == expected || (std::isnan(actual) && std::isnan(expected)))
                  << was[a].name << " of triangle " << t << ": " << actual << " for " << expected;
            }
          }
        }
      }
    };
    expectPerTriangle(in.cornerAttributes, out.cornerAttributes, 3);
    expectPerTriangle(in.triangleAttributes, out.triangleAttributes, 1);
    EXPECT_EQ(out.faceColours.size(), in.faceColours.empty() ? 0u : 6u);
    for (std::size_t t = 0; t < 3 * triangles.size() && !in.faceColours.empty(); ++t) {
      EXPECT_EQ(out.faceColours[t], in.faceColours[3 * static_cast<std::size_t>(triangles[t / 3]) + t % 3]);
    }
    EXPECT_EQ(out.materialLibraries, in.materialLibraries);
  }
}

// An OBJ output in another folder gets the material libraries beside it; one that is missing,
// or named outside the input's folder, is a warning.
TEST(CoreAttributesTest, CleanCopiesTheMaterialLibrariesBesideAnObjOutput) {
  vexcld::testing::TempFolder folder;
  folder.Write("parts.mtl", "newmtl red\n");
  folder.Write("other.mtl", "newmtl blue\n");
  std::filesystem::create_directory(folder.File("out"));
  const VexCldToolCleanOptions options = JsonClean(
      folder, "in.obj", "mtllib parts.mtl missing.mtl\nmtllib ../x.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "out/in.obj");
  const vexcld::tooltest::CoreRun run = vexcld::tooltest::Clean(options);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(vexcld::testing::ReadBytes(folder.File("out/parts.mtl")), "newmtl red\n");
  EXPECT_FALSE(std::filesystem::exists(folder.File("out/other.mtl")));
  const nlohmann::json warnings = nlohmann::json::parse(run.out)["warnings"];
  EXPECT_EQ(warnings, nlohmann::json({"material library missing.mtl is not beside the input: not copied",
                                      "material library ../x.mtl lies outside the input's folder: not copied"}));
}

// Polygons that no step touched stay whole; one a step changed, and every one under
// --triangulate, is written as triangles, and the warning says so.
TEST(CoreAttributesTest, CleanKeepsUntouchedPolygonsAndSaysWhichItTriangulated) {
  vexcld::testing::TempFolder folder;
  // The second quad's corner 7 is a copy of vertex 5: the weld re-points it.
  VexCldToolCleanOptions options = JsonClean(
      folder, "in.off", "OFF\n7 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n2 0 0\n2 1 0\n1 1 0\n4 0 1 2 3\n4 1 4 5 6\n", "out.off");
  for (const bool triangulate : {false, true}) {
    options.triangulate = triangulate;
    const vexcld::tooltest::CoreRun run = vexcld::tooltest::Clean(options);
    ASSERT_EQ(run.exitCode, 0);
    const vexcld::io::MeshData out = vexcld::io::ReadMesh(options.output);
    EXPECT_EQ(out.polygons, (triangulate ? std::vector<int>{} : std::vector<int>{0, 2}));
    EXPECT_EQ(nlohmann::json::parse(run.out)["warnings"],
              nlohmann::json({triangulate ? "2 of the input's 2 polygons were written as triangles (--triangulate)"
                                          : "1 of the input's 2 polygons was written as triangles (a step changed them)"}));
  }
}

// What the reader passed over is named in the warning as its reader names it.
TEST(CoreAttributesTest, CleanNamesWhatTheReaderPassedOver) {
  vexcld::testing::TempFolder folder;
  VexCldToolCleanOptions options = JsonClean(folder, "in.ply",
                                             "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                             "property float y\nproperty float z\nelement face 1\n"
                                             "property list uchar int vertex_indices\nelement edge 1\n"
                                             "property int vertex1\nproperty int vertex2\nend_header\n"
                                             "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n0 1\n",
                                             "out.ply");
  const vexcld::tooltest::CoreRun run = vexcld::tooltest::Clean(options);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(run.out)["warnings"],
            nlohmann::json({"the PLY element \"edge\" (1 records) of the input is not kept"}));
}

// A scan-like mesh: a torus with vertex colours and normals, duplicates and needles injected
// and triangles taken out, cleaned with --watertight: every kept element keeps its values
// (through the map), and the filled holes are new triangles in it.
TEST(CoreAttributesTest, AWatertightCleanOfAColouredScanKeepsEveryKeptVertexsColour) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(4000);
  vexcld::testing::InjectDuplicates(torus, 20);
  vexcld::testing::InjectNeedlesAndCaps(torus, 97);
  vexcld::io::MeshData in;
  in.coordinates = torus.coordinates;
  for (std::size_t t = 0; t < torus.corners.size() / 3; ++t) {
    if (t % 400 < 24) continue;  // holes
    in.corners.insert(in.corners.end(), torus.corners.begin() + static_cast<std::ptrdiff_t>(3 * t),
                      torus.corners.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
  }
  const std::size_t vertices = in.coordinates.size() / 3;
  VexCldMeshAttribute colour{"colour", VexCldValueType::kUInt8, 3, {}, {}, {}};
  VexCldMeshAttribute normal{"normal", VexCldValueType::kFloat32, 3, {}, {}, {}};
  colour.Resize(vertices);
  normal.Resize(vertices);
  for (std::size_t v = 0; v < vertices; ++v) {
    for (int k = 0; k < 3; ++k) {
      colour.Set(v, k, static_cast<double>((v * (k + 3)) % 256));
      normal.Set(v, k, in.coordinates[3 * v + static_cast<std::size_t>(k)]);
    }
  }
  in.vertexAttributes = {colour, normal};
  vexcld::testing::TempFolder folder;
  VexCldToolCleanOptions options;
  options.input = folder.File("scan.ply");
  vexcld::io::WriteMesh(options.input, in);
  options.output = folder.File("clean.ply");
  options.map = folder.File("map.csv");
  options.watertight = true;
  options.refineHoles = true;
  options.quiet = true;
  ASSERT_EQ(vexcld::tooltest::Clean(options).exitCode, 0);
  const vexcld::io::MeshData out = vexcld::io::ReadMesh(options.output);
  std::ifstream csv(*options.map);
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "element,output,input");
  std::vector<long long> map;
  long long madeTriangles = 0;
  while (std::getline(csv, line)) {
    const long long input = std::stoll(line.substr(line.rfind(',') + 1));
    if (line.rfind("vertex,", 0) == 0) map.push_back(input);
    madeTriangles += line.rfind("triangle,", 0) == 0 && input < 0;
  }
  ASSERT_EQ(map.size(), out.coordinates.size() / 3);
  ASSERT_EQ(out.vertexAttributes.size(), 2u);
  for (std::size_t v = 0; v < map.size(); ++v) {
    for (int k = 0; k < 3; ++k) {
      const double c = out.vertexAttributes[0].Get(v, k);
      if (map[v] < 0) {
        EXPECT_TRUE(c >= 0 && c <= 255);
        continue;
      }
      EXPECT_EQ(c, colour.Get(static_cast<std::size_t>(map[v]), k)) << "vertex " << v;
      EXPECT_EQ(out.vertexAttributes[1].Get(v, k), normal.Get(static_cast<std::size_t>(map[v]), k)) << "vertex " << v;
    }
  }
  EXPECT_GT(madeTriangles, 0);  // the holes were filled
}

// An OBJ's corner values that agree at every vertex reach PLY as vertex values; a seam's stay
// corner values, which PLY holds as the face's texcoord list.
TEST(CoreAttributesTest, CornerValuesThatAgreeAtEveryVertexBecomeVertexValuesInPly) {
  vexcld::testing::TempFolder folder;
  const VexCldToolCleanOptions options = JsonClean(
      folder, "in.obj",
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0.5 0.5\n"
      "vn 0 0 1\nvn 0 0.6 0.8\nf 1/1/1 2/2/1 3/3/2\nf 1/1/1 3/4/2 4/2/1\n",
      "out.ply");
  const vexcld::tooltest::CoreRun run = vexcld::tooltest::Clean(options);
  ASSERT_EQ(run.exitCode, 0);
  const vexcld::io::MeshData out = vexcld::io::ReadMesh(options.output);
  ASSERT_EQ(out.vertexAttributes.size(), 1u);
  EXPECT_EQ(out.vertexAttributes[0].name, "normal");
  std::vector<double> normals;
  for (std::size_t v = 0; v < 4; ++v) normals.push_back(out.vertexAttributes[0].Get(v, 2));
  EXPECT_EQ(normals, (std::vector<double>{1, 1, 0.8, 1}));
  EXPECT_FALSE(nlohmann::json::parse(run.out).contains("warnings"));
  const vexcld::io::MeshData in = vexcld::io::ReadMesh(options.input);
  ASSERT_EQ(out.cornerAttributes.size(), 1u);
  EXPECT_EQ(out.cornerAttributes[0].name, "uv");
  for (std::size_t c = 0; c < 6; ++c) {
    for (int k = 0; k < 2; ++k) EXPECT_EQ(out.cornerAttributes[0].Get(c, k), in.cornerAttributes[0].Get(c, k));
  }
}

}  // namespace
