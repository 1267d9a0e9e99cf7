// The bundled sample meshes: made by the generator, holding every defect the command
// reports, and the README's check and clean on them.
#include "VexCldMeshIO.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

const std::string kSampleDir = VEXCLD_SAMPLE_DIR;

TEST(SampleTest, CommittedFilesAreWhatTheGeneratorMakes) {
  TempDir dir;
  const RunResult run = RunProgram(VEXCLD_SAMPLE_GENERATOR, {dir.Path().string()}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"defects.off", "stacked.off"}) {
    EXPECT_EQ(ReadBytes(dir / name), ReadBytes(kSampleDir + "/" + name)) << name;
  }
}

TEST(SampleTest, DefectsSampleHoldsEveryClassButLayers) {
  TempDir dir;
  const nlohmann::json report =
      ParseJson(RunTool({"check", "--json", "--long-edge", "3", kSampleDir + "/defects.off"}, dir));
  for (const char* key :
       {"free_edges", "free_vertices", "non_manifold_edges", "non_referenced_vertices",
        "non_orientable_pairs", "duplicated_triangles", "corrupted_triangles",
        "non_manifold_vertices", "confused_points", "small_angle_triangles",
        "long_edge_triangles"}) {
    EXPECT_GT(report[key].get<long long>(), 0) << key;
  }
  EXPECT_GT(report["connected_zones"].get<long long>(), 1);
  // Layers need the whole mesh stacked, which rules out free edges: the second sample.
  EXPECT_EQ(report["multi_layer"]["layers"], 0);
}

TEST(SampleTest, StackedSampleIsTwoLayers) {
  TempDir dir;
  const nlohmann::json report =
      ParseJson(RunTool({"check", "--json", kSampleDir + "/stacked.off"}, dir));
  EXPECT_EQ(report["multi_layer"], (nlohmann::json{{"layers", 2}, {"triangles", 4}}));
  EXPECT_EQ(report["duplicated_triangles"], 4);

  const std::string output = dir / "single.off";
  const nlohmann::json cleaned = ParseJson(
      RunTool({"clean", "--json", kSampleDir + "/stacked.off", "-o", output}, dir));
  EXPECT_EQ(cleaned["after"]["triangles"], 4);
  EXPECT_EQ(cleaned["after"]["non_manifold_edges"], 0);
  EXPECT_EQ(cleaned["after"]["free_edges"], 0);
  EXPECT_EQ(cleaned["after"]["multi_layer"]["layers"], 0);
}

TEST(SampleTest, CleanRepairsWhatItsDefaultStepsCover) {
  TempDir dir;
  const std::string input = kSampleDir + "/defects.off";
  const std::string before = ReadBytes(input);
  const std::string output = dir / "clean.off";
  const nlohmann::json result = ParseJson(RunTool({"clean", "--json", input, "-o", output}, dir));
  EXPECT_EQ(ReadBytes(input), before);

  const nlohmann::json& after = result["after"];
  for (const char* key : {"corrupted_triangles", "duplicated_triangles", "non_referenced_vertices",
                          "non_manifold_edges", "non_manifold_vertices", "non_orientable_pairs"}) {
    EXPECT_EQ(after[key], 0) << key;
    EXPECT_GT(result["before"][key].get<long long>(), 0) << key;
  }
  // The confused points left are the copies of the split vertices, kept apart.
  EXPECT_GT(result["before"]["confused_points"].get<long long>(), 0);
  EXPECT_EQ(after["confused_points"], after["confused_points_kept_apart"]);
  EXPECT_EQ(after["winding_consistent"], true);
  EXPECT_EQ(result["worse"], nlohmann::json::array());
  EXPECT_LT(after["triangles"].get<long long>(), result["before"]["triangles"].get<long long>());

  // The report after the repairs is the report of the file written.
  const io::MeshData written = io::ReadMesh(output);
  EXPECT_EQ(static_cast<long long>(written.corners.size() / 3), after["triangles"]);
  EXPECT_EQ(static_cast<long long>(written.coordinates.size() / 3), after["vertices"]);
  const nlohmann::json check = ParseJson(RunTool({"check", "--json", output}, dir));
  EXPECT_EQ(Findings(check), Findings(after));
  EXPECT_EQ(check["file"], after["file"]);
}

TEST(SampleTest, FailOnDefectsSetsTheExitCode) {
  TempDir dir;
  const RunResult defects =
      RunTool({"check", "--fail-on-defects", kSampleDir + "/defects.off"}, dir);
  EXPECT_EQ(defects.exitCode, 1);
  EXPECT_NE(defects.out.find("confused points"), std::string::npos);  // the table still prints

  const std::string closed = dir / "closed.off";
  WriteBytes(closed, ClosedTetraOff());
  const RunResult clean = RunTool({"check", "--fail-on-defects", closed}, dir);
  EXPECT_EQ(clean.exitCode, 0) << clean.out;
  EXPECT_EQ(clean.err, "");
  EXPECT_NE(clean.out.find("no defects found"), std::string::npos);

  // A list of classes by their JSON keys: only those fail.
  const std::string sample = kSampleDir + "/defects.off";
  EXPECT_EQ(RunTool({"check", "--fail-on-defects=multi_layer", sample}, dir).exitCode, 0);
  EXPECT_EQ(RunTool({"check", sample, "--fail-on-defects=multi_layer,confused_points"}, dir)
                .exitCode,
            1);
  EXPECT_EQ(RunTool({"check", sample, "--fail-on-defects"}, dir).exitCode, 1);
}

}  // namespace
}  // namespace vexcld::tooltest
