// Hole filling: boundary loops found and closed by patches that agree with the rim, never
// repeat an edge or a triangle of the mesh, and leave what they cannot fill reported.
#include "VexCldRepair/hole_filling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/non_manifold_vertex_split.h"
#include "fault_injection_mesh.h"
#include "generated_meshes.h"
#include "repair_checks.h"

namespace {

using vexcld::repair::FixHoles;
using vexcld::repair::GetBoundaryLoops;
using vexcld::repair::GetComponentAnalysis;
using vexcld::repair::VexCldHoleLeftReason;
using Points = std::vector<std::array<double, 3>>;
using Triangles = std::vector<std::array<int, 3>>;

// The unit cube, vertex x + 2y + 4z at (x, y, z), wound outward (0-based corners). Triangle
// ids: 1-2 bottom, 3-4 top (4, 5, 7 and 4, 7, 6), 5-6 front (0, 1, 5 and 0, 5, 4), 7-8 back,
// 9-10 left, 11-12 right.
Points CubePoints(double topLift = 0.0) {
  Points p;
  for (int v = 0; v < 8; ++v) {
    const double z = v >= 4 ? 1.0 : 0.0;
    // The lift raises the top diagonal 4-7 into a ridge.
    const double lift = (v == 4 || v == 7) ? topLift : 0.0;
    p.push_back({double(v & 1), double((v >> 1) & 1), z + lift});
  }
  return p;
}
Triangles CubeTriangles() {
  return {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
          {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
}
// The cube without the given triangle ids, plus extra triangles (0-based) on extra points.
VexCldIndexedMesh OpenCube(const std::vector<int>& without, const Points& extraPoints = {},
                           const Triangles& extra = {}, double topLift = 0.0) {
  Points points = CubePoints(topLift);
  points.insert(points.end(), extraPoints.begin(), extraPoints.end());
  Triangles kept;
  const Triangles cube = CubeTriangles();
  for (std::size_t i = 0; i < cube.size(); ++i) {
    if (std::find(without.begin(), without.end(), static_cast<int>(i) + 1) == without.end()) kept.push_back(cube[i]);
  }
  kept.insert(kept.end(), extra.begin(), extra.end());
  return MakeMesh(points, kept);
}

// Every component that holds a triangle of the cube (vertex 1..8 only) is closed and wound
// consistently with positive volume, and no edge is non-manifold.
void ExpectCubeClosed(VexCldIndexedMesh& mesh, double volume = 1.0) {
  const auto analysis = GetComponentAnalysis(mesh);
  EXPECT_EQ(analysis.nonManifoldEdges, 0);
  const int c = analysis.componentOf[0];
  ASSERT_GE(c, 0);
  const auto& cube = analysis.components[static_cast<std::size_t>(c)];
  EXPECT_TRUE(cube.closed);
  EXPECT_TRUE(cube.windingConsistent);
  EXPECT_NEAR(cube.signedVolume, volume, 1e-9);
}

bool UsesEdge(VexCldIndexedMesh& mesh, const std::vector<int>& triangles, int a, int b) {
  for (const int t : triangles) {
    const auto c = CornersOf(mesh, t);
    for (int k = 0; k < 3; ++k) {
      if ((c[k] == a && c[(k + 1) % 3] == b) || (c[k] == b && c[(k + 1) % 3] == a)) return true;
    }
  }
  return false;
}

struct FillCase {
  const char* name;
  std::vector<int> removed;  // cube triangle ids left out
  Points extraPoints;
  Triangles extra;
  int loopsFound;
  int trianglesAdded;
  std::vector<VexCldHoleLeftReason> left;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class HoleFillingTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(HoleFillingTest, ClosesTheCube) {
  const FillCase& c = GetParam();
  VexCldIndexedMesh mesh = OpenCube(c.removed, c.extraPoints, c.extra);
  const int before = mesh.GetTriangleCount();
  const auto report = FixHoles(mesh);
  EXPECT_EQ(report.loopsFound, c.loopsFound);
  EXPECT_EQ(report.loopsFilled, static_cast<int>(report.filled.size()));
  ASSERT_EQ(static_cast<int>(report.addedTriangles.size()), c.trianglesAdded);
  for (std::size_t i = 0; i < report.addedTriangles.size(); ++i) {
    EXPECT_EQ(report.addedTriangles[i], before + 1 + static_cast<int>(i));
  }
  std::vector<VexCldHoleLeftReason> left;
  for (const auto& open : report.leftOpen) left.push_back(open.reason);
  EXPECT_EQ(left, c.left);
  ExpectCubeClosed(mesh);
  // A second run finds only what was left.
  const auto again = FixHoles(mesh);
  EXPECT_EQ(again.addedTriangles.size(), 0u);
  EXPECT_EQ(again.leftOpen.size(), report.leftOpen.size());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HoleFillingTest,
    ::testing::Values(
        FillCase{"SquareHole", {3, 4}, {}, {}, 1, 2, {}},
        FillCase{"TriangleHole", {5}, {}, {}, 1, 1, {}},
        FillCase{"ClosedMesh", {}, {}, {}, 0, 0, {}},
        // The top square and the front triangle (0, 1, 5) meet at vertex 5 only.
        FillCase{"TwoHolesSharingAVertex", {3, 4, 5}, {}, {}, 2, 3, {}},
        // A wing triangle hangs on top corner 4: its own loop would repeat it, so it stays.
        FillCase{"NonManifoldRimVertex",
                 {3, 4},
                 {{-1, -1, 2}, {-1, 0, 2}},
                 {{4, 8, 9}},
                 2,
                 2,
                 {VexCldHoleLeftReason::kNoTriangulation}},
        // A closed pillow on the cube's top diagonal 4-7: the hole takes diagonal 5-6.
        FillCase{"ChordTakenElsewhere",
                 {3, 4},
                 {{0.5, 0.5, 3}},
                 {{4, 7, 8}, {7, 4, 8}},
                 1,
                 2,
                 {}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// Both diagonals of the square hole taken by pillows: the hole is left as it was.
TEST(HoleFillingTest, HoleWithEveryChordTakenIsLeft) {
  VexCldIndexedMesh mesh = OpenCube({3, 4}, {{0.5, 0.5, 3}, {0.5, 0.5, -3}},
                                    {{4, 7, 8}, {7, 4, 8}, {5, 6, 9}, {6, 5, 9}});
  const int before = mesh.GetTriangleCount();
  const auto report = FixHoles(mesh);
  EXPECT_EQ(report.loopsFound, 1);
  EXPECT_EQ(report.loopsFilled, 0);
  EXPECT_EQ(mesh.GetTriangleCount(), before);
  ASSERT_EQ(report.leftOpen.size(), 1u);
  EXPECT_EQ(report.leftOpen[0].reason, VexCldHoleLeftReason::kNoTriangulation);
  std::vector<int> rim = report.leftOpen[0].vertices;
  std::sort(rim.begin(), rim.end());
  EXPECT_EQ(rim, (std::vector<int>{5, 6, 7, 8}));
}

// A skew quad a, b, c, d whose rim triangles lie in the planes of the triangulation across
// a-c: that one has the smaller largest angle (cost 0.90 against 1.02), the one across b-d the
// smaller area (2.11 against 2.19). The angle decides, whichever rim edge the loop closes on
// (the quad's points numbered from each of its corners in turn); with a-c taken by a closed
// pillow elsewhere, the patch takes b-d.
TEST(HoleFillingTest, LargestAngleComesBeforeAreaAndTakenChordsAreAvoided) {
  using P = std::array<double, 3>;
  const P quad[4] = {{-0.3, -0.3, 0.4}, {2.3, 0.3, -0.4}, {1.9, 0.7, 0.4}, {0.3, 0.8, 0.0}};
  for (int r = 0; r < 4; ++r) {
    for (const bool pillow : {false, true}) {
      SCOPED_TRACE("numbered from corner " + std::to_string(r) + (pillow ? ", a-c taken" : ""));
      // Point i is quad corner (i + r) % 4; beyond edge i lies the point that makes the rim
      // triangle on it coplanar with the triangle of the a-c triangulation there.
      Points points;
      for (int i = 0; i < 4; ++i) points.push_back(quad[(i + r) % 4]);
      for (int i = 0; i < 4; ++i) {
        const int k = (i + r) % 4;                   // the edge from corner k to corner k + 1
        const int far = (k == 0 || k == 3) ? 2 : 0;  // a or c, whichever the edge lacks
        const P& x = quad[k];
        const P& y = quad[(k + 1) % 4];
        const P& z = quad[far];
        points.push_back({x[0] + y[0] - z[0], x[1] + y[1] - z[1], x[2] + y[2] - z[2]});
      }
      const int a = (4 - r) % 4;  // 0-based indices of corners a, b, c, d
      const int b = (5 - r) % 4;
      const int c = (6 - r) % 4;
      const int d = (7 - r) % 4;
      // The loop runs 3, 2, 1, 0 as the rim triangles wind; four corner triangles close the
      // ring around it, so its outer rim is a second loop.
      Triangles triangles = {{1, 0, 4}, {2, 1, 5}, {3, 2, 6}, {0, 3, 7},
                             {0, 7, 4}, {1, 4, 5}, {2, 5, 6}, {3, 6, 7}};
      if (pillow) {
        points.push_back({1.0, 0.2, 3.0});
        triangles.push_back({a, c, 8});
        triangles.push_back({c, a, 8});
      }
      VexCldIndexedMesh mesh = MakeMesh(points, triangles);
      const auto report = FixHoles(mesh);
      ASSERT_EQ(report.loopsFilled, 2);
      const auto inner = std::find_if(report.filled.begin(), report.filled.end(), [](const auto& hole) {
        return std::find(hole.vertices.begin(), hole.vertices.end(), 1) != hole.vertices.end();
      });
      ASSERT_NE(inner, report.filled.end());
      EXPECT_EQ(UsesEdge(mesh, inner->triangles, a + 1, c + 1), !pillow);
      EXPECT_EQ(UsesEdge(mesh, inner->triangles, b + 1, d + 1), pillow);
      const auto analysis = GetComponentAnalysis(mesh);
      EXPECT_EQ(analysis.nonManifoldEdges, 0);
      EXPECT_TRUE(analysis.components[0].closed);
      EXPECT_TRUE(analysis.components[0].windingConsistent);
    }
  }
}

// Rim triangles stored reversed with the orientation byte set: the patch agrees with the rim
// as the byte winds it, and takes the ridge diagonal as it does for the plain cube.
TEST(HoleFillingTest, OrientationByteTurnsTheRim) {
  VexCldIndexedMesh mesh = OpenCube({3, 4}, {}, {}, 0.3);
  // Reverse every triangle both by corners and by byte: the winding is unchanged.
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    auto c = CornersOf(mesh, t);
    std::swap(c[1], c[2]);
    mesh.SetTriangle(t, c.data());
    mesh.SetOrientation(t, 1);
  }
  const auto report = FixHoles(mesh);
  EXPECT_TRUE(UsesEdge(mesh, report.addedTriangles, 5, 8));
  const auto analysis = GetComponentAnalysis(mesh);
  EXPECT_TRUE(analysis.components[0].closed);
  EXPECT_TRUE(analysis.components[0].windingConsistent);
  EXPECT_GT(analysis.components[0].signedVolume, 1.0);
}

TEST(HoleFillingTest, LoopsItCannotFillAreReported) {
  // Two triangles that run their shared edge the same way: the rim does not close.
  VexCldIndexedMesh chains = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 1, 3}});
  auto report = FixHoles(chains);
  EXPECT_EQ(report.loopsFound, 0);
  ASSERT_EQ(report.leftOpen.size(), 2u);
  EXPECT_EQ(report.leftOpen[0].reason, VexCldHoleLeftReason::kOpenChain);
  EXPECT_EQ(report.leftOpen[0].vertices, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(report.leftOpen[1].vertices, (std::vector<int>{2, 4, 1}));
  EXPECT_EQ(chains.GetTriangleCount(), 2);

  // A folded triangle: a loop of two edges.
  VexCldIndexedMesh folded = MakeMesh({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}});
  report = FixHoles(folded);
  ASSERT_EQ(report.leftOpen.size(), 1u);
  EXPECT_EQ(report.leftOpen[0].reason, VexCldHoleLeftReason::kTooFewEdges);

  // Above maxEdges; then within it.
  VexCldIndexedMesh cube = OpenCube({3, 4});
  report = FixHoles(cube, 3);
  ASSERT_EQ(report.leftOpen.size(), 1u);
  EXPECT_EQ(report.leftOpen[0].reason, VexCldHoleLeftReason::kTooManyEdges);
  EXPECT_EQ(cube.GetTriangleCount(), 10);
  EXPECT_EQ(FixHoles(cube, 4).loopsFilled, 1);
}

TEST(HoleFillingTest, BadInputIsRefusedUnchanged) {
  VexCldIndexedMesh cube = OpenCube({3, 4});
  EXPECT_THROW(FixHoles(cube, -1), std::invalid_argument);
  EXPECT_THROW(FixHoles(cube, 4, 2), std::invalid_argument);
  EXPECT_EQ(cube.GetTriangleCount(), 10);
}

// A hole of two loops joined at a vertex, split first: the two fans at the vertex each get a
// copy, and the rim becomes one simple loop through both copies.
TEST(HoleFillingTest, AfterTheVertexSplitTheJoinedHolesAreOneLoop) {
  VexCldIndexedMesh mesh = OpenCube({3, 4, 5});
  vexcld::repair::FixNonManifoldVertices(mesh);
  const auto loops = GetBoundaryLoops(mesh);
  ASSERT_EQ(loops.loops.size(), 1u);
  EXPECT_EQ(loops.loops[0].vertices.size(), 7u);
  const auto report = FixHoles(mesh);
  EXPECT_EQ(report.loopsFilled, 1);
  EXPECT_EQ(GetComponentAnalysis(mesh).nonManifoldEdges, 0);
}

// Random triangles taken out of a torus, so that holes merge, pinch at vertices and run
// through vertices more than once: every loop is filled (some cut down to pieces of three
// points), no edge ends in more than two triangles, and the torus is closed and consistent
// again.
TEST(HoleFillingTest, RandomHolesInATorusAreAllClosed) {
  const vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(800);
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
    const int removals = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < removals; ++i) {
      mesh.RemoveTriangle(1 + static_cast<int>(random() % static_cast<unsigned>(torus.TriangleCount())));
    }
    // The project's host is read around its free edges, any other host triangle by
    // triangle: both find the same loops.
    FaultInjectionMesh other(mesh);
    const auto around = vexcld::repair::GetBoundaryLoops(mesh);
    const auto everywhere = vexcld::repair::GetBoundaryLoops(other);
    ASSERT_EQ(around.loops.size(), everywhere.loops.size());
    for (std::size_t l = 0; l < around.loops.size(); ++l) {
      EXPECT_EQ(around.loops[l].vertices, everywhere.loops[l].vertices);
      EXPECT_EQ(around.loops[l].rimTriangles, everywhere.loops[l].rimTriangles);
    }
    EXPECT_EQ(around.openChains.size(), everywhere.openChains.size());
    const int split = seed % 3 == 0 ? 3 : vexcld::repair::kHoleSplitEdges;
    const auto report = FixHoles(mesh, vexcld::repair::kHoleAllEdges, split);
    EXPECT_TRUE(report.leftOpen.empty());
    EXPECT_EQ(report.loopsFilled, report.loopsFound);
    const auto analysis = GetComponentAnalysis(mesh);
    EXPECT_EQ(analysis.nonManifoldEdges, 0);
    EXPECT_EQ(analysis.freeEdges, 0);
    ASSERT_EQ(analysis.components.size(), 1u);
    EXPECT_TRUE(analysis.components[0].closed);
    EXPECT_TRUE(analysis.components[0].windingConsistent);
    EXPECT_EQ(analysis.components[0].eulerCharacteristic, 0);
    if (::testing::Test::HasFailure()) return;
  }
}

// An open cylinder with a flat bottom: its top is one loop of `sides` edges.
VexCldIndexedMesh OpenCylinder(int sides) {
  const double pi = std::acos(-1.0);
  Points points = {{0, 0, 0}};  // the bottom centre
  for (int s = 0; s < sides; ++s) {
    const double a = 2 * pi * s / sides;
    points.push_back({std::cos(a), std::sin(a), 0.0});
    points.push_back({std::cos(a), std::sin(a), 1.0});
  }
  Triangles triangles;
  for (int s = 0; s < sides; ++s) {
    const int b0 = 1 + 2 * s;
    const int b1 = 1 + 2 * ((s + 1) % sides);
    triangles.push_back({0, b1, b0});  // bottom, facing down
    triangles.push_back({b0, b1, b1 + 1});
    triangles.push_back({b0, b1 + 1, b0 + 1});
  }
  return MakeMesh(points, triangles);
}

// Loops above the split size are cut into pieces first, down to pieces of three points; the
// result is closed and consistent with the volume of the prism either way.
TEST(HoleFillingTest, LargeLoopIsCutIntoParts) {
  const struct {
    int sides;
    int split;
  } cases[] = {{4, 3}, {5, 3}, {40, 3}, {40, 8}, {3 * vexcld::repair::kHoleSplitEdges, vexcld::repair::kHoleSplitEdges}};
  const double pi = std::acos(-1.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sides) + " sides, pieces of at most " + std::to_string(c.split));
    VexCldIndexedMesh mesh = OpenCylinder(c.sides);
    const auto report = FixHoles(mesh, vexcld::repair::kHoleAllEdges, c.split);
    ASSERT_EQ(report.loopsFilled, 1);
    EXPECT_EQ(static_cast<int>(report.addedTriangles.size()), c.sides - 2);
    const auto analysis = GetComponentAnalysis(mesh);
    EXPECT_EQ(analysis.nonManifoldEdges, 0);
    ASSERT_EQ(analysis.components.size(), 1u);
    EXPECT_TRUE(analysis.components[0].closed);
    EXPECT_TRUE(analysis.components[0].windingConsistent);
    const double prism = c.sides * std::sin(2 * pi / c.sides) / 2;  // the polygon's area, height 1
    EXPECT_NEAR(analysis.components[0].signedVolume, prism, 1e-9);
  }
}

}  // namespace

namespace {

using vexcld::repair::RefineHolePatches;

// A flat grid of size x size unit squares facing up, without the squares (x, y) that cut
// says are cut out.
template <typename Cut>
VexCldIndexedMesh FlatGrid(int size, Cut cut) {
  Points points;
  for (int y = 0; y <= size; ++y) {
    for (int x = 0; x <= size; ++x) points.push_back({double(x), double(y), 0.0});
  }
  Triangles triangles;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (cut(x, y)) continue;
      const int a = (size + 1) * y + x;
      triangles.push_back({a, a + 1, a + size + 2});
      triangles.push_back({a, a + size + 2, a + size + 1});
    }
  }
  return MakeMesh(points, triangles);
}

// 10 x 10 squares without the 6 x 6 in their middle.
VexCldIndexedMesh GridWithHole() {
  return FlatGrid(10, [](int x, int y) { return x >= 2 && x < 8 && y >= 2 && y < 8; });
}

double LongestEdge(VexCldIndexedMesh& mesh, const std::vector<int>& triangles) {
  double longest = 0.0;
  for (const int t : triangles) {
    const auto c = CornersOf(mesh, t);
    for (int k = 0; k < 3; ++k) {
      double p[3];
      double q[3];
      mesh.GetVertexCoordinates(c[k], p);
      mesh.GetVertexCoordinates(c[(k + 1) % 3], q);
      longest = std::max(longest, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
    }
  }
  return longest;
}

// A flat hole whose rim runs straight through its vertices: every triangulation has one area,
// so the shape decides, and the patch has no sliver.
TEST(HoleFillingTest, FlatHoleWithStraightSidesGetsNoSliver) {
  VexCldIndexedMesh mesh = GridWithHole();
  const auto filled = FixHoles(mesh, 30);
  ASSERT_EQ(filled.loopsFilled, 1);
  ASSERT_EQ(filled.addedTriangles.size(), 22u);
  double smallest = 180.0;
  for (const int t : filled.addedTriangles) {
    const auto c = CornersOf(mesh, t);
    for (int k = 0; k < 3; ++k) {
      double a[3];
      double b[3];
      double o[3];
      mesh.GetVertexCoordinates(c[k], o);
      mesh.GetVertexCoordinates(c[(k + 1) % 3], a);
      mesh.GetVertexCoordinates(c[(k + 2) % 3], b);
      const double u[2] = {a[0] - o[0], a[1] - o[1]};
      const double v[2] = {b[0] - o[0], b[1] - o[1]};
      const double angle = std::atan2(std::abs(u[0] * v[1] - u[1] * v[0]), u[0] * v[0] + u[1] * v[1]);
      smallest = std::min(smallest, angle * 180.0 / M_PI);
    }
  }
  EXPECT_GT(smallest, 10.0);  // 1.8 degrees when rounding picks among the equal areas
}

// The patch of the grid's hole (its outer rim is left: more than maxEdges) is refined to
// triangles near the size of the grid's, in its plane, with its rim and winding kept.
TEST(PatchRefinementTest, LargePatchComesNearTheRimScale) {
  VexCldIndexedMesh mesh = GridWithHole();
  const auto filled = FixHoles(mesh, 30);
  ASSERT_EQ(filled.loopsFilled, 1);
  const int verticesBefore = mesh.GetVertexCount();
  const auto refined = RefineHolePatches(mesh, filled);
  EXPECT_GT(refined.splitTriangles, 0);
  ASSERT_EQ(mesh.GetVertexCount(), verticesBefore + static_cast<int>(refined.addedVertices.size()));
  EXPECT_EQ(refined.addedTriangles.size(), 2 * refined.addedVertices.size());
  std::vector<int> patch = filled.addedTriangles;
  patch.insert(patch.end(), refined.addedTriangles.begin(), refined.addedTriangles.end());
  EXPECT_LT(LongestEdge(mesh, patch), 2.5);  // 8.5 before: the hole's diagonal
  const auto analysis = GetComponentAnalysis(mesh);
  EXPECT_EQ(analysis.nonManifoldEdges, 0);
  EXPECT_EQ(analysis.freeEdges, 40);  // the outer rim only
  ASSERT_EQ(analysis.components.size(), 1u);
  EXPECT_TRUE(analysis.components[0].windingConsistent);
  EXPECT_EQ(analysis.components[0].eulerCharacteristic, 1);
  EXPECT_NEAR(analysis.area, 100.0, 1e-9);
  for (const int v : refined.addedVertices) {
    double p[3];
    mesh.GetVertexCoordinates(v, p);
    EXPECT_EQ(p[2], 0.0);
  }
}

// Two holes of a flat grid that touch at a corner: the split gives the corner a copy, the rim
// passes that point twice, and its patch is left as filled (refined, it would let a weld join
// the copies into a vertex of two sheets).
TEST(PatchRefinementTest, PatchWhoseRimPassesAPointTwiceIsLeft) {
  VexCldIndexedMesh mesh = FlatGrid(6, [](int x, int y) {
    return (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 3 && x < 5 && y >= 3 && y < 5);
  });
  ASSERT_EQ(vexcld::repair::FixNonManifoldVertices(mesh).splitVertices, 1);
  const auto filled = FixHoles(mesh, 20);  // the outer rim (24 edges) stays
  ASSERT_EQ(filled.loopsFilled, 1);
  EXPECT_EQ(filled.filled[0].vertices.size(), 16u);
  const auto refined = RefineHolePatches(mesh, filled, 4.0);
  EXPECT_EQ(refined.splitTriangles, 0);
  EXPECT_TRUE(refined.addedVertices.empty());
}

TEST(PatchRefinementTest, SmallPatchIsLeftAndBadFactorRefused) {
  VexCldIndexedMesh mesh = OpenCube({3, 4});
  const auto filled = FixHoles(mesh);
  EXPECT_THROW(RefineHolePatches(mesh, filled, 0.0), std::invalid_argument);
  EXPECT_THROW(RefineHolePatches(mesh, filled, std::nan("")), std::invalid_argument);
  const auto refined = RefineHolePatches(mesh, filled);
  EXPECT_EQ(refined.splitTriangles, 0);
  EXPECT_EQ(mesh.GetTriangleCount(), 12);
  ExpectCubeClosed(mesh);
}

}  // namespace
