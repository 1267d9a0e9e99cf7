#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "hand_mesh.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int> Take(int count, int*& array) {
  std::vector<int> ids(array, array + (array != nullptr && count > 0 ? count : 0));
  delete[] array;
  array = nullptr;
  return ids;
}

std::vector<int> LongEdges(HandMesh& mesh, double limit, unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(&mesh);
  int* triangles = nullptr;
  const int count = cleaner.GetLongEdgesTriangles(limit, triangles, activeOnly);
  if (count == 0) {
    EXPECT_EQ(triangles, nullptr);
  }
  return Take(count, triangles);
}

struct LimitCase {
  double limit;
  bool listed;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << "limit " << c.limit; }

class LongEdgesOf345 : public ::testing::TestWithParam<LimitCase> {};

// The triangle (0,0,0), (3,0,0), (0,4,0), whose longest edge is 5.
TEST_P(LongEdgesOf345, ListedWhenAnEdgeReachesTheLimit) {
  HandMesh mesh({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{1, 2, 3}});
  const std::vector<int> expected = GetParam().listed ? std::vector<int>{1} : std::vector<int>{};
  EXPECT_EQ(LongEdges(mesh, GetParam().limit), expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, LongEdgesOf345,
                         ::testing::Values(LimitCase{5.0, true},    // not strict
                                           LimitCase{5.5, false},   //
                                           LimitCase{-5.0, true},   // the sign plays no part
                                           LimitCase{-5.5, false},  //
                                           LimitCase{0.0, true},    //
                                           LimitCase{4.9, true},    //
                                           LimitCase{kNaN, false}));

TEST(LongEdgesTriangles, BothSidesOfALongSharedEdgeInIncreasingOrder) {
  HandMesh mesh({{0, 0, 0}, {10, 0, 0}, {5, 1, 0}, {5, -1, 0}}, {{1, 2, 3}, {2, 1, 4}});
  EXPECT_EQ(LongEdges(mesh, 6.0), (std::vector<int>{1, 2}));
  EXPECT_EQ(LongEdges(mesh, 10.5), std::vector<int>{});
}

// The squared differences are summed x, y, z and compared after each: a long x difference
// decides before a y that is not a number; a NaN in x spoils every later sum.
TEST(LongEdgesTriangles, RunningSumMeetsValuesThatAreNotNumbers) {
  HandMesh mesh({{0, 0, 0}, {10, kNaN, 0}, {0, 0, 1},            // 1: long in x first
                 {kNaN, 0, 0}, {kNaN, 10, 0}, {kNaN, 0, 10}},   // 2: NaN in x everywhere
                {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(LongEdges(mesh, 5.0), std::vector<int>{1});
  EXPECT_EQ(LongEdges(mesh, 0.0), std::vector<int>{1});
}

TEST(LongEdgesTriangles, VisitsValidOrActiveTriangles) {
  HandMesh mesh({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
  mesh.Tri(1).valid = false;
  mesh.Tri(2).active = false;
  EXPECT_EQ(LongEdges(mesh, 1.0, 0), (std::vector<int>{2, 3}));
  EXPECT_EQ(LongEdges(mesh, 1.0, 1), std::vector<int>{3});
}

TEST(LongEdgesTriangles, ReleasesTheArrayPassedInOnEveryPath) {
  VexCldMeshCleaner none(nullptr);
  int* triangles = new int[4];
  EXPECT_EQ(none.GetLongEdgesTriangles(1.0, triangles, 0), 0);
  EXPECT_EQ(triangles, nullptr);

  HandMesh empty;
  VexCldMeshCleaner cleaner(&empty);
  triangles = new int[4];
  EXPECT_EQ(cleaner.GetLongEdgesTriangles(1.0, triangles, 0), 0);
  EXPECT_EQ(triangles, nullptr);
}

}  // namespace
