#include <array>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cleaner_test_access.h"
#include "hand_mesh.h"

namespace {

using Corners = std::array<std::array<double, 3>, 3>;

struct NeedleCase {
  std::string name;
  Corners corners;
  unsigned char needle;
  int corner;
};

void PrintTo(const NeedleCase& c, std::ostream* out) { *out << c.name; }

class Needle : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(Needle, SortsByTheFootOfThePerpendicularOnTheLongestEdge) {
  const Corners& c = GetParam().corners;
  HandMesh mesh({c[0], c[1], c[2]}, {{1, 2, 3}});
  VexCldMeshCleaner cleaner(&mesh);
  int corner = -1;
  EXPECT_EQ(VexCldMeshCleanerTestAccess::IsANeedle(cleaner, 1, corner), GetParam().needle);
  EXPECT_EQ(corner, GetParam().corner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Needle,
    ::testing::Values(
        // Longest edge 0, r = 0.1: the tip is corner 1.
        NeedleCase{"NearStart", {{{0, 0, 0}, {10, 0, 0}, {1, 0.1, 0}}}, 1, 1},
        // Longest edge 1, r = 16/17.
        NeedleCase{"NearEndOfEdge1", {{{0, 0, 0}, {4, 0, 0}, {0, 1, 0}}}, 1, 1},
        // Longest edge 0, r = 0.5: a cap at corner 2.
        NeedleCase{"Cap", {{{0, 0, 0}, {4, 0, 0}, {2, 0.1, 0}}}, 0, 2},
        // Both bounds are inclusive.
        NeedleCase{"RExactly02", {{{0, 0, 0}, {10, 0, 0}, {2, 0.1, 0}}}, 1, 1},
        NeedleCase{"RExactly08", {{{0, 0, 0}, {10, 0, 0}, {8, 0.1, 0}}}, 1, 0},
        // Ties for the longest edge go to the lower index; r = 0.5, 0.6 or 0.4 makes caps
        // whose corner shows which edge was chosen.
        NeedleCase{"ThreeEqualEdges", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0, 2},
        NeedleCase{"Edges0And2Equal", {{{0, 0, 0}, {5, 0, 0}, {3, 4, 0}}}, 0, 2},
        NeedleCase{"Edges1And2Equal", {{{5, 0, 0}, {3, 4, 0}, {0, 0, 0}}}, 0, 0},
        NeedleCase{"Edges0And1Equal", {{{5, 0, 0}, {0, 0, 0}, {3, 4, 0}}}, 0, 2},
        // All corners at one point: r is not a number, the cap answer with corner 2.
        NeedleCase{"OnePoint", {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}, 0, 2}),
    [](const ::testing::TestParamInfo<NeedleCase>& info) { return info.param.name; });

TEST(Needle, IdsOutsideTheTrianglesLeaveTheCornerAlone) {
  HandMesh mesh({{0, 0, 0}, {10, 0, 0}, {1, 0.1, 0}}, {{1, 2, 3}});
  VexCldMeshCleaner cleaner(&mesh);
  for (const int t : {0, -1, 2}) {
    int corner = 7;
    EXPECT_EQ(VexCldMeshCleanerTestAccess::IsANeedle(cleaner, t, corner), 0) << t;
    EXPECT_EQ(corner, 7) << t;
  }
  VexCldMeshCleaner none(nullptr);
  int corner = 7;
  EXPECT_EQ(VexCldMeshCleanerTestAccess::IsANeedle(none, 1, corner), 0);
  EXPECT_EQ(corner, 7);
}

// Validity is not tested: a removed triangle within range is still judged.
TEST(Needle, JudgesARemovedTriangleInRange) {
  HandMesh mesh({{0, 0, 0}, {10, 0, 0}, {1, 0.1, 0}}, {{1, 2, 3}});
  mesh.Tri(1).valid = false;
  VexCldMeshCleaner cleaner(&mesh);
  int corner = 7;
  EXPECT_EQ(VexCldMeshCleanerTestAccess::IsANeedle(cleaner, 1, corner), 1);
  EXPECT_EQ(corner, 1);
}

}  // namespace
