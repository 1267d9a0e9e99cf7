// The shape rows of check and clean, called as functions of the command's core: the figures
// of small named meshes in the JSON and the table, --fail-on-defects with the one shape class
// that is a defect, and the warning when STL output undoes split-non-manifold.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "VexCldIndexedMesh.h"
#include "VexCldRepair/repair_library.h"
#include "commands.h"
#include "core_runner.h"
#include "mesh_shape.h"
#include "oriented_meshes.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

tool::VexCldToolCheckOptions CheckOf(const std::string& input) {
  tool::VexCldToolCheckOptions options;
  options.input = input;
  options.quiet = true;
  return options;
}

nlohmann::json CheckJson(const std::string& input) {
  tool::VexCldToolCheckOptions options = CheckOf(input);
  options.json = true;
  return nlohmann::json::parse(Check(options).out);
}

std::string WriteOff(const TempDir& dir, const std::string& name, const SoupArrays& mesh) {
  const std::string path = dir / name;
  WriteBytes(path, OffText(mesh.coordinates, mesh.corners));
  return path;
}

// A unit cube without its top (the two triangles at z = 1).
SoupArrays OpenBox() {
  SoupArrays box = MakeCube(0, 0, 0, 1);
  box.corners.erase(box.corners.begin() + 6, box.corners.begin() + 12);
  return box;
}

// The closed tetrahedron of the fixtures and a vertex far off that no triangle uses.
SoupArrays TetraWithUnusedVertex() {
  SoupArrays tetra{OpenTetraPoints(), OpenTetraCorners()};
  tetra.corners.insert(tetra.corners.end(), {1, 2, 3});
  tetra.coordinates.insert(tetra.coordinates.end(), {50, -50, 50});
  return tetra;
}

// Two unit cubes that share one vertex, (1, 1, 1): every edge has two triangles, but the
// shared vertex joins two fans, so the mesh is not watertight.
SoupArrays CubesSharingAVertex() {
  SoupArrays mesh = MakeCube(0, 0, 0, 1);
  const SoupArrays other = MakeCube(1, 1, 1, 1);
  mesh.coordinates.insert(mesh.coordinates.end(), other.coordinates.begin() + 3,
                          other.coordinates.end());
  for (const int v : other.corners) mesh.corners.push_back(v == 0 ? 7 : 7 + v);
  return mesh;
}

struct ShapeCase {
  const char* name;
  SoupArrays mesh;
  nlohmann::json expected;  // the shape keys, as check --json gives them
};

TEST(CoreShapeTest, CheckGivesTheShapeOfNamedMeshes) {
  const nlohmann::json noVolume = nullptr;
  const std::vector<ShapeCase> cases = {
      // The unused vertex at (50, -50, 50) stays out of the bounds.
      {"tetra", TetraWithUnusedVertex(),
       {{"watertight", true}, {"winding_consistent", true}, {"orientable_components", 1},
        {"non_orientable_components", 0}, {"closed_components", 1}, {"boundary_loops", 0},
        {"euler_number", 2}, {"bounds", {{"min", {0.0, 0.0, 0.0}}, {"max", {1.0, 1.0, 1.0}}}},
        {"volume", 1.0 / 6.0}, {"defects_found", true}}},  // the unused vertex
      {"open box", OpenBox(),
       {{"watertight", false}, {"winding_consistent", true}, {"orientable_components", 1},
        {"non_orientable_components", 0}, {"closed_components", 0}, {"boundary_loops", 1},
        {"euler_number", 1}, {"bounds", {{"min", {0.0, 0.0, 0.0}}, {"max", {1.0, 1.0, 1.0}}}},
        {"volume", noVolume}, {"defects_found", true}}},
      // Two closed components; the one wound inward counts its volume negative.
      {"two cubes, one inside out", SoupArrays(MakeCube(0, 0, 0, 1)).Add(
           SoupArrays(MakeCube(3, 0, 0, 2)).Flip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
       {{"watertight", true}, {"winding_consistent", true}, {"orientable_components", 2},
        {"non_orientable_components", 0}, {"closed_components", 2}, {"boundary_loops", 0},
        {"euler_number", 4}, {"bounds", {{"min", {0.0, 0.0, 0.0}}, {"max", {5.0, 2.0, 2.0}}}},
        {"volume", 1.0 - 8.0}, {"defects_found", false}}},
      {"cubes sharing a vertex", CubesSharingAVertex(),
       {{"watertight", false}, {"closed_components", 2}, {"boundary_loops", 0},
        // 15 - 36 + 24: the shared vertex counts once
        {"euler_number", 3}, {"volume", noVolume}, {"defects_found", true}}},
      {"cube with one flipped face", SoupArrays(MakeCube(0, 0, 0, 1)).Flip({1}),
       {{"watertight", true}, {"winding_consistent", false}, {"orientable_components", 1},
        {"non_orientable_components", 0}, {"closed_components", 1}, {"boundary_loops", 0},
        {"euler_number", 2}, {"defects_found", true}}},
      {"moebius strip", MakeMoebius(8),
       {{"watertight", false}, {"winding_consistent", false}, {"orientable_components", 0},
        {"non_orientable_components", 1}, {"closed_components", 0}, {"boundary_loops", 1},
        {"euler_number", 0}, {"volume", noVolume}}},
  };
  TempDir dir;
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json report = CheckJson(WriteOff(dir, "mesh.off", c.mesh));
    for (const auto& [key, value] : c.expected.items()) {
      if (value.is_number_float()) {
        EXPECT_NEAR(report[key].get<double>(), value.get<double>(), 1e-9) << key;
      } else {
        EXPECT_EQ(report[key], value) << key;
      }
    }
  }
}

// On a large host mesh the bounds are read on a thread beside the analysis: the shape is the
// one read on one thread, and a vertex that no triangle uses stays out of the bounds.
TEST(CoreShapeTest, ALargeMeshHasTheShapeOfOneThread) {
  // A grid of 200 by 200 squares over z = x * y / 400, two triangles a square, and a vertex
  // far off that no triangle uses.
  const int side = 200;
  std::vector<double> coordinates;
  for (int j = 0; j <= side; ++j) {
    for (int i = 0; i <= side; ++i) {
      coordinates.insert(coordinates.end(), {1.0 * i, 1.0 * j, i * j / 400.0});
    }
  }
  coordinates.insert(coordinates.end(), {-500, 500, 500});
  std::vector<int> corners;
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      const int v = j * (side + 1) + i;  // 0-based, as the host takes them
      corners.insert(corners.end(), {v, v + 1, v + side + 2, v, v + side + 2, v + side + 1});
    }
  }
  VexCldIndexedMesh mesh(coordinates, corners);
  std::vector<command::VexCldShape> shapes;
  for (const unsigned int threads : {1u, 4u}) {
    repair::SetRepairThreads(threads);
    VexCldMeshCleaner cleaner(&mesh);
    shapes.push_back(command::GetMeshShape(cleaner, mesh, {}));
  }
  repair::SetRepairThreads(0);
  for (const command::VexCldShape& shape : shapes) {
    EXPECT_TRUE(shape.hasBounds);
    EXPECT_EQ(shape.low, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(shape.high, (std::array<double, 3>{200.0, 200.0, 100.0}));
    EXPECT_EQ(shape.components, 1);
    EXPECT_EQ(shape.boundaryLoops, 1);
    EXPECT_EQ(shape.eulerNumber, 1);
  }
}

TEST(CoreShapeTest, TheTableShowsTheShapeBlockWithinAHundredColumns) {
  TempDir dir;
  const std::string text = Check(CheckOf(WriteOff(dir, "tetra.off", TetraWithUnusedVertex()))).out;
  const std::size_t block = text.find("\n  shape\n");
  ASSERT_NE(block, std::string::npos) << text;
  const std::string shape = text.substr(block);
  for (const char* line : {"        yes  watertight ", "          2  Euler number ",
                           "             bounds                   (0, 0, 0) to (1, 1, 1)\n",
                           "   0.166667  volume "}) {
    EXPECT_NE(shape.find(line), std::string::npos) << line << "\n" << shape;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    if (start > 0) {
      EXPECT_LE(end - start, 100u) << text.substr(start, end - start);
    }
  }
  // An open mesh has no volume to give.
  const std::string open = Check(CheckOf(WriteOff(dir, "box.off", OpenBox()))).out;
  EXPECT_NE(open.find("         no  watertight "), std::string::npos) << open;
  EXPECT_NE(open.find("          -  volume "), std::string::npos) << open;
}

TEST(CoreShapeTest, FailOnDefectsTakesNonOrientableComponents) {
  TempDir dir;
  const std::string strip = WriteOff(dir, "strip.off", MakeMoebius(8));
  const std::string box = WriteOff(dir, "box.off", OpenBox());
  tool::VexCldToolCheckOptions options = CheckOf(strip);
  options.failOnDefects = true;
  options.failOnClasses = "non_orientable_components";
  EXPECT_EQ(Check(options).exitCode, tool::kExitDefects);
  // The box has free edges but is two-sided: that class alone does not fail it.
  options.input = box;
  const CoreRun boxRun = Check(options);
  EXPECT_EQ(boxRun.exitCode, tool::kExitSuccess);
  EXPECT_NE(boxRun.out.find("but not of the class"), std::string::npos) << boxRun.out;
  // The other shape figures are properties, not defect classes.
  for (const char* key : {"watertight", "boundary_loops", "volume", "euler_number"}) {
    options.failOnClasses = key;
    EXPECT_THROW(Check(options), tool::VexCldToolError) << key;
  }
}

TEST(CoreShapeTest, TheShapeRowsNeedTheAnalysisEntry) {
  TempDir dir;
  tool::VexCldToolCheckOptions options = CheckOf(WriteOff(dir, "box.off", OpenBox()));
  options.json = true;
  // The analysis runs once for all its rows, timed under its own name.
  const nlohmann::json full = nlohmann::json::parse(Check(options).out);
  EXPECT_TRUE(full["timings_ms"].contains("shape"));
  for (const char* key : {"watertight", "boundary_loops", "euler_number"}) {
    EXPECT_FALSE(full["timings_ms"].contains(key)) << key;
  }
  // Without the entry that runs it, no row reads a shape that was never made.
  std::vector<command::VexCldOperation> catalogue;
  for (const command::VexCldOperation& entry : command::Catalogue()) {
    if (entry.shape == nullptr) catalogue.push_back(entry);
  }
  const nlohmann::json bare = nlohmann::json::parse(Check(options, catalogue).out);
  for (const char* key : {"watertight", "boundary_loops", "euler_number", "bounds", "volume"}) {
    EXPECT_FALSE(bare.contains(key)) << key;
  }
  EXPECT_FALSE(bare["timings_ms"].contains("shape"));
  EXPECT_EQ(bare["free_edges"], 4);
  EXPECT_EQ(bare["defects_found"], true);
}

// Two triangles that share only vertex 0: a bow-tie, which split-non-manifold splits.
std::string BowTieOff() {
  return OffText({0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0}, {0, 1, 2, 0, 3, 4});
}

TEST(CoreShapeTest, StlOutputAfterASplitIsWarnedOfOnce) {
  TempDir dir;
  const std::string input = dir / "bowtie.off";
  WriteBytes(input, BowTieOff());
  const RunResult stl = RunTool({"clean", "--json", "-q", "--steps", "split-non-manifold", input,
                                 "-o", dir / "out.stl"}, dir);
  ASSERT_EQ(stl.exitCode, 0) << stl.err;
  const nlohmann::json result = nlohmann::json::parse(stl.out);
  ASSERT_EQ(result["warnings"].size(), 1u) << result.dump(2);
  EXPECT_NE(result["warnings"][0].get<std::string>().find("STL stores no shared vertices"),
            std::string::npos);
  EXPECT_NE(stl.err.find("warning: STL stores no shared vertices"), std::string::npos) << stl.err;
  EXPECT_EQ(std::count(stl.err.begin(), stl.err.end(), '\n'), 1) << stl.err;
  // The file as written reads back welded: the split is undone, as the after column says.
  EXPECT_EQ(result["before"]["non_manifold_vertices"], 1);
  EXPECT_EQ(result["after"]["non_manifold_vertices"], 1);

  // The text says which counts the rounding changed, in lines of at most 100 columns.
  const RunResult text = RunTool({"clean", "-q", "--steps", "split-non-manifold", input, "-o",
                                  dir / "text.stl"}, dir);
  ASSERT_EQ(text.exitCode, 0) << text.err;
  std::istringstream lines(text.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(dir.Path().string()) == std::string::npos) {
      EXPECT_LE(line.size(), 100u) << line;
    }
  }
  EXPECT_NE(text.out.find("That joined 1 point and changed: "), std::string::npos) << text.out;

  // Formats that keep shared vertices, and STL when the split did nothing, say nothing.
  const RunResult off = RunTool({"clean", "--json", "-q", "--steps", "split-non-manifold", input,
                                 "-o", dir / "out.off"}, dir);
  EXPECT_FALSE(nlohmann::json::parse(off.out).contains("warnings"));
  EXPECT_EQ(nlohmann::json::parse(off.out)["after"]["non_manifold_vertices"], 0);
  EXPECT_EQ(off.err, "");
  WriteBytes(input, ClosedTetraOff());
  const RunResult nothing = RunTool({"clean", "--json", "-q", "--steps", "split-non-manifold",
                                     input, "-o", dir / "tetra.stl"}, dir);
  EXPECT_FALSE(nlohmann::json::parse(nothing.out).contains("warnings"));
  EXPECT_EQ(nothing.err, "");
}

// The default clean of meshes that need mending, not deleting: every triangle is kept, and
// cleaning the output again changes nothing.
struct MendCase {
  const char* name;
  SoupArrays mesh;
  bool consistentAfter;
  long long nonOrientableAfter;
  long long confusedKeptApart;
};

TEST(CoreShapeTest, DefaultCleanMendsWithoutRemovingAndIsAFixedPoint) {
  const MendCase cases[] = {
      {"shuffled cube", MakeCube(0, 0, 0, 1).Flip({2, 5, 6, 11}), true, 0, 0},
      {"moebius strip", MakeMoebius(8), false, 1, 0},
      {"cubes sharing a vertex", CubesSharingAVertex(), true, 0, 1},
  };
  for (const MendCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = WriteOff(dir, "in.off", c.mesh);
    tool::VexCldToolCleanOptions options;
    options.input = input;
    options.output = dir / "once.off";
    options.quiet = true;
    options.json = true;
    const nlohmann::json once = nlohmann::json::parse(Clean(options).out);
    EXPECT_EQ(once["after"]["triangles"], once["before"]["triangles"]);
    EXPECT_EQ(once["after"]["winding_consistent"], c.consistentAfter);
    EXPECT_EQ(once["after"]["non_orientable_components"], c.nonOrientableAfter);
    EXPECT_EQ(once["after"]["non_manifold_vertices"], 0);
    EXPECT_EQ(once["after"]["confused_points_kept_apart"], c.confusedKeptApart);
    EXPECT_EQ(once["worse"], nlohmann::json::array());

    options.input = options.output;
    options.output = dir / "twice.off";
    const nlohmann::json twice = nlohmann::json::parse(Clean(options).out);
    for (const nlohmann::json& step : twice["steps"]) EXPECT_FALSE(step["acted"]) << step;
    EXPECT_EQ(ReadBytes(dir / "twice.off"), ReadBytes(dir / "once.off"));
  }
}

}  // namespace
}  // namespace vexcld::tooltest
