// The page of vexcld view in headless Chromium, with WebGL on the software renderer: it loads
// without an error or a network request, each class shown alone puts its colour where its
// elements are (the page says where, the screenshot shows what is there), hiding the classes
// takes the colours away, and a picked triangle names its classes.
#include <unistd.h>

#include <cstdlib>

#include "png_image.h"
#include "tool_runner.h"

namespace vexcld::viewertest {
namespace {

using tooltest::RunProgram;
using tooltest::RunResult;
using tooltest::RunTool;
using tooltest::TempDir;
namespace fs = std::filesystem;

// VEXCLD_CHROMIUM when set, else chromium on PATH; empty when there is none.
std::string FindChromium() {
  if (const char* given = std::getenv("VEXCLD_CHROMIUM"); given != nullptr && *given != '\0') {
    return given;
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::strlen(entity), character);
    }
  }
  return text;
}

bool Near(const std::array<std::uint8_t, 3>& pixel, const nlohmann::json& colour) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(static_cast<int>(pixel[k]) - colour[k].get<int>()) > 12) return false;
  }
  return true;
}

// Whether a pixel within two of a sample point has the colour.
bool ColourAtAnySample(const PngImage& image, const nlohmann::json& samples,
                       const nlohmann::json& colour) {
  for (const auto& sample : samples) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int x = sample[0].get<int>() + dx, y = sample[1].get<int>() + dy;
        if (x >= 0 && y >= 0 && x < image.width && y < image.height && Near(image.At(x, y), colour)) {
          return true;
        }
      }
    }
  }
  return false;
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _chromium = FindChromium();
    if (_chromium.empty()) {
      GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it): the "
                      "page of vexcld view is not tested";
    }
    // The sample by a name of its own, which the page shows: the README's picture carries
    // no path of the machine that made it.
    fs::copy_file(std::string(VEXCLD_SAMPLE_DIR) + "/defects.off", _dir / "defects.off");
    _home = fs::current_path();
    fs::current_path(_dir.Path());
    const RunResult made = RunTool({"view", "defects.off", "-o", _page}, _dir);
    if (made.exitCode == 4 && made.err.find("renderer") != std::string::npos) {
      GTEST_SKIP() << made.err;
    }
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }

  void TearDown() override {
    if (!_home.empty()) fs::current_path(_home);
  }

  // Runs the browser on page#hash with the given action (--dump-dom, --screenshot=FILE), the
  // canvas of one size in both (the window of --dump-dom is lower); no host name resolves, so
  // that a request for anything off the page fails and is seen.
  RunResult Browse(const std::string& page, const std::string& hash, const std::string& action) {
    std::vector<std::string> args = {"--headless=new", "--use-gl=angle", "--use-angle=swiftshader",
                                     "--enable-unsafe-swiftshader", "--window-size=1100,700",
                                     "--hide-scrollbars", "--enable-logging=stderr", "--v=0",
                                     "--virtual-time-budget=60000",
                                     "--host-resolver-rules=MAP * ~NOTFOUND",
                                     "--user-data-dir=" + (_dir / "profile"), action,
                                     "file://" + fs::absolute(page).string() + "#size=720x560&" + hash};
    if (::geteuid() == 0) args.insert(args.begin(), "--no-sandbox");  // no sandbox for root
    RunResult run = RunProgram(_chromium, args, _dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run;
  }

  // The page's own account of itself, once its first frame is drawn.
  nlohmann::json Status(const std::string& hash, const std::string& page = "") {
    const RunResult run = Browse(page.empty() ? _page : page, hash, "--dump-dom");
    // Every console message the page caused appears on stderr as CONSOLE.
    EXPECT_EQ(run.err.find(":CONSOLE"), std::string::npos) << run.err;
    const std::string open = "<pre id=\"vexcld-status\" hidden=\"\">";
    const std::size_t at = run.out.find(open);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no status in the page:\n" << run.out.substr(0, 2000);
      return nlohmann::json::object();
    }
    const std::size_t end = run.out.find("</pre>", at);
    return nlohmann::json::parse(Unescape(run.out.substr(at + open.size(), end - at - open.size())));
  }

  PngImage Screenshot(const std::string& hash, const std::string& file) {
    Browse(_page, hash, "--screenshot=" + file);
    return ReadPng(tooltest::ReadBytes(file));
  }

  TempDir _dir;
  std::string _page = _dir / "defects.html";
  std::string _chromium;
  fs::path _home;
};

TEST_F(PageTest, LoadsWithoutAnErrorAndDrawsTheFirstFrame) {
  const nlohmann::json status = Status("");
  EXPECT_EQ(status["ready"], true) << status.dump();
  EXPECT_EQ(status["errors"], nlohmann::json::array()) << status.dump();
  EXPECT_GT(status["firstFrameMs"].get<double>(), 0.0);
  // The page as the README shows it.
  const PngImage image =
      Screenshot("", std::string(VEXCLD_VIEWER_OUTPUT_DIR) + "/defects-page.png");
  EXPECT_EQ(image.width, 1100);
  EXPECT_EQ(image.height, 700);
}

TEST_F(PageTest, EachClassShowsItsColourWhereItsElementsAreAndHidesWithItsToggle) {
  const nlohmann::json all = Status("");
  const PngImage none = Screenshot("hide=all", _dir / "none.png");
  int classes = 0;
  const nlohmann::json& canvas = all["canvas"];
  for (const auto& [key, drawn] : all["classes"].items()) {
    // The elements in the canvas: the sample's unused vertex lies outside the frame, which
    // takes in the vertices of the triangles.
    nlohmann::json samples = nlohmann::json::array();
    for (const auto& p : drawn["samples"]) {
      if (p[0] >= canvas[0] && p[0] < canvas[0].get<int>() + canvas[2].get<int>() &&
          p[1] >= canvas[1] && p[1] < canvas[1].get<int>() + canvas[3].get<int>()) {
        samples.push_back(p);
      }
    }
    if (samples.empty()) continue;
    ++classes;
    const PngImage image = Screenshot("only=" + key, _dir / (key + ".png"));
    EXPECT_TRUE(ColourAtAnySample(image, samples, drawn["colour"])) << key;
    EXPECT_FALSE(ColourAtAnySample(none, samples, drawn["colour"])) << key;
  }
  // The sample holds elements of every class but stacked layers (11 classes name elements);
  // its unused vertex is out of the frame.
  EXPECT_EQ(classes, 9);
}

TEST_F(PageTest, PickedTriangleNamesItsCornersAndClasses) {
  // Triangle 26 of the sample repeats triangle 23, names one vertex twice and lies on the
  // border; it is flipped against no neighbour.
  const std::string pick = Status("select=26")["pick"];
  for (const char* word : {"triangle 26 (index 25)", "duplicated triangles", "corrupted triangles",
                           "small-angle triangles", "vertex "}) {
    EXPECT_NE(pick.find(word), std::string::npos) << word << "\n" << pick;
  }
  EXPECT_EQ(pick.find("non-orientable"), std::string::npos) << pick;
}

TEST_F(PageTest, BeforeAndAfterACleanSideBySide) {
  const std::string cleaned = _dir / "cleaned.off";
  ASSERT_EQ(RunTool({"clean", std::string(VEXCLD_SAMPLE_DIR) + "/defects.off", "-o", cleaned}, _dir)
                .exitCode, 0);
  const std::string page = _dir / "both.html";
  const RunResult made = RunTool(
      {"view", std::string(VEXCLD_SAMPLE_DIR) + "/defects.off", "--after", cleaned, "-o", page}, _dir);
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const nlohmann::json status = Status("", page);
  EXPECT_EQ(status["ready"], true);
  EXPECT_EQ(status["errors"], nlohmann::json::array());
  EXPECT_EQ(status["views"], 2);
}

}  // namespace
}  // namespace vexcld::viewertest
