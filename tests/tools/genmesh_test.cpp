// vexcld-genmesh: --help is the usage with exit 0, and the counts it expects are the ones
// `vexcld check` finds in its file, for an STL after the weld on load.
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

TEST(GenmeshTest, HelpPrintsTheUsage) {
  TempDir dir;
  const RunResult help = RunProgram(VEXCLD_GENMESH, {"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: vexcld-genmesh --triangles N", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const RunResult bad = RunProgram(VEXCLD_GENMESH, {"--triangel", "1000"}, dir);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("unknown option --triangel"), std::string::npos) << bad.err;
}

struct GeneratedCase {
  const char* file;
  std::vector<std::string> options;
};

void PrintTo(const GeneratedCase& c, std::ostream* out) { *out << c.file; }

class GenmeshCountsTest : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(GenmeshCountsTest, ExpectedCountsAreWhatCheckFinds) {
  TempDir dir;
  const std::string path = dir / GetParam().file;
  std::vector<std::string> args = {"--triangles", "20000", "-o", path};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const RunResult generated = RunProgram(VEXCLD_GENMESH, args, dir);
  const nlohmann::json expected = ParseJson(generated).at("expected");
  nlohmann::json found = ParseJson(RunTool({"check", path, "--json", "--quiet"}, dir));
  found["multi_layer_layers"] = found["multi_layer"]["layers"];
  found["multi_layer_triangles"] = found["multi_layer"]["triangles"];
  EXPECT_GE(expected.size(), 3u) << expected;
  for (const auto& [key, count] : expected.items()) EXPECT_EQ(found[key], count) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Files, GenmeshCountsTest,
    ::testing::Values(GeneratedCase{"defects.ply", {"--defects"}},
                      GeneratedCase{"defects.stl", {"--defects"}},
                      GeneratedCase{"soup.stl", {"--defects", "--soup"}},
                      GeneratedCase{"soup.off", {"--defects", "--soup"}},
                      GeneratedCase{"layers.stl", {"--layers", "2", "--soup"}},
                      GeneratedCase{"shuffled.ply", {"--shuffle-windings"}},
                      GeneratedCase{"holes.ply", {"--holes", "20"}},
                      GeneratedCase{"holes.stl", {"--defects", "--holes", "20"}},
                      GeneratedCase{"jittered.ply", {"--soup", "--jitter", "1e-6"}}),
    [](const ::testing::TestParamInfo<GeneratedCase>& info) {
      std::string name = info.param.file;
      name[name.find('.')] = '_';
      return name;
    });

// The copies of each point of a jittered soup lie within 2e-6 of the diagonal of one another
// and far from every other point: a weld within 1e-5 of the diagonal gives the torus back.
TEST(GenmeshTest, JitteredSoupWeldsBackIntoTheTorus) {
  TempDir dir;
  const std::string path = dir / "jittered.off";
  const nlohmann::json generated = ParseJson(
      RunProgram(VEXCLD_GENMESH, {"--triangles", "20000", "--soup", "--jitter", "1e-6", "-o", path}, dir));
  const nlohmann::json cleaned = ParseJson(RunTool(
      {"clean", path, "--steps", "weld", "--weld-tolerance", "1e-5d", "-o", dir / "welded.ply", "--json", "--quiet"},
      dir));
  EXPECT_EQ(cleaned["before"]["confused_points"], 0);
  EXPECT_EQ(cleaned["after"]["vertices"], generated["welded_vertices"]);
  EXPECT_EQ(generated["welded_vertices"], generated["base_vertices"]);
  EXPECT_EQ(cleaned["after"]["free_edges"], 0);
}

// A jitter whose copies an STL's floats would join again, or that other defects' counts do
// not allow for, is refused.
TEST(GenmeshTest, JitterOutsideAPlainTorusIsRefused) {
  TempDir dir;
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"-o", dir / "j.stl"}, {"--defects", "-o", dir / "j.ply"},
        {"--jitter", "0.01", "-o", dir / "j.ply"}}) {
    std::vector<std::string> args = {"--triangles", "1000", "--soup", "--jitter", "1e-6"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult refused = RunProgram(VEXCLD_GENMESH, args, dir);
    EXPECT_EQ(refused.exitCode, 2) << extra.back();
    EXPECT_NE(refused.err.find("--jitter"), std::string::npos) << refused.err;
  }
}

}  // namespace
}  // namespace vexcld::tooltest
