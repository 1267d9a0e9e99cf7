// The environment switch between the two non-manifold vertex tests. It is fixed at first use
// in a process, so every case runs in a child process of its own: the child sets the
// variable, runs the query and exits with a code that names the test that answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "hand_mesh.h"

namespace {

constexpr int kTopological = 1;
constexpr int kGeometric = 2;
constexpr int kNeither = 3;

// Three triangles on the edge 1-2, which the mesh leaves unlinked: the fan walk finds
// vertices 1 and 2 non-manifold, the zone count finds one zone everywhere.
HandMesh ThreeOnOneEdge() {
  return HandMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                  {{1, 2, 3}, {1, 2, 4}, {2, 1, 5}});
}

int WhichTest() {
  HandMesh mesh = ThreeOnOneEdge();
  VexCldMeshCleaner cleaner(&mesh);
  int* vertices = nullptr;
  const int n = cleaner.GetNonManifoldVertices(vertices, 0);
  const bool topological = n == 2 && vertices[0] == 1 && vertices[1] == 2;
  delete[] vertices;
  return topological ? kTopological : n == 0 ? kGeometric : kNeither;
}

void SetSwitch(const char* value) {
  if (value == nullptr) {
    unsetenv("CLD_GEOMETRIC_NMF_VERTEX");
  } else {
    setenv("CLD_GEOMETRIC_NMF_VERTEX", value, 1);
  }
}

// Runs in the child: sets the switch and exits with the answering test.
[[noreturn]] void ExitWithTestFor(const char* value) {
  SetSwitch(value);
  std::exit(WhichTest());
}

struct SwitchCase {
  const char* name;
  const char* value;  // null: unset
  int expected;
};

class NonManifoldVertexSwitch : public testing::TestWithParam<SwitchCase> {
 protected:
  // The child runs this binary afresh, so no earlier test has fixed the switch in it.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(NonManifoldVertexSwitch, OnlyExactlyYesPicksTheZoneCount) {
  EXPECT_EXIT(ExitWithTestFor(GetParam().value), testing::ExitedWithCode(GetParam().expected), "");
}

INSTANTIATE_TEST_SUITE_P(Values, NonManifoldVertexSwitch,
                         testing::Values(SwitchCase{"Unset", nullptr, kTopological},
                                         SwitchCase{"Yes", "yes", kGeometric},
                                         SwitchCase{"Capitals", "YES", kTopological},
                                         SwitchCase{"CapitalFirst", "Yes", kTopological},
                                         SwitchCase{"BlankAfter", "yes ", kTopological},
                                         SwitchCase{"BlankBefore", " yes", kTopological},
                                         SwitchCase{"Prefix", "ye", kTopological},
                                         SwitchCase{"One", "1", kTopological},
                                         SwitchCase{"Empty", "", kTopological}),
                         [](const testing::TestParamInfo<SwitchCase>& info) {
                           return std::string(info.param.name);
                         });

// Runs in the child: the answering test before and after the variable changes, 10 x first
// + second.
[[noreturn]] void ExitWithTestsAcrossChange(const char* first, const char* second) {
  SetSwitch(first);
  const int before = WhichTest();
  SetSwitch(second);
  std::exit(10 * before + WhichTest());
}

TEST(NonManifoldVertexSwitchChange, LaterChangesAreNotSeen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithTestsAcrossChange("yes", nullptr), testing::ExitedWithCode(10 * kGeometric + kGeometric), "");
  EXPECT_EXIT(ExitWithTestsAcrossChange(nullptr, "yes"),
              testing::ExitedWithCode(10 * kTopological + kTopological), "");
}

// Runs in the child: several threads make the first use at once; all must get the same test.
[[noreturn]] void ExitWithTestFromThreads() {
  SetSwitch("yes");
  std::vector<int> answers(8, 0);
  std::vector<std::thread> threads;
  for (int& answer : answers) threads.emplace_back([&answer] { answer = WhichTest(); });
  for (std::thread& thread : threads) thread.join();
  for (const int answer : answers) {
    if (answer != answers[0]) std::exit(kNeither);
  }
  std::exit(answers[0]);
}

TEST(NonManifoldVertexSwitchChange, FirstUseFromManyThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithTestFromThreads(), testing::ExitedWithCode(kGeometric), "");
}

}  // namespace
