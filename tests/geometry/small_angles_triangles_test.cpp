#include <array>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hand_mesh.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
using Corners = std::array<std::array<double, 3>, 3>;

int CountSmall(const Corners& corners, double angle) {
  HandMesh mesh({corners[0], corners[1], corners[2]}, {{1, 2, 3}});
  VexCldMeshCleaner cleaner(&mesh);
  int* triangles = nullptr;
  const int count = cleaner.GetSmallAnglesTriangles(angle, triangles, 0);
  if (count == 0) {
    EXPECT_EQ(triangles, nullptr);
  } else {
    EXPECT_EQ(count, 1);
    EXPECT_EQ(triangles[0], 1);
  }
  delete[] triangles;
  return count;
}

struct AngleCase {
  std::string name;
  Corners corners;
  double angle;
  bool listed;
};

void PrintTo(const AngleCase& c, std::ostream* out) { *out << c.name; }

class SmallAngles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(SmallAngles, ListedWhenACornerSineIsAtMostTheLimitSine) {
  EXPECT_EQ(CountSmall(GetParam().corners, GetParam().angle), GetParam().listed ? 1 : 0);
}

const Corners kSlim = {{{0, 0, 0}, {4, 0, 0}, {0, 1, 0}}};       // about 14.04 degrees at corner 1
const Corners kCollinear = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};  // zero cross products
const Corners kDoubled = {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}};    // a zero-length edge
const Corners kRight = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};      // 90, 45, 45 degrees
const Corners kWithNaN = {{{kNaN, 0, 0}, {1, 0, 0}, {0, 1e-9, 0}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SmallAngles,
    ::testing::Values(AngleCase{"SlimAt15", kSlim, 15, true}, AngleCase{"SlimAt20", kSlim, 20, true},
                      AngleCase{"SlimAt10", kSlim, 10, false},
                      AngleCase{"CollinearAt0", kCollinear, 0, true},
                      AngleCase{"CollinearAt90", kCollinear, 90, true},
                      AngleCase{"CollinearAt180", kCollinear, 180, true},
                      AngleCase{"CollinearAtMinus5", kCollinear, -5, false},
                      AngleCase{"DoubledCornerAtMinus30", kDoubled, -30, true},
                      AngleCase{"RightAt44", kRight, 44, false},
                      AngleCase{"RightAt46", kRight, 46, true},
                      AngleCase{"NaNLimit", kSlim, kNaN, false},
                      AngleCase{"NaNCorner", kWithNaN, 89, false}),
    [](const ::testing::TestParamInfo<AngleCase>& info) { return info.param.name; });

TEST(SmallAnglesTriangles, VisitsValidOrActiveTrianglesInIncreasingOrder) {
  // 1 slim, 2 right-angled, 3 slim but invalid, 4 slim but inactive, 5 slim.
  HandMesh mesh({{0, 0, 0}, {4, 0, 0}, {0, 1, 0}, {1, 0, 0}},
                {{1, 2, 3}, {1, 4, 3}, {1, 2, 3}, {1, 2, 3}, {3, 1, 2}});
  mesh.Tri(3).valid = false;
  mesh.Tri(4).active = false;
  VexCldMeshCleaner cleaner(&mesh);
  int* triangles = nullptr;
  ASSERT_EQ(cleaner.GetSmallAnglesTriangles(20, triangles, 0), 3);
  EXPECT_EQ(std::vector<int>(triangles, triangles + 3), (std::vector<int>{1, 4, 5}));
  ASSERT_EQ(cleaner.GetSmallAnglesTriangles(20, triangles, 1), 2);  // releases the previous
  EXPECT_EQ(std::vector<int>(triangles, triangles + 2), (std::vector<int>{1, 5}));
  EXPECT_EQ(cleaner.GetSmallAnglesTriangles(10, triangles, 0), 0);
  EXPECT_EQ(triangles, nullptr);
}

TEST(SmallAnglesTriangles, NoMeshOrEmptyMesh) {
  VexCldMeshCleaner none(nullptr);
  int* triangles = new int[2];
  EXPECT_EQ(none.GetSmallAnglesTriangles(30, triangles, 0), 0);
  EXPECT_EQ(triangles, nullptr);
  HandMesh empty;
  VexCldMeshCleaner cleaner(&empty);
  EXPECT_EQ(cleaner.GetSmallAnglesTriangles(30, triangles, 1), 0);
  EXPECT_EQ(triangles, nullptr);
}

}  // namespace
