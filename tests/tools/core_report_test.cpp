// The words and figures of the command's reports, called as functions of its core: the
// check table and its closing line, --fail-on-defects with a list of classes, the clean
// summary (the weld's merged points, check's words, classes that rose, the file as written
// by a format that rounds), and a mesh with no triangles.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "core_runner.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

const std::string kSample = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
const std::string kStacked = std::string(VEXCLD_SAMPLE_DIR) + "/stacked.off";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The table with each row's broken lines joined again.
std::string Unwrapped(std::string text) {
  const std::string joint = "\n" + std::string(38, ' ');
  for (std::size_t at; (at = text.find(joint)) != std::string::npos;) {
    text.replace(at, joint.size(), " ");
  }
  return text;
}

tool::VexCldToolCheckOptions CheckOf(const std::string& input) {
  tool::VexCldToolCheckOptions options;
  options.input = input;
  options.quiet = true;
  return options;
}

tool::VexCldToolCleanOptions CleanOf(const std::string& input, const std::string& output) {
  tool::VexCldToolCleanOptions options;
  options.input = input;
  options.output = output;
  options.quiet = true;
  return options;
}

// The JSON summary of cleaning input into output.
nlohmann::json CleanJson(const std::string& input, const std::string& output,
                         std::optional<std::string> steps = std::nullopt) {
  tool::VexCldToolCleanOptions options = CleanOf(input, output);
  options.json = true;
  options.steps = std::move(steps);
  return nlohmann::json::parse(Clean(options).out);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CoreReportTest, CheckTableKeepsWithinAHundredColumns) {
  tool::VexCldToolCheckOptions options = CheckOf(kSample);
  options.settings.longEdge = 3.0;
  const std::vector<std::string> lines = Lines(Check(options).out);
  ASSERT_GT(lines.size(), 20u);
  // The first line names the file, as long as its path.
  for (std::size_t k = 1; k < lines.size(); ++k) {
    EXPECT_LE(lines[k].size(), 100u) << lines[k];
  }
  // A meaning broken over lines keeps all its words.
  const std::string text = Check(options).out;
  EXPECT_TRUE(Has(text, "repair: cracks close with `vexcld clean` (weld;\n"));
  EXPECT_TRUE(Has(text, "`--weld-tolerance D` for points a little apart); `vexcld clean\n"));
}

TEST(CoreReportTest, SingularAndPluralAreRight) {
  TempDir dir;
  const std::string one = dir / "one.off";
  WriteBytes(one, OffText({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}));
  const std::string table = Check(CheckOf(one)).out;
  EXPECT_TRUE(Has(table, ": off, 3 vertices, 1 triangle\n")) << table;
  EXPECT_TRUE(Has(table, "at most 1 degree, or")) << table;
  tool::VexCldToolCheckOptions wide = CheckOf(one);
  wide.settings.angleDeg = 2.5;
  EXPECT_TRUE(Has(Check(wide).out, "at most 2.5 degrees, or"));
  // The obtuse limit is a number of its own, not a sum left to the reader.
  EXPECT_TRUE(Has(Unwrapped(table), "or of at least 179 degrees")) << table;
  EXPECT_TRUE(Has(Unwrapped(Check(wide).out), "or of at least 177.5 degrees"));

  tool::VexCldToolMarkOptions mark;
  mark.input = one;
  mark.output = dir / "one.ply";
  mark.quiet = true;
  EXPECT_TRUE(Has(Mark(mark).out, ": 1 triangle, each coloured")) << Mark(mark).out;

  const std::string twice = dir / "twice.off";
  WriteBytes(twice, OffText({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 2}));
  EXPECT_TRUE(Has(Unwrapped(Check(CheckOf(twice)).out), "(1 triangle per layer)"));
  EXPECT_TRUE(Has(Unwrapped(Check(CheckOf(kStacked)).out), "(4 triangles per layer)"));
}

TEST(CoreReportTest, CheckSaysHowTrianglesLinkIntoZones) {
  const std::string table = Check(CheckOf(kStacked)).out;
  EXPECT_TRUE(Has(table, "linked across manifold edges only")) << table;
  EXPECT_TRUE(Has(table, "a tetrahedron stored twice is 8 zones")) << table;
  tool::VexCldToolCheckOptions json = CheckOf(kStacked);
  json.json = true;
  EXPECT_EQ(nlohmann::json::parse(Check(json).out)["connected_zones"], 8);
}

struct VerdictCase {
  const char* name;
  bool defects;             // the sample with defects, else a closed tetrahedron
  bool failOnDefects;
  const char* classes;      // --fail-on-defects=classes
  int exitCode;
  const char* lastLine;
};

TEST(CoreReportTest, CheckEndsWithTheVerdictAndTheExitCodeItGives) {
  TempDir dir;
  const std::string closed = dir / "closed.off";
  WriteBytes(closed, ClosedTetraOff());
  const VerdictCase cases[] = {
      {"clean mesh", false, false, "", 0, "no defects found (exit code 0)"},
      {"clean mesh, failing", false, true, "", 0, "no defects found (exit code 0)"},
      {"defects", true, false, "", 0,
       "defects found; the exit code stays 0 unless --fail-on-defects is given"},
      {"every class", true, true, "", 1, "defects found: exit code 1 (--fail-on-defects)"},
      {"all", true, true, "all", 1, "defects found: exit code 1 (--fail-on-defects)"},
      {"a class found", true, true, "multi_layer, confused_points", 1,
       "defects found: exit code 1 (--fail-on-defects)"},
      {"a class not found", true, true, "multi_layer", 0,
       "defects found, but not of the class given to --fail-on-defects: exit code 0"},
      {"classes not found", true, true, "multi_layer,long_edge_triangles", 0,
       "defects found, none of the classes given to --fail-on-defects: exit code 0"},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    tool::VexCldToolCheckOptions options = CheckOf(c.defects ? kSample : closed);
    options.failOnDefects = c.failOnDefects;
    options.failOnClasses = c.classes;
    const CoreRun run = Check(options);
    EXPECT_EQ(run.exitCode, c.exitCode);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(Lines(run.out).back(), c.lastLine);
  }
}

TEST(CoreReportTest, FailOnDefectsNamesDefectClassesOnly) {
  for (const char* classes : {"bogus", "free_edges,bogus", "connected_zones", "max_edge_length"}) {
    SCOPED_TRACE(classes);
    tool::VexCldToolCheckOptions options = CheckOf(kSample);
    options.failOnDefects = true;
    options.failOnClasses = classes;
    try {
      Check(options);
      ADD_FAILURE() << "no error";
    } catch (const tool::VexCldToolError& error) {
      EXPECT_EQ(error.GetExitCode(), tool::kExitUsage);
      EXPECT_TRUE(Has(error.what(), "--fail-on-defects: unknown defect class")) << error.what();
      EXPECT_TRUE(Has(error.what(), "confused_points")) << error.what();
    }
  }
}

TEST(CoreReportTest, CleanSummaryUsesCheckWordsAndCountsTheMergedPoints) {
  TempDir dir;
  const std::string text = Clean(CleanOf(kSample, dir / "out.off")).out;
  EXPECT_TRUE(Has(text, "merged 1 point\n")) << text;
  for (const char* label : {"non-manifold vertices", "multi-layer (layers)", "longest edge"}) {
    EXPECT_TRUE(Has(text, std::string("  ") + label + " ")) << label;
  }
  EXPECT_FALSE(Has(text, "non_manifold_vertices")) << text;
  EXPECT_FALSE(Has(text, "worse")) << text;  // nothing rose

  const nlohmann::json result = CleanJson(kSample, dir / "out.ply");
  EXPECT_EQ(result["steps"][0]["step"], "weld");
  EXPECT_EQ(result["steps"][0]["points_merged"], 1);
  EXPECT_FALSE(result["steps"][1].contains("points_merged"));
  EXPECT_EQ(result["worse"], nlohmann::json::array());
  EXPECT_FALSE(result.contains("rounding"));  // PLY keeps the doubles
}

// Two closed tetrahedra, the apex of one at the position of a vertex of the other but with
// a vertex of its own: welding them makes that vertex non-manifold.
std::string TetrahedraTouchingAtAPoint() {
  std::vector<double> points = OpenTetraPoints();
  for (std::size_t i = 0; i < OpenTetraPoints().size(); i += 3) {
    points.insert(points.end(), {OpenTetraPoints()[i], OpenTetraPoints()[i + 1],
                                 OpenTetraPoints()[i + 2] + 1.0});
  }
  std::vector<int> corners = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  for (int k = 0; k < 12; ++k) corners.push_back(corners[static_cast<std::size_t>(k)] + 4);
  return OffText(points, corners);
}

TEST(CoreReportTest, ClassesThatRoseAreMarkedWorse) {
  TempDir dir;
  const std::string input = dir / "touching.off";
  WriteBytes(input, TetrahedraTouchingAtAPoint());
  // The weld alone joins every confused point.
  const nlohmann::json result = CleanJson(input, dir / "out.off", "weld");
  EXPECT_EQ(result["before"]["non_manifold_vertices"], 0);
  EXPECT_EQ(result["after"]["non_manifold_vertices"], 1);
  EXPECT_EQ(result["worse"], (nlohmann::json{"non_manifold_vertices"}));

  tool::VexCldToolCleanOptions options = CleanOf(input, dir / "text.off");
  options.steps = "weld";
  const std::string text = Clean(options).out;
  bool marked = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("  non-manifold vertices ", 0) == 0) marked = Has(line, " worse");
    if (line.rfind("  confused points ", 0) == 0) {
      EXPECT_FALSE(Has(line, "worse"));
    }
  }
  EXPECT_TRUE(marked) << text;
}

TEST(CoreReportTest, WithTheSplitTheWeldKeepsApartWhatItWouldMakeNonManifold) {
  TempDir dir;
  const std::string input = dir / "touching.off";
  WriteBytes(input, TetrahedraTouchingAtAPoint());
  const nlohmann::json result = CleanJson(input, dir / "out.off");
  const nlohmann::json& weld = result["steps"][0];
  EXPECT_EQ(weld["step"], "weld");
  EXPECT_EQ(weld["points_merged"], 0);
  EXPECT_EQ(weld["points_kept_apart"], 1);
  for (const char* side : {"before", "after"}) {
    EXPECT_EQ(result[side]["confused_points"], 1) << side;
    EXPECT_EQ(result[side]["confused_points_kept_apart"], 1) << side;
    EXPECT_EQ(result[side]["non_manifold_vertices"], 0) << side;
    // The points kept apart are no defect: two closed tetrahedra are a clean mesh.
    EXPECT_EQ(result[side]["defects_found"], false) << side;
  }
  EXPECT_EQ(result["worse"], nlohmann::json::array());

  // The text report shows no repair for them.
  const std::string report = Check(CheckOf(input)).out;
  EXPECT_FALSE(Has(report, "step weld")) << report;
}

// A closed tetrahedron and a triangle apart from it whose first vertex lies 1e-9 from the
// tetrahedron's vertex (1, 0, 0): distinct as doubles, one point once rounded to float.
std::string TriangleTouchingOnceRounded() {
  std::vector<double> points = OpenTetraPoints();
  points.insert(points.end(), {1.0 + 1e-9, 0, 0, 2, 0, 0, 2, 1, 0});
  std::vector<int> corners = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3, 4, 5, 6};
  std::ostringstream off;
  off.precision(17);
  off << "OFF\n7 5 0\n";
  for (std::size_t i = 0; i < points.size(); i += 3) {
    off << points[i] << " " << points[i + 1] << " " << points[i + 2] << "\n";
  }
  for (std::size_t i = 0; i < corners.size(); i += 3) {
    off << "3 " << corners[i] << " " << corners[i + 1] << " " << corners[i + 2] << "\n";
  }
  return off.str();
}

TEST(CoreReportTest, AfterDescribesTheFileAsWrittenWhenTheFormatRounds) {
  TempDir dir;
  const std::string input = dir / "near.off";
  WriteBytes(input, TriangleTouchingOnceRounded());
  const nlohmann::json result = CleanJson(input, dir / "out.stl");
  EXPECT_EQ(result["before"]["vertices"], 7);
  EXPECT_EQ(result["before"]["confused_points"], 0);
  EXPECT_EQ(result["after"]["vertices"], 6);
  EXPECT_EQ(result["after"]["non_manifold_vertices"], 1);
  EXPECT_EQ(result["rounding"]["joined_points"], 1);
  // The joined point is one vertex fewer for the Euler number too.
  EXPECT_EQ(result["rounding"]["changed"],
            (nlohmann::json{"non_manifold_vertices", "euler_number"}));

  // The report after is that of the file written, as check reads it.
  tool::VexCldToolCheckOptions check = CheckOf(dir / "out.stl");
  check.json = true;
  EXPECT_EQ(Findings(nlohmann::json::parse(Check(check).out)), Findings(result["after"]));

  const std::string text = Clean(CleanOf(input, dir / "text.stl")).out;
  EXPECT_TRUE(Has(text, "STL stores single-precision points")) << text;
  EXPECT_TRUE(Has(text, "That joined 1 point and changed: non-manifold vertices, Euler number."))
      << text;
  // Exact floats round to themselves: nothing to say (without the split, whose copies the
  // weld of the next load joins).
  tool::VexCldToolCleanOptions exactOptions = CleanOf(kSample, dir / "sample.stl");
  exactOptions.steps = "weld,corrupted,duplicated,degenerate,orient";
  const std::string exact = Clean(exactOptions).out;
  EXPECT_FALSE(Has(exact, "single-precision")) << exact;
}

TEST(CoreReportTest, AMeshWithoutTrianglesIsNamedSoAndNotCleaned) {
  TempDir dir;
  const std::string cloud = dir / "cloud.off";
  WriteBytes(cloud, "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 0\n");
  const CoreRun check = Check(CheckOf(cloud));
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_TRUE(Has(check.out, "The file holds no triangles, only points")) << check.out;
  try {
    Clean(CleanOf(cloud, dir / "out.off"));
    ADD_FAILURE() << "a point cloud was cleaned";
  } catch (const tool::VexCldToolError& error) {
    EXPECT_EQ(error.GetExitCode(), tool::kExitInput);
    EXPECT_TRUE(Has(error.what(), "holds no triangles")) << error.what();
  }
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"cloud.off"}));
}

}  // namespace
}  // namespace vexcld::tooltest
