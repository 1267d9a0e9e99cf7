// vexcld check over many files: directories searched at every level, one JSON line per
// file in input order equal to the object of a check of that file alone, a line with the
// error for a file that cannot be read, and the highest exit code of the files.
#include <sstream>

#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// A folder of four mesh files and a text file: a closed and an open tetrahedron, a copy of
// the bundled sample one level down, and an STL that is no mesh.
struct MeshFolder {
  TempDir dir;
  std::string root = dir / "meshes";
  MeshFolder() {
    fs::create_directories(root + "/deeper");
    WriteBytes(root + "/closed.off", ClosedTetraOff());
    WriteBytes(root + "/open.off", OffText(OpenTetraPoints(), OpenTetraCorners()));
    fs::copy_file(std::string(VEXCLD_SAMPLE_DIR) + "/defects.off", root + "/deeper/sample.off");
    WriteBytes(root + "/deeper/broken.stl", "solid x\nfacet normal 0 0 1\n  outer loop\n");
    WriteBytes(root + "/notes.txt", "not a mesh");
  }
};

TEST(CheckManyTest, DirectoryGivesOneLinePerFileAsTheirOwnChecks) {
  MeshFolder folder;
  const RunResult run = RunTool({"check", "--json", "-j", "3", folder.root}, folder.dir);
  EXPECT_EQ(run.exitCode, 3) << run.err;  // the broken file's code is the highest
  const std::vector<nlohmann::json> lines = JsonLines(run.out);
  const std::vector<std::string> files = {folder.root + "/closed.off",
                                          folder.root + "/deeper/broken.stl",
                                          folder.root + "/deeper/sample.off",
                                          folder.root + "/open.off"};
  ASSERT_EQ(lines.size(), files.size()) << run.out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(lines[i]["file"], files[i]);
    if (files[i].ends_with(".stl")) {
      EXPECT_EQ(lines[i]["exit_code"], 3);
      EXPECT_NE(lines[i]["error"].get<std::string>().find("broken.stl"), std::string::npos);
      continue;
    }
    const nlohmann::json alone = ParseJson(RunTool({"check", "--json", files[i]}, folder.dir));
    EXPECT_EQ(Findings(lines[i]), Findings(alone)) << files[i];
  }
  // The summary goes to stderr under --json: every file, then the closing note.
  EXPECT_NE(run.err.find("4 files checked in "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 without defects, 2 with defects, 1 not checked; exit code 3"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("free edges 3"), std::string::npos) << run.err;
}

TEST(CheckManyTest, ExitCodeIsTheHighestOfTheFiles) {
  MeshFolder folder;
  const std::string closed = folder.root + "/closed.off";
  const std::string open = folder.root + "/open.off";
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"check", closed, open}, 0},
      {{"check", "--fail-on-defects", closed, open}, 1},
      {{"check", "--fail-on-defects=non_manifold_edges", closed, open}, 0},
      {{"check", closed, folder.dir / "missing.off"}, 3},
      {{"check", "--fail-on-defects", open, folder.dir / "missing.off"}, 3},
  };
  for (const auto& c : cases) {
    const RunResult run = RunTool(c.args, folder.dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << run.out << run.err;
    // Without --json the table is the output and stderr stays quiet.
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("2 files checked"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exit code " + std::to_string(c.exitCode)), std::string::npos)
        << run.out;
  }
}

TEST(CheckManyTest, FolderWithoutMeshesIsAnInputError) {
  TempDir dir;
  fs::create_directories(dir / "empty");
  WriteBytes(dir / "empty/readme.txt", "no meshes here");
  ExpectFailure(RunTool({"check", "--json", dir / "empty"}, dir), 3);
}

}  // namespace
}  // namespace vexcld::tooltest
