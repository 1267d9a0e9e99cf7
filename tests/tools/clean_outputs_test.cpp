// vexcld clean end to end against recorded outputs: the JSON and text summaries (timings
// left out), the bytes written and the provenance map, for meshes that take every path of the
// flow (STL whose rounding changes the counts, PLY, OBJ with attributes, nested closed
// components). A change to how clean gets its answers must leave every one of them as it was.
//
// The recorded files live in golden/; VEXCLD_UPDATE_GOLDEN=1 rewrites them from the command
// under test.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "VexCldMeshIO.h"
#include "generated_meshes.h"
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

const std::string kSample = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";

std::string Fnv(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  std::ostringstream hex;
  hex << std::hex << h;
  return hex.str();
}

void WriteStl(const std::string& path, io::MeshData mesh) {
  mesh.format = io::Format::Stl;
  mesh.binary = true;
  WriteBytes(path, io::WriteMeshToMemory(mesh, io::Format::Stl));
}

// An axis-aligned cube of side s at centre c, wound outward unless inward.
void AddCube(testing::GeneratedMesh& m, const std::array<double, 3>& c, double s, bool inward) {
  const int base = m.VertexCount();
  for (int k = 0; k < 8; ++k) {
    m.coordinates.insert(m.coordinates.end(), {c[0] + ((k & 1) ? s : -s) / 2, c[1] + ((k & 2) ? s : -s) / 2,
                                               c[2] + ((k & 4) ? s : -s) / 2});
  }
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  for (const auto& f : faces) {
    m.corners.insert(m.corners.end(), {base + f[0], base + (inward ? f[2] : f[1]), base + (inward ? f[1] : f[2])});
  }
}

// A defect torus (copies, flaps, needles and caps) with small cubes inside its tube, in its
// hole and beyond it, some wound inward: enough probes in the torus's box for the nesting
// test to build its crossing grid.
io::MeshData NestedTorus() {
  testing::GeneratedMesh m = testing::MakeTorus(40000);
  testing::InjectNeedlesAndCaps(m, 97);
  testing::InjectDuplicates(m, 40);
  testing::InjectFlaps(m, 501);
  const double pi = 3.14159265358979323846;
  for (int k = 0; k < 240; ++k) {
    const double u = 2.0 * pi * k / 240;
    const double ring = k % 3 == 0 ? 4.0 : (k % 3 == 1 ? 1.5 : 5.6);  // tube, hole, outside
    AddCube(m, {ring * std::cos(u), ring * std::sin(u), 0.1 * (k % 5) - 0.2}, 0.05, k % 4 == 1);
  }
  io::MeshData mesh;
  mesh.coordinates = m.coordinates;
  mesh.corners = m.corners;
  return mesh;
}

const char kObj[] =
    "mtllib parts.mtl\nv 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 0.5 0.5 0.5\nv 1 1 0 0.25 0.25 0.25\n"
    "v 0 0 1 0 0 0\nv 2 0 0 1 1 1\nv 2 1 0 1 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\nvn 0 0 1\nvn 0 0.6 0.8\n"
    "g a\nusemtl red\nf 1/1/1 2/2/1 3/3/2\ng b\nusemtl blue\nf 1/1/1 5/5/2 4/4/1\nf 1/1/1 2/2/1 3/3/2\nf 1 2 2\n"
    "f 1/1/1 2/2/1 6/4/2\nf 2/2/1 7/3/2 8/4/1 3/3/2\nf 2 1 3\n";

struct Case {
  const char* name;
  const char* input;   // file name in the scratch folder
  const char* output;  // likewise
  std::vector<std::string> options;
};

// The input of each case, written into dir.
void WriteInput(const Case& c, const TempDir& dir) {
  const std::string name = c.name;
  const std::string input = c.input;
  if (name.rfind("nested", 0) == 0) {
    io::MeshData mesh = NestedTorus();
    if (input.find(".stl") != std::string::npos) {
      WriteStl(dir / c.input, mesh);
    } else {
      WriteBytes(dir / c.input, io::WriteMeshToMemory(mesh, io::Format::Ply));
    }
  } else if (input.find(".obj") != std::string::npos) {
    WriteBytes(dir / c.input, kObj);
  } else {
    const io::MeshData sample = io::ReadMesh(kSample);
    if (input.find(".stl") != std::string::npos) {
      WriteStl(dir / c.input, sample);
    } else {
      WriteBytes(dir / c.input, ReadBytes(kSample));
    }
  }
}

// Removes what changes between runs: timings and the scratch folder's name.
nlohmann::json WithoutTimings(nlohmann::json json) {
  for (const char* side : {"before", "after"}) {
    json[side].erase("timings_ms");
    json[side].erase("file");
  }
  for (auto& step : json["steps"]) step.erase("time_ms");
  return json;
}

std::string TextWithoutTimings(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
  return std::regex_replace(text, std::regex(" *[0-9]+\\.[0-9] ms"), " T ms");
}

nlohmann::json Record(const Case& c) {
  TempDir dir;
  WriteInput(c, dir);
  std::vector<std::string> args = {"clean", "--json", "--map", dir / "map.json", dir / c.input, "-o",
                                   dir / c.output};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult json = RunTool(args, dir);
  nlohmann::json record;
  record["json"] = WithoutTimings(ParseJson(json));
  record["stderr"] = TextWithoutTimings(json.err, std::string(dir / ""));
  record["written"] = Fnv(ReadBytes(dir / c.output));
  record["map"] = Fnv(ReadBytes(dir / "map.json"));
  std::vector<std::string> text = {"clean", dir / c.input, "-o", dir / (std::string("text_") + c.output)};
  text.insert(text.end(), c.options.begin(), c.options.end());
  const RunResult summary = RunTool(text, dir);
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  record["text"] = TextWithoutTimings(summary.out, std::string(dir / ""));
  EXPECT_EQ(ReadBytes(dir / c.output), ReadBytes(dir / (std::string("text_") + c.output))) << c.name;
  return record;
}

TEST(CleanOutputsTest, EveryFieldOfTheOutputIsAsRecorded) {
  const Case cases[] = {
      {"defects_stl", "in.stl", "out.stl", {}},
      {"defects_stl", "in.stl", "out.stl", {"--jobs", "1"}},  // the flow in turn: the same output
      {"defects_stl_watertight", "in.stl", "out.stl", {"--watertight"}},
      {"defects_off_to_stl", "in.off", "out.stl", {"--jobs", "3"}},
      {"defects_ply", "in.off", "out.ply", {"--watertight"}},
      {"nested_stl", "in.stl", "out.stl", {}},
      {"nested_ply", "in.ply", "out.ply", {"--jobs", "1"}},
      {"attributes_obj", "in.obj", "out.obj", {}},
      {"attributes_obj_to_stl", "in.obj", "out.stl", {"--steps", "default,fill-holes"}},
  };
  const bool update = std::getenv("VEXCLD_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json record = Record(c);
    const std::string path = std::string(VEXCLD_GOLDEN_DIR) + "/clean_" + c.name + ".json";
    if (update) {
      WriteBytes(path, record.dump(2) + "\n");
      continue;
    }
    const nlohmann::json recorded = nlohmann::json::parse(ReadBytes(path));
    EXPECT_EQ(record["json"], recorded["json"]);
    EXPECT_EQ(record["text"].get<std::string>(), recorded["text"].get<std::string>());
    EXPECT_EQ(record["stderr"].get<std::string>(), recorded["stderr"].get<std::string>());
    EXPECT_EQ(record["written"], recorded["written"]);
    EXPECT_EQ(record["map"], recorded["map"]);
  }
}

}  // namespace
}  // namespace vexcld::tooltest
