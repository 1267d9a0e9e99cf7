// Orientation by flips: shuffled and nested cubes, open strips by area, a Möbius strip, and
// the cleaner's own consistency query afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/orientation.h"
#include "VexCldRepair/repair_library.h"
#include "fault_injection_mesh.h"
#include "generated_meshes.h"
#include "hand_mesh.h"
#include "oriented_meshes.h"

using vexcld::repair::FixOrientation;
using vexcld::repair::GetComponentAnalysis;

TEST(OrientationTest, ShuffledCubeComesBackConsistentOutwardAndWhole) {
  const std::vector<std::vector<int>> shuffles = {
      {}, {1}, {2, 5, 9}, {1, 3, 4, 6, 7, 8, 10, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  for (const auto& shuffle : shuffles) {
    SCOPED_TRACE(::testing::PrintToString(shuffle));
    auto mesh = Host(MakeCube(0, 0, 0, 1).Flip(shuffle));
    const auto report = FixOrientation(mesh);
    EXPECT_EQ(report.flippedTriangles, shuffle);  // exactly the shuffled ones come back
    EXPECT_EQ(report.orientedComponents, 1);
    EXPECT_EQ(report.changedComponents, shuffle.empty() ? 0 : 1);
    EXPECT_TRUE(report.nonOrientable.empty());
    EXPECT_EQ(mesh.GetLiveTriangleCount(), 12);
    EXPECT_TRUE(InconsistentPairs(mesh).empty());
    const auto a = GetComponentAnalysis(mesh);
    EXPECT_TRUE(a.windingConsistent);
    EXPECT_NEAR(a.signedVolume, 1.0, 1e-12);
    EXPECT_TRUE(FixOrientation(mesh).flippedTriangles.empty());  // a fixed point
  }
}

TEST(OrientationTest, ShuffledTorusTurnsBackExactlyTheShuffledTriangles) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(2000);
  std::vector<int> shuffled;
  for (int t = 1; t <= torus.TriangleCount(); t += 3) {
    std::swap(torus.corners[static_cast<size_t>(3 * (t - 1) + 1)], torus.corners[static_cast<size_t>(3 * (t - 1) + 2)]);
    shuffled.push_back(t);
  }
  auto mesh = Host({std::move(torus.coordinates), std::move(torus.corners)});
  const auto before = GetComponentAnalysis(mesh);
  ASSERT_EQ(before.components.size(), 1u);
  EXPECT_TRUE(before.components[0].closed);
  EXPECT_TRUE(before.components[0].orientable);
  EXPECT_FALSE(before.components[0].windingConsistent);
  EXPECT_EQ(before.components[0].eulerCharacteristic, 0);
  EXPECT_EQ(FixOrientation(mesh).flippedTriangles, shuffled);
  EXPECT_TRUE(InconsistentPairs(mesh).empty());
  const auto after = GetComponentAnalysis(mesh);
  EXPECT_GT(after.signedVolume, 0.0);
}

TEST(OrientationTest, NestedClosedComponentsAlternateOutwardAndInward) {
  // Cubes of size 6 > 4 > 1 nested, and one beside them; every one shuffled, the innermost
  // and the one beside also inside out.
  SoupArrays m = MakeCube(0, 0, 0, 6).Flip({1, 7});
  m.Add(MakeCube(1, 1, 1, 4).Flip({2, 3, 11}));
  m.Add(MakeCube(2.5, 2.5, 2.5, 1).Flip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  m.Add(MakeCube(10, 0, 0, 1).Flip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  auto mesh = Host(m);
  const auto report = FixOrientation(mesh);
  EXPECT_EQ(report.orientedComponents, 4);
  EXPECT_EQ(report.cavities, 1);
  EXPECT_TRUE(InconsistentPairs(mesh).empty());
  const auto a = GetComponentAnalysis(mesh);
  ASSERT_EQ(a.components.size(), 4u);
  EXPECT_NEAR(a.components[0].signedVolume, 216.0, 1e-9);
  EXPECT_NEAR(a.components[1].signedVolume, -64.0, 1e-9);  // the cavity faces inward
  EXPECT_NEAR(a.components[2].signedVolume, 1.0, 1e-9);    // a solid inside the cavity
  EXPECT_NEAR(a.components[3].signedVolume, 1.0, 1e-9);
  EXPECT_EQ(mesh.GetLiveTriangleCount(), 48);
}

// Many small cubes in the box of a large torus, half inside its tube and half in its hole:
// enough of them that the torus is tested through its grid of ray crossings. The ones inside
// are cavities and face inward, the others outward, whatever way they were given.
TEST(OrientationTest, ManySolidsInALargeComponentsBoxNestCorrectly) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);  // R 4, r 1
  SoupArrays m{std::move(torus.coordinates), std::move(torus.corners)};
  constexpr int kEach = 24;
  for (int k = 0; k < 2 * kEach; ++k) {
    const bool inside = k % 2 == 0;
    const double angle = 2.0 * 3.14159265358979323846 * (k / 2 + 0.37) / kEach;
    const double radius = inside ? 4.0 : 2.2;
    SoupArrays cube = MakeCube(radius * std::cos(angle), radius * std::sin(angle), -0.05, 0.1);
    if (k % 3 == 0) cube.Flip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    m.Add(cube);
  }
  auto mesh = Host(m);
  const auto report = FixOrientation(mesh);
  EXPECT_EQ(report.cavities, kEach);
  const auto a = GetComponentAnalysis(mesh);
  ASSERT_EQ(a.components.size(), static_cast<std::size_t>(2 * kEach + 1));
  EXPECT_GT(a.components[0].signedVolume, 0.0);
  for (int k = 0; k < 2 * kEach; ++k) {
    EXPECT_NEAR(a.components[static_cast<std::size_t>(k + 1)].signedVolume, k % 2 == 0 ? -1e-3 : 1e-3, 1e-12)
        << "cube " << k;
  }
}

TEST(OrientationTest, OpenComponentFollowsTheLargerAreaAsGiven) {
  struct Case {
    const char* name;
    SoupArrays mesh;
    std::vector<int> flipped;
  };
  const Case cases[] = {
      {"one of eight flipped", MakeStrip(4).Flip({3}), {3}},
      {"seven of eight flipped", MakeStrip(4).Flip({1, 2, 3, 4, 5, 6, 8}), {7}},
      // The long first square (area 10 of 13) is flipped: the three small squares follow it.
      {"large area flipped", MakeStrip(4, 10.0).Flip({1, 2}), {3, 4, 5, 6, 7, 8}},
      // The largest triangles (area 2 of 5) are flipped: they turn back, not the others.
      {"largest triangles in the minority", MakeStrip(4, 2.0).Flip({1, 2}), {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = Host(c.mesh);
    const auto report = FixOrientation(mesh);
    EXPECT_EQ(report.flippedTriangles, c.flipped);
    EXPECT_TRUE(InconsistentPairs(mesh).empty());
    EXPECT_TRUE(GetComponentAnalysis(mesh).windingConsistent);
  }
}

TEST(OrientationTest, MoebiusStripIsOrientedAsFarAsItGoesAndReportedWhole) {
  auto mesh = Host(MakeMoebius(8).Flip({2, 5, 6, 11}));
  const auto report = FixOrientation(mesh);
  EXPECT_EQ(mesh.GetLiveTriangleCount(), 16);
  EXPECT_EQ(report.orientedComponents, 0);
  ASSERT_EQ(report.nonOrientable.size(), 1u);
  const auto& n = report.nonOrientable[0];
  EXPECT_EQ(n.triangleCount, 16);
  // The walk starts at the largest triangle and keeps it as given.
  EXPECT_EQ(std::count(report.flippedTriangles.begin(), report.flippedTriangles.end(), n.largestTriangle), 0);
  ASSERT_FALSE(n.contradictions.empty());
  // What is left inconsistent is exactly what the report names, and no more than one
  // seam of the strip's width can leave.
  std::set<std::pair<int, int>> reported;
  for (const auto& e : n.contradictions) {
    EXPECT_LT(e.triangle, e.neighbour);
    EXPECT_LT(e.vertexA, e.vertexB);
    reported.insert({e.triangle, e.neighbour});
  }
  EXPECT_EQ(InconsistentPairs(mesh), reported);
  EXPECT_EQ(reported.size(), 1u);
  const auto a = GetComponentAnalysis(mesh);
  EXPECT_FALSE(a.components[0].orientable);
  EXPECT_EQ(a.nonOrientableComponents, 1);
  // Run again, it flips nothing and names the same seam.
  const auto again = FixOrientation(mesh);
  EXPECT_TRUE(again.flippedTriangles.empty());
  ASSERT_EQ(again.nonOrientable.size(), 1u);
  EXPECT_EQ(again.nonOrientable[0].contradictions.size(), 1u);
}

TEST(OrientationTest, ComponentsAreOrientedIndependentlyAndRemovedTrianglesLeftAlone) {
  SoupArrays m = MakeCube(0, 0, 0, 1).Flip({4});
  m.Add(MakeStrip(2).Flip({2}));
  m.Add(MakeMoebius(6));
  auto mesh = Host(m);
  mesh.RemoveTriangle(5);
  const auto report = FixOrientation(mesh);
  EXPECT_EQ(report.orientedComponents, 2);
  EXPECT_EQ(report.changedComponents, 2);
  ASSERT_EQ(report.nonOrientable.size(), 1u);
  EXPECT_EQ(report.nonOrientable[0].triangleCount, 12);
  EXPECT_TRUE(std::find(report.flippedTriangles.begin(), report.flippedTriangles.end(), 5) ==
              report.flippedTriangles.end());
  EXPECT_FALSE(mesh.IsValidTriangle(5));
  EXPECT_EQ(mesh.GetLiveTriangleCount(), 11 + 4 + 12);
  const auto left = InconsistentPairs(mesh);
  for (const auto& [t, u] : left) EXPECT_GT(t, 16) << t << " " << u;  // only in the strip of 6
  EXPECT_EQ(left.size(), report.nonOrientable[0].contradictions.size());
}

TEST(OrientationTest, RefusesABadCornerBeforeChangingAnything) {
  HandMesh bad({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {2, 3, 4}, {1, 2, 9}});
  EXPECT_THROW(FixOrientation(bad), std::invalid_argument);
  EXPECT_TRUE(bad.edits.empty());
}

TEST(OrientationTest, AFaultAtAnyMeshCallLeavesWholeTrianglesAndASecondRunFinishes) {
  const std::vector<int> shuffle = {2, 5, 9, 12};
  auto clean = Host(MakeCube(0, 0, 0, 1).Flip(shuffle));
  FaultInjectionMesh counting(clean);
  FixOrientation(counting);
  const long calls = counting.calls;
  for (long k = 1; k <= calls; ++k) {
    SCOPED_TRACE(k);
    auto mesh = Host(MakeCube(0, 0, 0, 1).Flip(shuffle));
    FaultInjectionMesh faulty(mesh);
    faulty.failAt = k;
    EXPECT_THROW(FixOrientation(faulty), InjectedFault);
    EXPECT_EQ(mesh.GetLiveTriangleCount(), 12);
    const auto report = FixOrientation(mesh);
    EXPECT_TRUE(InconsistentPairs(mesh).empty());
    EXPECT_NEAR(GetComponentAnalysis(mesh).signedVolume, 1.0, 1e-12);
    // The run that failed flipped a prefix of the shuffled triangles; the second the rest.
    EXPECT_TRUE(std::equal(report.flippedTriangles.rbegin(), report.flippedTriangles.rend(),
                           shuffle.rbegin()));
  }
}

// The walk runs on several threads, each over a slice of triangle ids, its pieces joined
// across the slices: with the triangles shuffled, most links cross slices, and a Möbius strip
// and nested cubes take every path. One thread and eight give the same flips, the same
// report and the same analysis.
TEST(OrientationTest, FlipsAndComponentsDoNotDependOnTheThreadCount) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);  // R 4, r 1
  SoupArrays all{std::move(torus.coordinates), std::move(torus.corners)};
  all.Add(MakeMoebius(3000));
  for (int k = 0; k < 40; ++k) {
    const double angle = 2.0 * 3.14159265358979323846 * (k + 0.37) / 40;
    const double radius = k % 2 == 0 ? 4.0 : 2.2;
    all.Add(MakeCube(radius * std::cos(angle), radius * std::sin(angle), -0.05, 0.1));
  }
  std::vector<int> order(static_cast<std::size_t>(all.TriangleCount()));
  for (std::size_t t = 0; t < order.size(); ++t) order[t] = static_cast<int>(t);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  SoupArrays shuffled{all.coordinates, {}};
  for (std::size_t t = 0; t < order.size(); ++t) {
    const auto from = static_cast<std::size_t>(order[t]) * 3;
    const bool turn = t % 3 == 0;
    shuffled.corners.insert(shuffled.corners.end(), {all.corners[from], all.corners[from + (turn ? 2 : 1)],
                                                     all.corners[from + (turn ? 1 : 2)]});
  }
  struct Run {
    vexcld::repair::VexCldOrientReport report;
    std::vector<int> corners;
    vexcld::repair::VexCldMeshAnalysis analysis;
  };
  auto run = [&](unsigned int threads) {
    vexcld::repair::SetRepairThreads(threads);
    auto mesh = Host(shuffled);
    Run r{FixOrientation(mesh), {}, GetComponentAnalysis(mesh)};
    for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
      int c[3];
      int n[3];
      unsigned char o = 0;
      mesh.GetTriangle(t, c, n, o);
      r.corners.insert(r.corners.end(), {c[0], c[1], c[2]});
    }
    vexcld::repair::SetRepairThreads(0);
    return r;
  };
  const Run one = run(1);
  const Run eight = run(8);
  EXPECT_EQ(one.report.cavities, 20);
  ASSERT_EQ(one.report.nonOrientable.size(), 1u);
  EXPECT_EQ(one.report.nonOrientable[0].triangleCount, 6000);
  EXPECT_EQ(eight.report.flippedTriangles, one.report.flippedTriangles);
  EXPECT_EQ(eight.report.orientedComponents, one.report.orientedComponents);
  EXPECT_EQ(eight.report.changedComponents, one.report.changedComponents);
  EXPECT_EQ(eight.report.cavities, one.report.cavities);
  ASSERT_EQ(eight.report.nonOrientable.size(), 1u);
  EXPECT_EQ(eight.report.nonOrientable[0].largestTriangle, one.report.nonOrientable[0].largestTriangle);
  EXPECT_EQ(eight.report.nonOrientable[0].contradictions.size(), one.report.nonOrientable[0].contradictions.size());
  EXPECT_EQ(eight.corners, one.corners);
  EXPECT_EQ(eight.analysis.componentOf, one.analysis.componentOf);
  ASSERT_EQ(eight.analysis.components.size(), one.analysis.components.size());
  for (std::size_t c = 0; c < one.analysis.components.size(); ++c) {
    const auto& a = one.analysis.components[c];
    const auto& b = eight.analysis.components[c];
    EXPECT_EQ(std::tie(a.lowestTriangle, a.largestTriangle, a.triangleCount, a.edgeCount, a.freeEdges, a.closed, a.orientable),
              std::tie(b.lowestTriangle, b.largestTriangle, b.triangleCount, b.edgeCount, b.freeEdges, b.closed, b.orientable))
        << "component " << c;
    EXPECT_EQ(a.signedVolume, b.signedVolume) << "component " << c;
  }
}
