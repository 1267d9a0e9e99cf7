// The weld within a distance, and the size such a distance may be a fraction of. The weld:
// small layouts whose clusters are worked out by hand, and random sets against a direct
// reading of the rule (every earlier representative measured), on lattices where distances
// of exactly eps, ties and cell borders are common, where the grid's cells shrink to one
// double, and on many threads.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "VexCldCommon/bounding_box_diagonal.h"
#include "VexCldCommon/point_weld.h"
#include "VexCldCommon/tolerance_weld.h"

namespace vexcld::common {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

std::vector<std::uint32_t> Weld(const std::vector<double>& xyz, double eps,
                                unsigned int threads) {
  const std::size_t count = xyz.size() / 3;
  const std::unique_ptr<std::uint32_t[]> r = WeldPointsWithin(xyz.data(), count, eps, threads);
  return {r.get(), r.get() + count};
}

struct LayoutCase {
  const char* name;
  double eps;
  std::vector<std::array<double, 3>> points;
  std::vector<std::uint32_t> expected;
};

std::vector<double> Flat(const std::vector<std::array<double, 3>>& points) {
  std::vector<double> xyz;
  for (const auto& p : points) xyz.insert(xyz.end(), p.begin(), p.end());
  return xyz;
}

TEST(ToleranceWeld, JoinsByTheRuleOnLayoutsWorkedOutByHand) {
  const LayoutCase cases[] = {
      {"exactly eps along an axis joins", 0.5, {{1.0, 0, 0}, {1.5, 0, 0}}, {0, 0}},
      {"exactly eps on a diagonal joins", 5.0, {{0, 0, 0}, {3, 4, 0}}, {0, 0}},
      {"just above eps stays apart", 0.5, {{1.0, 0, 0}, {std::nextafter(1.5, 2.0), 0, 0}},
       {0, 1}},
      {"a chain does not collapse", 1.0,
       {{0, 0, 0}, {0.9, 0, 0}, {1.8, 0, 0}, {2.7, 0, 0}, {3.6, 0, 0}}, {0, 0, 2, 2, 4}},
      {"the chain taken from its other end", 1.0,
       {{3.6, 0, 0}, {2.7, 0, 0}, {1.8, 0, 0}, {0.9, 0, 0}, {0, 0, 0}}, {0, 0, 2, 2, 4}},
      {"the chain taken from its middle", 1.0, {{0.9, 0, 0}, {0, 0, 0}, {1.8, 0, 0}}, {0, 0, 0}},
      {"the nearer of two representatives", 1.0, {{0, 0, 0}, {1.5, 0, 0}, {1.0, 0, 0}},
       {0, 1, 1}},
      {"a tie goes to the lower index", 1.0, {{0, 0, 0}, {1.5, 0, 0}, {0.75, 0, 0}}, {0, 1, 0}},
      {"a tie goes to the lower index, listed the other way", 1.0,
       {{1.5, 0, 0}, {0, 0, 0}, {0.75, 0, 0}}, {0, 1, 0}},
      {"equal points part when a nearer representative starts between them", 1.0,
       {{0, 0, 0}, {0.6, 0, 0}, {1.1, 0, 0}, {0.6, 0, 0}}, {0, 0, 2, 2}},
      {"NaN and infinities join nothing and nothing joins them", 1.0,
       {{0, 0, 0}, {kNaN, 0, 0}, {kInf, 0, 0}, {kInf, 0, 0}, {0, -kInf, 0}, {0, 0, kNaN},
        {0, 0, 0}},
       {0, 1, 2, 3, 4, 5, 0}},
      {"tiny eps at huge coordinates", 1e-300,
       {{1e300, 0, 0}, {std::nextafter(1e300, kInf), 0, 0}, {1e300, 0, 0}, {-1e300, 0, 0}},
       {0, 1, 0, 3}},
      {"differences that overflow", kMax,
       {{kMax, 0, 0}, {-kMax, 0, 0}, {0, 0, 0}, {kMax / 2, kMax, 0}}, {0, 1, 0, 3}},
      {"eps the least double", kTiny, {{0, 0, 0}, {kTiny, 0, 0}, {2 * kTiny, 0, 0}},
       {0, 0, 2}},
      {"signed zeros are one point", 1e-9, {{0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0}}, {0, 0}},
  };
  for (const LayoutCase& c : cases) {
    const std::vector<double> xyz = Flat(c.points);
    EXPECT_EQ(Weld(xyz, c.eps, 1), c.expected) << c.name;
  }
}

// The rule read directly: each point measured against every earlier representative.
std::vector<std::uint32_t> ReferenceWeld(const std::vector<double>& xyz, double eps) {
  const std::size_t count = xyz.size() / 3;
  std::vector<std::uint32_t> out(count);
  std::vector<std::uint32_t> representatives;
  const auto finite = [&](std::size_t v) {
    return std::isfinite(xyz[3 * v]) && std::isfinite(xyz[3 * v + 1]) &&
           std::isfinite(xyz[3 * v + 2]);
  };
  for (std::size_t v = 0; v < count; ++v) {
    const auto index = static_cast<std::uint32_t>(v);
    out[v] = index;
    if (!finite(v)) continue;
    double best = kInf;
    for (const std::uint32_t r : representatives) {
      const double dx = xyz[3 * r] - xyz[3 * v];
      const double dy = xyz[3 * r + 1] - xyz[3 * v + 1];
      const double dz = xyz[3 * r + 2] - xyz[3 * v + 2];
      const double gap = dx * dx + dy * dy + dz * dz;
      if (gap <= eps * eps && gap < best) {  // representatives in increasing order
        best = gap;
        out[v] = r;
      }
    }
    if (out[v] == index) representatives.push_back(index);
  }
  return out;
}

struct LatticeCase {
  const char* name;
  double eps;
  double xOrigin;  // x = xOrigin + xStep * k, y and z = step * k, k drawn from [-span, span]
  double xStep;
  double step;
  int span;
};

class ToleranceWeldLattice : public ::testing::TestWithParam<LatticeCase> {};

TEST_P(ToleranceWeldLattice, MatchesTheRuleReadDirectly) {
  const LatticeCase& c = GetParam();
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> k(-c.span, c.span);
  std::vector<double> xyz(3 * 3000);
  for (std::size_t i = 0; i < xyz.size(); ++i) {
    xyz[i] = i % 3 == 0 ? c.xOrigin + c.xStep * k(random) : c.step * k(random);
  }
  const std::vector<std::uint32_t> expected = ReferenceWeld(xyz, c.eps);
  EXPECT_EQ(Weld(xyz, c.eps, 1), expected);
  EXPECT_EQ(Weld(xyz, c.eps, 8), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ToleranceWeldLattice,
    ::testing::Values(
        // Steps of eps / 4 from the origin: distances of exactly eps and cell borders.
        LatticeCase{"QuarterSteps", 0.5, 0.0, 0.125, 0.125, 12},
        LatticeCase{"ThirdSteps", 0.3, 0.0, 0.1, 0.1, 12},
        // Around x = 2^53 with eps 1, 2^52 cells of 2 eps from the origin, where the cells
        // change from quotients to one double each: below, doubles are 1 apart and join
        // across cells and across the change; above, they are 2 apart. On both sides of 0.
        LatticeCase{"WhereCellsChange", 1.0, 0x1p53, 1.0, 0.25, 10},
        LatticeCase{"WhereCellsChangeBelowZero", 1.0, -0x1p53, 1.0, 0.25, 10},
        // Far beyond the change: each x its own cell, doubles 256 apart.
        LatticeCase{"OneDoublePerCell", 0.5, 0x1p60, 256.0, 0.125, 10}),
    [](const ::testing::TestParamInfo<LatticeCase>& info) { return info.param.name; });

struct ThreadsCase {
  const char* name;
  double eps;
  std::vector<double> xyz;
};

// Sets large enough for many threads, each thread welding a slab of space across x.
std::vector<ThreadsCase> ThreadsCases() {
  std::mt19937_64 random(17);
  const std::size_t count = 300000;
  std::vector<ThreadsCase> cases;
  // Jittered copies of points on a grid, in shuffled order: most copies join the first one
  // met, some find a nearer representative, some start clusters of their own.
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  std::uniform_int_distribution<int> cell(0, 60);
  cases.push_back({"jittered copies", 0.25, std::vector<double>(3 * count)});
  for (double& x : cases.back().xyz) x = cell(random) + jitter(random);
  // A lattice of steps eps / 4: exact distances of eps and ties everywhere.
  std::uniform_int_distribution<int> k(0, 400);
  cases.push_back({"lattice", 0.5, std::vector<double>(3 * count)});
  for (double& x : cases.back().xyz) x = 0.125 * k(random);
  // Around x = 2^53 with eps 1, where the cells change kind (see the lattices above), the
  // slabs cut there too.
  std::uniform_int_distribution<int> far(-3000, 3000);
  std::uniform_int_distribution<int> near(0, 40);
  cases.push_back({"where cells change", 1.0, std::vector<double>(3 * count)});
  for (std::size_t i = 0; i < 3 * count; ++i) {
    cases.back().xyz[i] = i % 3 == 0 ? 0x1p53 + far(random) : 0.25 * near(random);
  }
  // Points along x in increasing order, closer than eps: whether one is a representative
  // depends on every point before it, across every slab.
  std::uniform_real_distribution<double> across(-0.2, 0.2);
  cases.push_back({"a chain along x", 1.0, {}});
  for (std::size_t v = 0; v < count; ++v) {
    const double point[3] = {0.7 * static_cast<double>(v), across(random), across(random)};
    cases.back().xyz.insert(cases.back().xyz.end(), point, point + 3);
  }
  return cases;
}

TEST(ToleranceWeld, GivesTheSameAnswerOnAnyNumberOfThreads) {
  for (const ThreadsCase& c : ThreadsCases()) {
    const std::vector<std::uint32_t> one = Weld(c.xyz, c.eps, 1);
    for (const unsigned int threads : {2u, 3u, 8u, 64u}) {
      const std::vector<std::uint32_t> many = Weld(c.xyz, c.eps, threads);
      // The first point that differs, rather than the whole of both answers.
      const auto differs = std::mismatch(one.begin(), one.end(), many.begin()).first;
      EXPECT_EQ(differs - one.begin(), one.end() - one.begin())
          << c.name << ", " << threads << " threads";
    }
  }
}

TEST(ToleranceWeld, ZeroEpsIsTheExactWeld) {
  std::mt19937_64 random(3);
  const double pool[] = {0.0, -0.0, kNaN, kInf, -kInf, 1.0, 1.5, -2.0};
  std::uniform_int_distribution<int> pick(0, 7);
  std::vector<double> xyz(3 * 5000);
  for (double& x : xyz) x = pool[pick(random)];
  const std::unique_ptr<std::uint32_t[]> exact = WeldPoints(xyz.data(), 5000, 1);
  EXPECT_EQ(Weld(xyz, 0.0, 4), std::vector<std::uint32_t>(exact.get(), exact.get() + 5000));
}

TEST(ToleranceWeld, RejectsWhatItCannotWeld) {
  const double point[3] = {0, 0, 0};
  for (const double eps : {-1.0, -kTiny, kNaN, kInf, -kInf}) {
    EXPECT_THROW(WeldPointsWithin(point, 1, eps, 1), std::invalid_argument) << eps;
  }
  const std::size_t tooMany = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1;
  EXPECT_THROW(WeldPointsWithin(nullptr, tooMany, 1.0, 1), std::length_error);
  EXPECT_NE(WeldPointsWithin(nullptr, 0, 1.0, 4), nullptr);
}

TEST(FiniteBoxDiagonal, MeasuresTheFinitePointsWithoutOverflow) {
  const struct {
    const char* name;
    std::vector<std::array<double, 3>> points;
    double diagonal;
  } cases[] = {
      {"no points", {}, 0.0},
      {"one point", {{1, 2, 3}}, 0.0},
      {"a box of 3 4 12", {{1, 1, 1}, {4, 5, 13}, {2, 2, 2}}, 13.0},
      {"points not finite left out", {{kNaN, 100, 0}, {0, 0, 0}, {3, 4, 0}, {0, -kInf, 0}}, 5.0},
      {"only points not finite", {{kNaN, 0, 0}, {kInf, 0, 0}}, 0.0},
      {"squares beyond the range", {{0, 0, 0}, {3e300, 4e300, 0}}, 5e300},
      {"a length beyond the range", {{kMax, 0, 0}, {-kMax, 0, 0}}, kInf},
  };
  for (const auto& c : cases) {
    const std::vector<double> xyz = Flat(c.points);
    EXPECT_DOUBLE_EQ(GetFiniteBoxDiagonal(xyz.data(), c.points.size()), c.diagonal) << c.name;
  }
}

}  // namespace
}  // namespace vexcld::common
