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
                      GeneratedCase{"shuffled.ply", {"--shuffle-windings"}}),
    [](const ::testing::TestParamInfo<GeneratedCase>& info) {
      std::string name = info.param.file;
      name[name.find('.')] = '_';
      return name;
    });

}  // namespace
}  // namespace vexcld::tooltest
