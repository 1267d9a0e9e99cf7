// vexcld clean: the steps it runs, and the output it writes whole, never over an existing
// file unless forced, never over its input.
#include <sys/stat.h>

#include <algorithm>

#include "VexCldMeshIO.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

const std::string kSample = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";

std::vector<std::string> StepNames(const nlohmann::json& result) {
  std::vector<std::string> names;
  for (const auto& step : result["steps"]) names.push_back(step["step"]);
  return names;
}

TEST(CleanTest, StepsRunInTheFixedOrderOnTheMeshAsItStands) {
  TempDir dir;
  const nlohmann::json result = ParseJson(RunTool(
      {"clean", "--json", kSample, "-o", dir / "a.off", "--steps", "duplicated, weld"}, dir));
  EXPECT_EQ(StepNames(result), (std::vector<std::string>{"weld", "duplicated"}));
  // The duplicated step sees the mesh after the weld: a copy and a triangle naming a vertex
  // twice, and it removes what it found.
  EXPECT_EQ(result["steps"][1]["found"], result["before"]["duplicated_triangles"]);
  EXPECT_EQ(result["steps"][1]["triangles_removed"], result["steps"][1]["found"]);
  EXPECT_EQ(result["after"]["duplicated_triangles"], 0);
  EXPECT_EQ(result["after"]["corrupted_triangles"], 0);  // the corrupted one was a duplicate
  for (const char* key : {"before", "after", "steps", "worse"}) {
    EXPECT_TRUE(result.contains(key)) << key;
  }
  EXPECT_EQ(result.size(), 4u);

  const nlohmann::json defaults =
      ParseJson(RunTool({"clean", "--json", kSample, "-o", dir / "b.off"}, dir));
  EXPECT_EQ(StepNames(defaults),
            (std::vector<std::string>{"weld", "corrupted", "duplicated", "multi-layer",
                                      "degenerate", "split-non-manifold", "orient"}));
}

TEST(CleanTest, OptionalStepsRemoveFlippedPairsAndSmallZones) {
  TempDir dir;
  const nlohmann::json result = ParseJson(
      RunTool({"clean", "--json", kSample, "-o", dir / "c.off", "--steps",
               "default,non-orientable", "--min-zone", "4"},
              dir));
  EXPECT_EQ(StepNames(result).back(), "small-zones");
  EXPECT_EQ(result["after"]["non_orientable_pairs"], 0);
  EXPECT_EQ(result["after"]["connected_zones"], 1);  // the islands are gone, the grid stays
  EXPECT_GT(result["after"]["triangles"].get<long long>(), 10);
}

TEST(CleanTest, AngleLimitCollapsesThinTriangles) {
  TempDir dir;
  const nlohmann::json zeroArea = ParseJson(RunTool(
      {"clean", "--json", kSample, "-o", dir / "d.off", "--steps", "degenerate"}, dir));
  const nlohmann::json thin = ParseJson(RunTool(
      {"clean", "--json", kSample, "-o", dir / "e.off", "--steps", "degenerate", "--angle", "1"},
      dir));
  EXPECT_GT(thin["steps"][0]["found"].get<long long>(),
            zeroArea["steps"][0]["found"].get<long long>());
}

// A binary STL of a grid of side cells, two triangles a cell: a soup of three points a
// triangle, large enough for the weld to split the work over threads. Neighbouring cells
// give their shared points z = 0.0 and -0.0, which are one point.
std::string GridStl(int side) {
  io::MeshData soup;
  soup.format = io::Format::Stl;
  soup.binary = true;
  double z = 0.0;
  auto point = [&](int i, int j) {
    soup.coordinates.insert(soup.coordinates.end(), {i * 0.5, j * 0.25, z});
    soup.corners.push_back(static_cast<int>(soup.corners.size()));
  };
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      z = (i + j) % 2 == 0 ? 0.0 : -0.0;
      point(i, j), point(i + 1, j), point(i + 1, j + 1);
      point(i, j), point(i + 1, j + 1), point(i, j + 1);
    }
  }
  return io::WriteMeshToMemory(soup, io::Format::Stl);
}

TEST(CleanTest, ThreadCountDoesNotChangeTheWeldedOutput) {
  TempDir dir;
  const int side = 150;
  WriteBytes(dir / "grid.stl", GridStl(side));
  nlohmann::json reports[2];
  const char* jobs[2] = {"1", "8"};
  for (int k = 0; k < 2; ++k) {
    reports[k] = ParseJson(RunTool({"clean", "--json", "--jobs", jobs[k], dir / "grid.stl", "-o",
                                    dir / (std::string("out") + jobs[k] + ".ply")},
                                   dir));
  }
  EXPECT_EQ(reports[0]["before"]["vertices"], (side + 1) * (side + 1));
  EXPECT_EQ(reports[0]["before"]["free_edges"], 4 * side);
  EXPECT_EQ(Findings(reports[0]["before"]), Findings(reports[1]["before"]));
  EXPECT_EQ(ReadBytes(dir / "out1.ply"), ReadBytes(dir / "out8.ply"));
}

TEST(CleanTest, RefusesToReplaceAFileUnlessForced) {
  TempDir dir;
  const std::string output = dir / "out.off";
  WriteBytes(output, "keep me");
  const std::set<std::string> files = dir.Files();
  ExpectFailure(RunTool({"clean", kSample, "-o", output}, dir), 4);
  EXPECT_EQ(ReadBytes(output), "keep me");
  EXPECT_EQ(dir.Files(), files);

  const RunResult forced = RunTool({"clean", kSample, "-o", output, "--force"}, dir);
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.err, "");
  EXPECT_EQ(dir.Files(), files);  // replaced in place, no temporary file left
  EXPECT_GT(io::ReadMesh(output).corners.size(), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(output.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0044, 0u);  // a normal file mode, not the temporary file's 0600
}

TEST(CleanTest, NeverWritesOverItsInput) {
  TempDir dir;
  const std::string input = dir / "in.off";
  WriteBytes(input, ReadBytes(kSample));
  ExpectFailure(RunTool({"clean", input, "-o", input, "--force"}, dir), 2);
  ExpectFailure(RunTool({"clean", input, "-o", dir / "./in.off", "--force"}, dir), 2);
  EXPECT_EQ(ReadBytes(input), ReadBytes(kSample));
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"in.off"}));
}

TEST(CleanTest, UnwritableOutputLeavesNothingBehind) {
  TempDir dir;
  ExpectFailure(RunTool({"clean", kSample, "-o", dir / "no/such/dir/out.off"}, dir), 4);
  WriteBytes(dir / "file", "x");
  ExpectFailure(RunTool({"clean", kSample, "-o", dir / "file/out.off"}, dir), 4);
  fs::create_directory(dir / "sub.off");
  ExpectFailure(RunTool({"clean", kSample, "-o", dir / "sub.off", "--force"}, dir), 4);
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"file", "sub.off"}));
  EXPECT_TRUE(fs::is_empty(dir / "sub.off"));
}

TEST(CleanTest, RefusesAMeshWithoutTrianglesAndWritesNothing) {
  TempDir dir;
  const std::string cloud = dir / "cloud.ply";
  io::MeshData points;
  points.coordinates = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  WriteBytes(cloud, io::WriteMeshToMemory(points, io::Format::Ply));
  const RunResult run = RunTool({"clean", cloud, "-o", dir / "out.off"}, dir);
  ExpectFailure(run, 3);
  EXPECT_NE(run.err.find("no triangles"), std::string::npos) << run.err;
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"cloud.ply"}));
}

TEST(CleanTest, OrientFlipsAShuffledCubeBackAndKeepsEveryTriangle) {
  TempDir dir;
  const std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
                                   0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
  // The unit cube wound outward, then triangles 2, 5 and 9 reversed.
  const std::vector<int> corners = {0, 2, 3, 0, 1, 3, 4, 5, 7, 4, 7, 6, 0, 5, 1, 0, 5, 4,
                                    2, 6, 7, 2, 7, 3, 0, 6, 4, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  const std::string shuffled = dir / "shuffled.off";
  WriteBytes(shuffled, OffText(xyz, corners));
  const nlohmann::json result = ParseJson(RunTool(
      {"clean", "--json", shuffled, "-o", dir / "oriented.off", "--steps", "orient"}, dir));
  EXPECT_GT(result["before"]["non_orientable_pairs"].get<int>(), 0);
  EXPECT_EQ(result["steps"][0]["step"], "orient");
  EXPECT_EQ(result["steps"][0]["found"], 3);  // the three reversed triangles flipped back
  EXPECT_EQ(result["steps"][0]["triangles_removed"], 0);
  EXPECT_EQ(result["after"]["non_orientable_pairs"], 0);
  EXPECT_EQ(result["after"]["triangles"], 12);
  // Flipped back, not the nine others flipped: the written cube is the one wound outward.
  const std::vector<int> outward = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  const io::MeshData written = io::ReadMesh(dir / "oriented.off");
  EXPECT_EQ(written.coordinates, xyz);
  EXPECT_EQ(written.corners, outward);
}

TEST(CleanTest, SplitNonManifoldMendsEdgesAndVerticesWithoutRemovingTriangles) {
  TempDir dir;
  const nlohmann::json result = ParseJson(RunTool(
      {"clean", "--json", kSample, "-o", dir / "split.off", "--steps", "split-non-manifold"},
      dir));
  ASSERT_GT(result["before"]["non_manifold_edges"].get<int>(), 0);
  ASSERT_GT(result["before"]["non_manifold_vertices"].get<int>(), 0);
  EXPECT_EQ(result["steps"][0]["step"], "split-non-manifold");
  EXPECT_EQ(result["steps"][0]["triangles_removed"], 0);
  EXPECT_EQ(result["after"]["triangles"], result["before"]["triangles"]);
  EXPECT_EQ(result["after"]["non_manifold_edges"], 0);
  EXPECT_EQ(result["after"]["non_manifold_vertices"], 0);
  // The copies sit on their sources' points: more confused points, and the summary says so.
  EXPECT_GT(result["after"]["confused_points"].get<int>(),
            result["before"]["confused_points"].get<int>());
  const std::vector<std::string> worse = result["worse"];
  EXPECT_NE(std::find(worse.begin(), worse.end(), "confused_points"), worse.end());
}

TEST(CleanTest, SummarySaysWhyTheSplitRaisesFreeVertices) {
  TempDir dir;
  // Two triangles meeting at vertex 0 only: each fan gets its own copy, on the boundary.
  const std::string bowTie = dir / "bowtie.off";
  WriteBytes(bowTie, OffText({0, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 0, -1, -1, 0}, {0, 1, 2, 0, 3, 4}));
  const RunResult run = RunTool({"clean", bowTie, "-o", dir / "split.ply"}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("free vertices"), std::string::npos);
  EXPECT_NE(run.out.find("Free vertices rose because splitting non-manifold vertices"),
            std::string::npos)
      << run.out;
  const nlohmann::json plain = ParseJson(
      RunTool({"clean", "--json", bowTie, "-o", dir / "plain.ply", "--steps", "duplicated"}, dir));
  EXPECT_EQ(plain["worse"], nlohmann::json::array());
}

TEST(CleanTest, DegenerateStepIsTheSafeRemovalAndTheCollapseStaysAStepOfItsOwn) {
  TempDir dir;
  // Two needles in a square, on the short edge between its two middle points: the safe
  // removal collapses that edge onto one of them; the square's corners stay where they are.
  const std::vector<double> xyz = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, 1, 0, 1, 1.0000001, 0};
  const std::string input = dir / "square.off";
  WriteBytes(input, OffText(xyz, {0, 1, 4, 1, 2, 4, 2, 3, 5, 3, 0, 5, 0, 4, 5, 2, 5, 4}));
  const nlohmann::json safe = ParseJson(RunTool(
      {"clean", "--json", input, "-o", dir / "safe.off", "--steps", "degenerate", "--angle", "1"},
      dir));
  EXPECT_EQ(safe["steps"][0]["step"], "degenerate");
  EXPECT_EQ(safe["steps"][0]["triangles_removed"], 2);
  EXPECT_EQ(safe["after"]["small_angle_triangles"], 0);
  EXPECT_EQ(safe["after"]["bounds"], safe["before"]["bounds"]);
  EXPECT_EQ(safe["worse"], nlohmann::json::array());
  const nlohmann::json collapsed = ParseJson(RunTool(
      {"clean", "--json", input, "-o", dir / "collapse.off", "--steps", "small-angle-collapse",
       "--angle", "1"},
      dir));
  EXPECT_EQ(collapsed["steps"][0]["step"], "small-angle-collapse");
  EXPECT_GT(collapsed["steps"][0]["found"].get<int>(), 0);

  // At 60 degrees every triangle has a corner within the limit: the safe step refuses it.
  const RunResult wide = RunTool({"clean", input, "-o", dir / "wide.off", "--angle", "60"}, dir);
  ExpectFailure(wide, 2);
  EXPECT_NE(wide.err.find("the degenerate step takes angles below 60 degrees"), std::string::npos)
      << wide.err;
  EXPECT_FALSE(fs::exists(dir / "wide.off"));
}

TEST(CleanTest, StepListErrorsAreUsageErrors) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--steps", "weld,polish"}, {"--steps", ","},
        {"--steps", "small-zones"}, {"--min-zone", "0"}}) {
    std::vector<std::string> command = {"clean", kSample, "-o", dir / "out.off"};
    command.insert(command.end(), args.begin(), args.end());
    const RunResult run = RunTool(command, dir);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1] << ": " << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(dir.Files().empty());
}

}  // namespace
}  // namespace vexcld::tooltest
