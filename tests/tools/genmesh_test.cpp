// vexcld-genmesh: --help is the usage with exit 0, and the counts it expects are the ones
// `vexcld check` finds in its file, for an STL after the weld on load; --attributes writes
// outward unit normals and colours over the bounding box.
#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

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

// The scheduler of the diagnostics admits queries by their scratch and starts the longest
// first: whatever the thread count, and so whatever order the queries ran in, every field of
// the report is the one of a single thread.
TEST_P(GenmeshCountsTest, ThreadCountDoesNotChangeTheReport) {
  TempDir dir;
  const std::string path = dir / GetParam().file;
  std::vector<std::string> args = {"--triangles", "20000", "-o", path};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  ASSERT_EQ(RunProgram(VEXCLD_GENMESH, args, dir).exitCode, 0);
  for (const char* activeOnly : {"", "--active-only"}) {
    std::vector<std::string> check = {"check", path, "--json", "--quiet"};
    if (*activeOnly != '\0') check.push_back(activeOnly);
    auto withJobs = [&](const char* jobs) {
      std::vector<std::string> run = check;
      run.insert(run.end(), {"--jobs", jobs});
      return Findings(ParseJson(RunTool(run, dir)));
    };
    const nlohmann::json one = withJobs("1");
    for (const char* jobs : {"2", "5", "16"}) {
      EXPECT_EQ(withJobs(jobs), one) << jobs << " jobs " << activeOnly;
    }
  }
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
                      GeneratedCase{"jittered.ply", {"--soup", "--jitter", "1e-6"}},
                      GeneratedCase{"attributes.ply", {"--defects", "--attributes"}}),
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

// --attributes: the PLY declares float normals and uchar colours per vertex; written as OBJ
// (text, `v x y z r g b` and one `vn` per vertex), each normal is of unit length and points out
// of the torus's tube (around the circle of radius 4 in z = 0), and each colour channel runs
// from 0 to 255 over the bounding box along its axis.
TEST(GenmeshTest, AttributesAreOutwardNormalsAndColoursOverTheBox) {
  TempDir dir;
  const std::string ply = dir / "attributes.ply";
  RunProgram(VEXCLD_GENMESH, {"--triangles", "2000", "--attributes", "-o", ply}, dir);
  const std::string bytes = ReadBytes(ply);
  const std::string header = bytes.substr(0, bytes.find("end_header"));
  for (const char* property : {"float nx", "float ny", "float nz", "uchar red", "uchar green", "uchar blue"}) {
    EXPECT_NE(header.find(std::string("property ") + property + "\n"), std::string::npos) << property << header;
  }

  const std::string obj = dir / "attributes.obj";
  RunProgram(VEXCLD_GENMESH, {"--triangles", "2000", "--attributes", "-o", obj}, dir);
  std::istringstream text(ReadBytes(obj));
  std::vector<std::array<double, 6>> points;
  std::vector<std::array<double, 3>> normals;
  for (std::string line; std::getline(text, line);) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "v") {
      std::array<double, 6>& p = points.emplace_back();
      for (double& x : p) words >> x;
    } else if (keyword == "vn") {
      std::array<double, 3>& n = normals.emplace_back();
      for (double& x : n) words >> x;
    }
  }
  ASSERT_EQ(normals.size(), points.size());
  ASSERT_FALSE(points.empty());
  std::array<double, 3> low{points[0][0], points[0][1], points[0][2]}, high = low;
  for (const auto& p : points) {
    for (size_t x = 0; x < 3; ++x) low[x] = std::min(low[x], p[x]), high[x] = std::max(high[x], p[x]);
  }
  for (size_t v = 0; v < points.size(); ++v) {
    const auto& p = points[v];
    const auto& n = normals[v];
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6) << v;
    const double ring = std::hypot(p[0], p[1]);
    const double out[3] = {p[0] - 4.0 * p[0] / ring, p[1] - 4.0 * p[1] / ring, p[2]};
    EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.95) << v;  // the tube's radius is 1
    for (size_t x = 0; x < 3; ++x) {
      EXPECT_NEAR(p[3 + x], 255.0 * (p[x] - low[x]) / (high[x] - low[x]), 0.5) << v << " channel " << x;
    }
  }
}

}  // namespace
}  // namespace vexcld::tooltest
