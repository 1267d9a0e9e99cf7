// clean --watertight and --weld-tolerance, called as functions of the command's core: a
// jittered soup welds back to its vertices and closes, a box without its top is closed and
// faces outward, a loop too large stays open and is named, and bad settings are refused
// before anything is read or written.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "core_runner.h"
#include "oriented_meshes.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

std::string WriteOff(const TempDir& dir, const std::string& name, const SoupArrays& mesh) {
  const std::string path = dir / name;
  WriteBytes(path, OffText(mesh.coordinates, mesh.corners));
  return path;
}

nlohmann::json CleanJson(tool::VexCldToolCleanOptions options) {
  options.json = true;
  options.quiet = true;
  return nlohmann::json::parse(Clean(options).out);
}

tool::VexCldToolCleanOptions Watertight(const std::string& input, const std::string& output) {
  tool::VexCldToolCleanOptions options;
  options.input = input;
  options.output = output;
  options.watertight = true;
  return options;
}

// Every triangle of mesh on corners of its own, each moved by up to `amount` along each axis.
SoupArrays JitteredSoup(const SoupArrays& mesh, double amount) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> shift(-amount, amount);
  SoupArrays soup;
  for (const int corner : mesh.corners) {
    for (int k = 0; k < 3; ++k) {
      soup.coordinates.push_back(mesh.coordinates[static_cast<std::size_t>(3 * corner + k)] +
                                 shift(random));
    }
    soup.corners.push_back(static_cast<int>(soup.corners.size()));
  }
  return soup;
}

// Two cubes apart, 16 vertices, 24 triangles; their diagonal is about 5.2.
SoupArrays TwoCubes() {
  SoupArrays mesh = MakeCube(0, 0, 0, 1);
  const SoupArrays other = MakeCube(2, 2, 2, 1);
  mesh.coordinates.insert(mesh.coordinates.end(), other.coordinates.begin(),
                          other.coordinates.end());
  for (const int v : other.corners) mesh.corners.push_back(v + 8);
  return mesh;
}

TEST(CleanWatertightTest, AJitteredSoupWeldsBackToItsVerticesAndCloses) {
  TempDir dir;
  const std::string input = WriteOff(dir, "jittered.off", JitteredSoup(TwoCubes(), 1e-5));
  tool::VexCldToolCleanOptions options = Watertight(input, dir / "out.off");
  // Without a tolerance nothing welds, and the soup cannot be closed.
  const nlohmann::json exact = CleanJson(options);
  EXPECT_EQ(exact["watertight"]["reached"], false);
  EXPECT_EQ(exact["after"]["vertices"], 72);

  options.weldTolerance = "1e-4d";
  options.force = true;
  const nlohmann::json welded = CleanJson(options);
  EXPECT_EQ(welded["after"]["vertices"], 16);
  EXPECT_EQ(welded["after"]["triangles"], 24);
  EXPECT_EQ(welded["after"]["watertight"], true);
  EXPECT_EQ(welded["after"]["winding_consistent"], true);
  EXPECT_NEAR(welded["after"]["volume"].get<double>(), 2.0, 1e-3);
  EXPECT_EQ(welded["watertight"]["reached"], true);
  EXPECT_EQ(welded["steps"][0]["points_merged"], 72 - 16);

  // An absolute distance does the same.
  options.weldTolerance = "0.001";
  EXPECT_EQ(CleanJson(options)["after"]["vertices"], 16);
}

TEST(CleanWatertightTest, ClosesABoxWithoutItsTopFacingOutward) {
  TempDir dir;
  SoupArrays box = MakeCube(0, 0, 0, 1);
  box.corners.erase(box.corners.begin() + 6, box.corners.begin() + 12);  // the top
  box.Flip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});                               // facing inward
  const std::string input = WriteOff(dir, "box.off", box);
  const nlohmann::json result = CleanJson(Watertight(input, dir / "out.off"));
  EXPECT_EQ(result["before"]["watertight"], false);
  EXPECT_EQ(result["after"]["triangles"], 12);
  EXPECT_EQ(result["after"]["watertight"], true);
  EXPECT_NEAR(result["after"]["volume"].get<double>(), 1.0, 1e-12);
  EXPECT_EQ(result["after"]["bounds"], result["before"]["bounds"]);
  bool filled = false;
  for (const nlohmann::json& step : result["steps"]) {
    if (step["step"] != "fill-holes") continue;
    filled = true;
    EXPECT_EQ(step["found"], 1);
    EXPECT_EQ(step["triangles_added"], 2);
    EXPECT_FALSE(step.contains("left"));
  }
  EXPECT_TRUE(filled);

  const std::string text = Clean(Watertight(input, dir / "text.off")).out;
  EXPECT_NE(text.find("The mesh written is watertight."), std::string::npos) << text;
}

TEST(CleanWatertightTest, ALoopAboveTheLimitStaysOpenAndIsNamed) {
  TempDir dir;
  SoupArrays box = MakeCube(0, 0, 0, 1);
  box.corners.erase(box.corners.begin() + 6, box.corners.begin() + 12);
  const std::string input = WriteOff(dir, "box.off", box);
  tool::VexCldToolCleanOptions options = Watertight(input, dir / "out.off");
  options.maxHoleEdges = 3;  // the hole has four edges
  const nlohmann::json result = CleanJson(options);
  EXPECT_EQ(result["watertight"]["reached"], false);
  EXPECT_EQ(result["watertight"]["free_edges"], 4);
  EXPECT_EQ(result["watertight"]["loops_left_open"], 1);
  for (const nlohmann::json& step : result["steps"]) {
    if (step["step"] != "fill-holes") continue;
    ASSERT_EQ(step["left"].size(), 1u);
    EXPECT_EQ(step["left"][0]["reason"], "more edges than --max-hole-edges");
    EXPECT_EQ(step["left"][0]["points"].size(), 4u);
    for (const nlohmann::json& point : step["left"][0]["points"]) EXPECT_EQ(point[2], 1.0);
  }
  options.output = dir / "text.off";
  options.json = false;
  const std::string text = Clean(options).out;
  EXPECT_NE(text.find("not watertight: 4 free edges, 1 loop left open"), std::string::npos)
      << text;
}

TEST(CleanWatertightTest, RefusesBadSettingsBeforeReadingTheMesh) {
  TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> tolerance;
    std::optional<std::string> steps;
    std::optional<int> maxHoleEdges;
    bool watertight;
  };
  const Case cases[] = {
      {"negative distance", "-1", std::nullopt, std::nullopt, false},
      {"not a number", "abc", std::nullopt, std::nullopt, false},
      {"unit other than d", "1e-3x", std::nullopt, std::nullopt, false},
      {"infinite", "inf", std::nullopt, std::nullopt, false},
      {"nothing before d", "d", std::nullopt, std::nullopt, false},
      {"blank first", " 1", std::nullopt, std::nullopt, false},
      {"tolerance without weld", "1e-3", "orient", std::nullopt, false},
      {"holes without fill-holes", std::nullopt, std::nullopt, 10, false},
      {"watertight with steps", std::nullopt, "weld", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool::VexCldToolCleanOptions options;
    options.input = dir / "missing.off";  // never read: the settings fail first
    options.output = dir / "out.off";
    options.weldTolerance = c.tolerance;
    options.steps = c.steps;
    options.maxHoleEdges = c.maxHoleEdges;
    options.watertight = c.watertight;
    try {
      Clean(options);
      ADD_FAILURE() << "accepted";
    } catch (const tool::VexCldToolError& error) {
      EXPECT_EQ(error.GetExitCode(), tool::kExitUsage) << error.what();
    }
  }
}

}  // namespace
}  // namespace vexcld::tooltest
