// vexcld on files of every format it reads and writes: one open tetrahedron stored six ways
// gives one report, and clean writes every format back.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "VexCldMeshIO.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

template <typename T>
void Append(std::string& bytes, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));  // little-endian host, as the files are
  bytes.append(raw, sizeof(T));
}

std::string ObjText() {
  std::string text = "# open tetrahedron\n";
  const auto& p = OpenTetraPoints();
  for (std::size_t i = 0; i < p.size(); i += 3) {
    text += "v " + std::to_string(p[i]) + " " + std::to_string(p[i + 1]) + " " +
            std::to_string(p[i + 2]) + "\n";
  }
  const auto& c = OpenTetraCorners();
  for (std::size_t i = 0; i < c.size(); i += 3) {
    text += "f " + std::to_string(c[i] + 1) + " " + std::to_string(c[i + 1] + 1) + " " +
            std::to_string(c[i + 2] + 1) + "\n";
  }
  return text;
}

std::string PlyHeader(const char* encoding) {
  return std::string("ply\nformat ") + encoding +
         " 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 3\nproperty list uchar int vertex_indices\nend_header\n";
}

std::string PlyAscii() {
  std::string text = PlyHeader("ascii");
  const auto& p = OpenTetraPoints();
  for (std::size_t i = 0; i < p.size(); i += 3) {
    text += std::to_string(p[i]) + " " + std::to_string(p[i + 1]) + " " +
            std::to_string(p[i + 2]) + "\n";
  }
  const auto& c = OpenTetraCorners();
  for (std::size_t i = 0; i < c.size(); i += 3) {
    text += "3 " + std::to_string(c[i]) + " " + std::to_string(c[i + 1]) + " " +
            std::to_string(c[i + 2]) + "\n";
  }
  return text;
}

std::string PlyBinary() {
  std::string bytes = PlyHeader("binary_little_endian");
  for (double value : OpenTetraPoints()) Append(bytes, static_cast<float>(value));
  const auto& c = OpenTetraCorners();
  for (std::size_t i = 0; i < c.size(); i += 3) {
    Append<unsigned char>(bytes, 3);
    for (int k = 0; k < 3; ++k) Append<int>(bytes, c[i + k]);
  }
  return bytes;
}

// STL stores three points per triangle; the command merges the equal ones again.
std::string StlAscii() {
  std::string text = "solid tetra\n";
  const auto& p = OpenTetraPoints();
  const auto& c = OpenTetraCorners();
  for (std::size_t i = 0; i < c.size(); i += 3) {
    text += " facet normal 0 0 0\n  outer loop\n";
    for (int k = 0; k < 3; ++k) {
      const std::size_t v = 3 * static_cast<std::size_t>(c[i + k]);
      text += "   vertex " + std::to_string(p[v]) + " " + std::to_string(p[v + 1]) + " " +
              std::to_string(p[v + 2]) + "\n";
    }
    text += "  endloop\n endfacet\n";
  }
  return text + "endsolid tetra\n";
}

std::string StlBinary() {
  std::string bytes(80, ' ');
  const auto& p = OpenTetraPoints();
  const auto& c = OpenTetraCorners();
  Append<std::uint32_t>(bytes, static_cast<std::uint32_t>(c.size() / 3));
  for (std::size_t i = 0; i < c.size(); i += 3) {
    for (int k = 0; k < 3; ++k) Append<float>(bytes, 0.0f);
    for (int k = 0; k < 3; ++k) {
      const std::size_t v = 3 * static_cast<std::size_t>(c[i + k]);
      for (int axis = 0; axis < 3; ++axis) Append(bytes, static_cast<float>(p[v + axis]));
    }
    Append<std::uint16_t>(bytes, 0);
  }
  return bytes;
}

struct FormatCase {
  const char* file;
  const char* format;
  std::string (*contents)();
};

const FormatCase kFormats[] = {
    {"tetra.obj", "obj", ObjText},
    {"tetra.off", "off", [] { return OffText(OpenTetraPoints(), OpenTetraCorners()); }},
    {"tetra_ascii.ply", "ply", PlyAscii},
    {"tetra_binary.ply", "ply", PlyBinary},
    {"tetra_ascii.stl", "stl", StlAscii},
    {"tetra_binary.stl", "stl", StlBinary},
};

// Names the case in test listings instead of its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.file; }

class FormatsTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatsTest, CheckReportsTheSameOpenTetrahedron) {
  TempDir dir;
  const std::string input = dir / GetParam().file;
  WriteBytes(input, GetParam().contents());
  const nlohmann::json report = ParseJson(RunTool({"check", "--json", input}, dir));
  EXPECT_EQ(report["file"], input);
  EXPECT_EQ(report["format"], GetParam().format);
  const nlohmann::json expected = {
      {"vertices", 4},
      {"triangles", 3},
      {"free_edges", 3},
      {"free_vertices", 3},
      {"non_manifold_edges", 0},
      {"non_referenced_vertices", 0},
      {"connected_zones", 1},
      {"oriented_zones", 1},
      {"non_orientable_pairs", 0},
      {"duplicated_triangles", 0},
      {"multi_layer", {{"layers", 0}, {"triangles", 0}}},
      {"corrupted_triangles", 0},
      {"non_manifold_vertices", 0},
      {"confused_points", 0},
      {"confused_points_kept_apart", 0},
      {"max_edge_length", std::sqrt(2.0)},
      {"small_angle_triangles", 0},
      {"small_angle_limit_deg", 1.0},
      {"watertight", false},
      {"winding_consistent", true},
      {"orientable_components", 1},
      {"non_orientable_components", 0},
      {"closed_components", 0},
      {"boundary_loops", 1},
      {"euler_number", 1},  // a disc: 4 - 6 + 3
      {"bounds", {{"min", {0.0, 0.0, 0.0}}, {"max", {1.0, 1.0, 1.0}}}},
      {"volume", nullptr},
      {"defects_found", true}};
  EXPECT_EQ(Findings(report), expected);
}

TEST_P(FormatsTest, CleanWritesEveryFormatThatReadsBack) {
  TempDir dir;
  const std::string input = dir / GetParam().file;
  WriteBytes(input, GetParam().contents());
  for (const char* extension : {".ply", ".stl", ".obj", ".off"}) {
    const std::string output = dir / (std::string("out") + extension);
    const RunResult run = RunTool({"clean", input, "-o", output, "--quiet"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const io::MeshData written = io::ReadMesh(output);
    EXPECT_EQ(written.corners.size(), 9u) << output;
    const nlohmann::json again = ParseJson(RunTool({"check", "--json", output}, dir));
    EXPECT_EQ(again["free_edges"], 3) << output;
    EXPECT_EQ(again["vertices"], 4) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(AllReaders, FormatsTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

TEST(JsonTest, CheckPrintsExactlyItsKeysInOrder) {
  TempDir dir;
  const std::string input = dir / "tetra.off";
  WriteBytes(input, OffText(OpenTetraPoints(), OpenTetraCorners()));
  const std::vector<std::string> keys = {
      "file", "format", "vertices", "triangles", "free_edges", "free_vertices",
      "non_manifold_edges", "non_referenced_vertices", "connected_zones", "oriented_zones",
      "non_orientable_pairs", "duplicated_triangles", "multi_layer", "corrupted_triangles",
      "non_manifold_vertices", "confused_points", "confused_points_kept_apart", "max_edge_length",
      "small_angle_triangles", "small_angle_limit_deg"};
  // The shape's keys and the verdict follow the counts, before the timings.
  const std::vector<std::string> shapeKeys = {
      "watertight", "winding_consistent", "orientable_components", "non_orientable_components",
      "closed_components", "boundary_loops", "euler_number", "bounds", "volume",
      "defects_found"};
  auto keysOf = [](const std::string& text) {
    std::vector<std::string> names;
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text);
    for (const auto& item : parsed.items()) {
      names.push_back(item.key());
    }
    return names;
  };
  std::vector<std::string> withTimings = keys;
  withTimings.insert(withTimings.end(), shapeKeys.begin(), shapeKeys.end());
  withTimings.push_back("timings_ms");
  const RunResult plain = RunTool({"check", "--json", input}, dir);
  EXPECT_EQ(keysOf(plain.out), withTimings);

  // --long-edge adds its count before the timings; --angle is echoed.
  const RunResult longEdge =
      RunTool({"check", "--json", "--long-edge", "1.2", "--angle", "50", input}, dir);
  std::vector<std::string> withLongEdge = keys;
  withLongEdge.push_back("long_edge_triangles");
  withLongEdge.insert(withLongEdge.end(), shapeKeys.begin(), shapeKeys.end());
  withLongEdge.push_back("timings_ms");
  EXPECT_EQ(keysOf(longEdge.out), withLongEdge);
  const nlohmann::json report = ParseJson(longEdge);
  EXPECT_EQ(report["long_edge_triangles"], 3);  // each has an edge of length sqrt(2)
  EXPECT_EQ(report["small_angle_triangles"], 3);  // each has two 45-degree corners
  EXPECT_EQ(report["small_angle_limit_deg"], 50.0);

  // One timing per step, the load first.
  std::vector<std::string> steps;
  const nlohmann::ordered_json timings = nlohmann::ordered_json::parse(plain.out)["timings_ms"];
  for (const auto& item : timings.items()) {
    steps.push_back(item.key());
    EXPECT_GE(item.value().get<double>(), 0.0);
  }
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "load");
  for (std::size_t k = 4; k + 1 < keys.size(); ++k) {
    // The points kept apart are read from the confused points' answer: no query of their own.
    if (keys[k] == "confused_points_kept_apart") continue;
    EXPECT_NE(std::find(steps.begin(), steps.end(), keys[k]), steps.end()) << keys[k];
  }
}

TEST(JsonTest, ThreadCountDoesNotChangeTheFindings) {
  TempDir dir;
  const std::string sample = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  const nlohmann::json one = ParseJson(RunTool({"check", "--json", "--jobs", "1", sample}, dir));
  const nlohmann::json many =
      ParseJson(RunTool({"check", "--json", "--jobs", "16", sample}, dir));
  EXPECT_EQ(Findings(one), Findings(many));
}

}  // namespace
}  // namespace vexcld::tooltest
