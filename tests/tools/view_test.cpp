// vexcld view without a browser: the page it writes carries the report of check and
// nothing to fetch, and bad arguments or input leave no file behind.
#include "tool_runner.h"

namespace vexcld::tooltest {
namespace {

// The JSON the page embeds for its script.
nlohmann::json PageData(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"vexcld-data\">";
  const std::size_t at = page.find(open);
  if (at == std::string::npos) return nullptr;
  const std::size_t end = page.find("</script>", at);
  return nlohmann::json::parse(page.substr(at + open.size(), end - at - open.size()));
}

TEST(ViewTest, PageCarriesTheCountsOfCheckAndFetchesNothing) {
  TempDir dir;
  const std::string input = std::string(VEXCLD_SAMPLE_DIR) + "/defects.off";
  const RunResult made = RunTool({"view", input, "-o", dir / "page.html"}, dir);
  if (made.exitCode == 4 && made.err.find("renderer") != std::string::npos) {
    GTEST_SKIP() << made.err;  // built where the renderer could not be fetched
  }
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_NE(made.out.find("26 triangles"), std::string::npos) << made.out;
  const std::string page = ReadBytes(dir / "page.html");
  const nlohmann::json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  const nlohmann::json check = ParseJson(RunTool({"check", "--json", input}, dir));
  int rows = 0;
  for (const auto& row : data["views"][0]["rows"]) {
    const nlohmann::json& value = check[row["key"].get<std::string>()];
    if (!value.is_number_integer()) continue;  // lengths, layers, flags, bounds
    ++rows;
    EXPECT_EQ(row["figure"], std::to_string(value.get<long long>())) << row["key"];
    // Edge classes count edges; the records of others may name several elements each.
    if (row.value("kind", "") == "edges") {
      EXPECT_EQ(row["elements"], value) << row["key"];
    }
  }
  EXPECT_GT(rows, 10);
  for (const char* external : {"<script src", "<link", "<img", "<iframe", "@import"}) {
    EXPECT_EQ(page.find(external), std::string::npos) << external;
  }
  EXPECT_NE(page.find("The MIT License"), std::string::npos);  // the renderer's licence
}

TEST(ViewTest, BadArgumentsAndInputWriteNothing) {
  TempDir dir;
  const std::string input = dir / "closed.off";
  WriteBytes(input, ClosedTetraOff());
  WriteBytes(dir / "broken.off", "OFF\n3 1 0\n0 0 0\n");
  WriteBytes(dir / "taken.html", "keep");
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"view", input, "-o", dir / "page.png"}, 2},
      {{"view", input, "-o", input}, 2},
      {{"view", input, "--after", dir / "broken.off", "-o", dir / "page.html"}, 3},
      {{"view", dir / "missing.off", "-o", dir / "page.html"}, 3},
      {{"view", input, "-o", dir / "taken.html"}, 4},
  };
  for (const auto& c : cases) ExpectFailure(RunTool(c.args, dir), c.exitCode);
  EXPECT_EQ(ReadBytes(dir / "taken.html"), "keep");
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"closed.off", "broken.off", "taken.html"}));
}

}  // namespace
}  // namespace vexcld::tooltest
