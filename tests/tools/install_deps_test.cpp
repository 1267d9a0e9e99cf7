// scripts/install-deps.sh, run against stand-ins for dpkg-query, id and apt-get on PATH:
// it asks for just the packages of the part asked for (--command: the libraries and the
// command, no test or benchmark packages), sends apt-get's output to the --log file, and
// without root prints the apt-get line instead of running it.
#include <cstdlib>

#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

const std::string kBuild = "cmake ninja-build g++";
const std::string kCommand = kBuild + " libcli11-dev nlohmann-json3-dev";
const std::string kChecks = " libgtest-dev libgmock-dev libbenchmark-dev python3";
// The Python package and its tests.
const std::string kPython =
    " python3-dev pybind11-dev python3-numpy python3-pytest python3-dask python3-distributed";
const std::string kWithoutViewer = kCommand + kChecks + kPython;
const std::string kEverything = kWithoutViewer + " chromium npm";

// A directory of stand-ins: no package is installed, id -u prints uid, apt-get records its
// arguments in the file "calls" and prints some noise.
class StandIns {
 public:
  explicit StandIns(int uid) {
    Script("dpkg-query", "exit 1\n");
    Script("id", "echo " + std::to_string(uid) + "\n");
    Script("apt-get", "echo \"$@\" >> '" + _dir / "calls" + "'\necho 'Reading package lists... Done'\n");
  }
  std::string Calls() const { return ReadBytes(_dir / "calls"); }
  const TempDir& Dir() const { return _dir; }

  RunResult Run(const std::vector<std::string>& options) const {
    const std::string script = fs::path(VEXCLD_SAMPLE_DIR) / ".." / ".." / "scripts" / "install-deps.sh";
    std::vector<std::string> args = {script};
    args.insert(args.end(), options.begin(), options.end());
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (_dir.Path().string() + ":" + path).c_str(), 1);
    RunResult run = RunProgram("/bin/bash", args, _dir);
    ::setenv("PATH", path.c_str(), 1);
    return run;
  }

 private:
  void Script(const std::string& name, const std::string& body) {
    WriteBytes(_dir / name, "#!/bin/sh\n" + body);
    fs::permissions(_dir / name, fs::perms::owner_all);
  }
  TempDir _dir;
};

struct PackageCase {
  std::vector<std::string> options;
  std::string packages;
};

TEST(InstallDepsTest, InstallsThePackagesOfThePartAskedFor) {
  const PackageCase cases[] = {
      {{}, kEverything},
      {{"--command"}, kCommand},
      {{"--command", "--fuzz"}, kCommand + " clang libclang-rt-dev"},
      {{"--no-viewer"}, kWithoutViewer},
      {{"--fuzz", "--no-viewer"}, kWithoutViewer + " clang libclang-rt-dev"},
  };
  for (const PackageCase& c : cases) {
    StandIns standIns(0);
    const RunResult run = standIns.Run(c.options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(standIns.Calls(), "install -y --no-install-recommends " + c.packages + "\n");
    EXPECT_EQ(run.err, "installing: " + c.packages + "\nReading package lists... Done\n");
  }
}

TEST(InstallDepsTest, LogTakesThePackageManagerOutput) {
  StandIns standIns(0);
  const std::string log = standIns.Dir() / "demo.log";
  const RunResult run = standIns.Run({"--command", "--log", log});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "installing: " + kCommand + " (apt-get output in " + log + ")\n");
  EXPECT_EQ(ReadBytes(log), "Reading package lists... Done\n");
}

TEST(InstallDepsTest, WithoutRootPrintsTheLineToRun) {
  StandIns standIns(1000);
  const RunResult run = standIns.Run({"--command", "--log", standIns.Dir() / "demo.log"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("sudo apt-get install -y " + kCommand + "\n"), std::string::npos) << run.err;
  EXPECT_EQ(standIns.Calls(), "");
}

TEST(InstallDepsTest, UnknownOptionIsAUsageError) {
  StandIns standIns(0);
  const RunResult run = standIns.Run({"--commands"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "install-deps.sh: unknown option --commands\n");
  EXPECT_EQ(standIns.Calls(), "");
}

}  // namespace
}  // namespace vexcld::tooltest
