// vexcld mark: a PLY whose face colours name the first defect class of each triangle.
#include <array>
#include <map>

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
