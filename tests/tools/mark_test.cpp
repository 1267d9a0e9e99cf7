// vexcld mark: a PLY whose face colours name the first defect class of each triangle.
#include <array>
#include <map>
#include <sstream>

#include "VexCldMeshIO.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

std::array<int, 3> Colour(const io::MeshData& mesh, std::size_t triangle) {
  return {mesh.faceColours[3 * triangle], mesh.faceColours[3 * triangle + 1],
          mesh.faceColours[3 * triangle + 2]};
}

TEST(MarkTest, ColoursEachTriangleByItsFirstClass) {
  TempDir dir;
  const std::string input = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  const std::string output = dir / "marked.ply";
  const nlohmann::json legend = ParseJson(RunTool({"mark", "--json", input, "-o", output}, dir));
  const io::MeshData marked = io::ReadMesh(output);
  const io::MeshData original = io::ReadMesh(input);
  ASSERT_EQ(marked.corners, original.corners);
  ASSERT_EQ(marked.faceColours.size(), marked.corners.size());

  std::map<std::string, std::array<int, 3>> colours;
  long long total = 0;
  for (const auto& entry : legend["legend"]) {
    colours[entry["class"]] = {entry["rgb"][0], entry["rgb"][1], entry["rgb"][2]};
    total += entry["triangles"].get<long long>();
  }
  EXPECT_EQ(total, static_cast<long long>(marked.corners.size() / 3));
  // Triangles of the sample, 0-based: 18 the fin, 19 the zero-area one, 22 the reversed
  // copy, 24 the sliver wing of the bow tie (its tip is non-manifold, which comes first),
  // 25 the one naming a vertex twice.
  EXPECT_EQ(Colour(marked, 18), colours.at("non-manifold edge"));
  EXPECT_EQ(Colour(marked, 19), colours.at("small angle"));
  EXPECT_EQ(Colour(marked, 22), colours.at("duplicated"));
  EXPECT_EQ(Colour(marked, 24), colours.at("non-manifold vertex"));
  EXPECT_EQ(Colour(marked, 25), colours.at("corrupted"));

  const std::string closed = dir / "closed.off";
  WriteBytes(closed, ClosedTetraOff());
  const RunResult plain = RunTool({"mark", closed, "-o", dir / "closed.ply"}, dir);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find("clean"), std::string::npos);
  const io::MeshData tetra = io::ReadMesh(dir / "closed.ply");
  for (std::size_t t = 0; t < 4; ++t) EXPECT_EQ(Colour(tetra, t), colours.at("clean"));
}

// Each vertex has the colour of its triangle of the first class, in legend order.
TEST(MarkTest, ColoursEachVertexByTheFirstClassOfItsTriangles) {
  TempDir dir;
  const std::string input = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  const std::string output = dir / "marked.ply";
  const nlohmann::json legend = ParseJson(RunTool({"mark", "--json", input, "-o", output}, dir));
  const io::MeshData marked = io::ReadMesh(output);
  std::map<std::array<int, 3>, std::size_t> rank;
  for (const auto& entry : legend["legend"]) {
    rank.emplace(std::array<int, 3>{entry["rgb"][0], entry["rgb"][1], entry["rgb"][2]}, rank.size());
  }
  ASSERT_EQ(marked.vertexAttributes.size(), 1u);
  const VexCldMeshAttribute& colour = marked.vertexAttributes[0];
  ASSERT_EQ(colour.name, "colour");
  std::vector<std::size_t> first(marked.coordinates.size() / 3, rank.size() - 1);
  for (std::size_t c = 0; c < marked.corners.size(); ++c) {
    std::size_t& v = first[static_cast<std::size_t>(marked.corners[c])];
    v = std::min(v, rank.at(Colour(marked, c / 3)));
  }
  for (std::size_t v = 0; v < first.size(); ++v) {
    const std::array<int, 3> rgb = {int(colour.Get(v, 0)), int(colour.Get(v, 1)), int(colour.Get(v, 2))};
    EXPECT_EQ(rank.at(rgb), first[v]) << "vertex " << v;
  }
  EXPECT_LT(*std::min_element(first.begin(), first.end()), rank.size() - 1);  // some vertex is marked
}

TEST(MarkTest, WritesOnlyPlyAndNeverOverAFile) {
  TempDir dir;
  const std::string input = dir / "closed.off";
  WriteBytes(input, ClosedTetraOff());
  ExpectFailure(RunTool({"mark", input, "-o", dir / "marked.obj"}, dir), 2);
  ExpectFailure(RunTool({"mark", input, "-o", input}, dir), 2);
  WriteBytes(dir / "taken.ply", "keep");
  ExpectFailure(RunTool({"mark", input, "-o", dir / "taken.ply"}, dir), 4);
  EXPECT_EQ(ReadBytes(dir / "taken.ply"), "keep");
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"closed.off", "taken.ply"}));
}

}  // namespace
}  // namespace vexcld::tooltest

namespace vexcld::tooltest {
namespace {

// The triangles of the sample with a corner in vertices or an edge in edges (1-based ids).
std::set<std::size_t> TrianglesTouching(const io::MeshData& mesh, const nlohmann::json& ids,
                                        const std::string& kind) {
  std::set<std::size_t> touched;
  for (std::size_t t = 0; t < mesh.corners.size() / 3; ++t) {
    for (int k = 0; k < 3; ++k) {
      const int a = mesh.corners[3 * t + k] + 1, b = mesh.corners[3 * t + (k + 1) % 3] + 1;
      for (const auto& id : ids) {
        const bool hit = kind == "edges" ? (id[0] == std::min(a, b) && id[1] == std::max(a, b))
                                         : id == a;
        if (hit) touched.insert(t);
      }
    }
  }
  return touched;
}

TEST(MarkTest, OneClassColoursEveryTriangleItHoldsAndIdsListThem) {
  TempDir dir;
  const std::string input = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  const io::MeshData original = io::ReadMesh(input);
  // Classes that lose triangles to classes ranked before them when every class is marked.
  for (const std::string key : {"free_edges", "non_manifold_vertices", "confused_points"}) {
    const std::string output = dir / (key + ".ply");
    const std::string ids = dir / (key + ".json");
    const nlohmann::json legend = ParseJson(
        RunTool({"mark", "--json", input, "-o", output, "--class", key, "--ids", ids}, dir));
    ASSERT_EQ(legend["legend"].size(), 2u) << key;  // the class, then clean
    const nlohmann::json& entry = legend["legend"][0];
    const nlohmann::json listed = nlohmann::json::parse(ReadBytes(ids))["classes"][key];
    const std::set<std::size_t> expected = TrianglesTouching(original, listed["ids"], listed["kind"]);
    const io::MeshData marked = io::ReadMesh(output);
    std::set<std::size_t> coloured;
    for (std::size_t t = 0; t < marked.corners.size() / 3; ++t) {
      if (Colour(marked, t) == std::array<int, 3>{entry["rgb"][0], entry["rgb"][1], entry["rgb"][2]}) {
        coloured.insert(t);
      }
    }
    EXPECT_EQ(coloured, expected) << key;
    EXPECT_EQ(entry["triangles"], expected.size()) << key;
  }
  ExpectFailure(RunTool({"mark", input, "-o", dir / "x.ply", "--class", "connected_zones"}, dir), 2);
  EXPECT_FALSE(fs::exists(dir / "x.ply"));
}

// Beside the colours of the first class, one face column per class names every triangle it
// holds: the triangles touching what --ids lists for that class.
TEST(MarkTest, EveryClassIsAFaceColumnOfItsOwn) {
  TempDir dir;
  const std::string input = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  const std::string output = dir / "marked.ply";
  const std::string ids = dir / "ids.json";
  const nlohmann::json legend =
      ParseJson(RunTool({"mark", "--json", input, "-o", output, "--ids", ids}, dir));
  const io::MeshData original = io::ReadMesh(input);
  const io::MeshData marked = io::ReadMesh(output);
  const nlohmann::json classes = nlohmann::json::parse(ReadBytes(ids))["classes"];
  std::size_t columns = 0;
  for (const VexCldMeshAttribute& column : marked.triangleAttributes) {
    if (!classes.contains(column.name)) continue;
    ++columns;
    const nlohmann::json& listed = classes[column.name];
    std::set<std::size_t> expected;
    if (listed["kind"] == "triangles") {
      for (const auto& id : listed["ids"]) expected.insert(id.get<std::size_t>() - 1);
    } else {
      expected = TrianglesTouching(original, listed["ids"], listed["kind"]);
    }
    std::set<std::size_t> flagged;
    for (std::size_t t = 0; t < marked.corners.size() / 3; ++t) {
      if (column.Get(t, 0) != 0) flagged.insert(t);
    }
    EXPECT_EQ(flagged, expected) << column.name;
  }
  EXPECT_EQ(columns + 1, legend["legend"].size());  // every class but clean
}

// A viewer that shows vertex colours only (Open3D's reader) sees the marks. Runs where Debian's
// python3-open3d is installed.
TEST(MarkTest, OpenThreeDsReaderShowsTheVertexColours) {
  TempDir dir;
  const std::string output = dir / "marked.ply";
  RunTool({"mark", std::string(VEXCLD_SAMPLE_DIR) + "/defects.off", "-o", output}, dir);
  const std::string script =
      "import sys\n"
      "try:\n    import open3d, numpy\nexcept ImportError:\n    sys.exit(77)\n"
      "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
      "c = numpy.asarray(m.vertex_colors)\n"
      "print(len(c), len(numpy.unique(c.round(3), axis=0)))\n";
  WriteBytes(dir / "read.py", script);
  const RunResult run = RunProgram("/usr/bin/python3", {dir / "read.py", output}, dir);
  if (run.exitCode == 77) GTEST_SKIP() << "Open3D for Python is not installed";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int vertices = 0;
  int colours = 0;
  std::istringstream(run.out) >> vertices >> colours;
  EXPECT_EQ(vertices, 31);
  EXPECT_GT(colours, 2);  // several classes, not one flat colour
}

TEST(MarkTest, IdsAreOneBasedWithTheirIndicesBeside) {
  TempDir dir;
  const std::string input = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  ASSERT_EQ(RunTool({"mark", input, "-o", dir / "m.ply", "--ids", dir / "ids.json"}, dir).exitCode, 0);
  const nlohmann::json classes = nlohmann::json::parse(ReadBytes(dir / "ids.json"))["classes"];
  const nlohmann::json check = ParseJson(RunTool({"check", "--json", input}, dir));
  const struct {
    const char* key;
    nlohmann::json ids;
  } known[] = {
      {"corrupted_triangles", {26}},
      {"duplicated_triangles", {23, 26}},
      {"non_manifold_vertices", {3, 7, 20, 22, 24}},
      {"non_manifold_edges", {{3, 7}, {20, 22}}},
  };
  for (const auto& k : known) EXPECT_EQ(classes[k.key]["ids"], k.ids) << k.key;
  for (const auto& [key, listed] : classes.items()) {
    ASSERT_EQ(listed["ids"].size(), listed["indices"].size()) << key;
    for (std::size_t i = 0; i < listed["ids"].size(); ++i) {
      const nlohmann::json& id = listed["ids"][i];
      const nlohmann::json& index = listed["indices"][i];
      if (id.is_array()) {
        EXPECT_EQ(index, (nlohmann::json{id[0].get<int>() - 1, id[1].get<int>() - 1})) << key;
      } else {
        EXPECT_EQ(index, id.get<int>() - 1) << key;
      }
    }
    if (listed["kind"] == "edges") {
      EXPECT_EQ(listed["count"], check[key]) << key;
    }
  }
  // A second run never writes over the list without --force.
  ExpectFailure(RunTool({"mark", input, "-o", dir / "n.ply", "--ids", dir / "ids.json"}, dir), 4);
  EXPECT_FALSE(fs::exists(dir / "n.ply"));
}

}  // namespace
}  // namespace vexcld::tooltest
