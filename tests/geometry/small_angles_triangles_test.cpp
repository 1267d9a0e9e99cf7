#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <ostream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <VexCldCommon/vector_math.h>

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

// The corner test read plainly: |e[i]| |e[j]| sin >= |e[i] x e[j]| with every length a root.
bool PlainSmall(const Corners& p, double angle) {
  using vexcld::common::Cross;
  using vexcld::common::Difference;
  using vexcld::common::Length;
  const double sine = std::sin(angle * 0.017453292519943295);
  double e[3][3];
  for (int k = 0; k < 3; ++k) Difference(p[(k + 1) % 3].data(), p[k].data(), e[k]);
  for (int i = 0; i < 3; ++i) {
    double cross[3];
    Cross(e[i], e[(i + 1) % 3], cross);
    if (Length(e[i]) * Length(e[(i + 1) % 3]) * sine >= Length(cross)) return true;
  }
  return false;
}

// Triangles at limits that the roots meet exactly or nearly (right, equilateral, collinear
// and doubled corners), lattice points, and scales from 1e-160 to 1e160 where squares leave
// the normal range, against limits of either sign: the listed ids are those of the plain test.
TEST(SmallAnglesTriangles, AgreesWithThePlainTestOnRandomTriangles) {
  std::mt19937 rng(19);
  const double limits[] = {0, 1e-170, 1, 14.036243467926479, 30, 44.999999999999, 45, 60, 89.9,
                           90, 179.99, 180, -5, -90};
  const Corners shapes[] = {kSlim, kCollinear, kDoubled, kRight,
                            {{{0, 0, 0}, {1, 0, 0}, {0.5, 0.8660254037844386, 0}}},
                            {{{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}}};
  for (int round = 0; round < 60; ++round) {
    HandMesh mesh;
    std::vector<Corners> corners;
    for (int t = 0; t < 120; ++t) {
      Corners c{};
      const double scale = std::pow(10.0, static_cast<int>(rng() % 321) - 160);
      if (rng() % 3 == 0) {
        c = shapes[rng() % 6];
      } else {
        for (auto& point : c) {
          for (double& x : point) x = static_cast<double>(rng() % 5);
        }
      }
      for (auto& point : c) {
        for (double& x : point) x *= scale;
      }
      corners.push_back(c);
      for (const auto& point : c) mesh.points.push_back(point);
      HandTriangle tri;
      tri.v = {3 * t + 1, 3 * t + 2, 3 * t + 3};
      mesh.triangles.push_back(tri);
    }
    mesh.Relink();
    VexCldMeshCleaner cleaner(&mesh);
    for (const double angle : limits) {
      std::vector<int> expected;
      for (std::size_t t = 0; t < corners.size(); ++t) {
        if (PlainSmall(corners[t], angle)) expected.push_back(static_cast<int>(t) + 1);
      }
      int* triangles = nullptr;
      const int count = cleaner.GetSmallAnglesTriangles(angle, triangles, 0);
      EXPECT_EQ(std::vector<int>(triangles, triangles + count), expected)
          << "round " << round << " angle " << angle;
      delete[] triangles;
    }
  }
}

}  // namespace
