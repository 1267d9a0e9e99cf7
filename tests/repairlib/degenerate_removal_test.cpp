// Safe degenerate removal: needles collapse onto a kept endpoint, caps flip their long edge,
// and what no safe edit removes is left and counted.
#include "VexCldRepair/degenerate_removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>

#include "fault_injection_mesh.h"
#include "generated_meshes.h"
#include "hand_mesh.h"
#include "repair_checks.h"

namespace {

using vexcld::repair::FixDegenerateTriangles;
using vexcld::repair::VexCldDegenerateRemovalReport;

// Min and max corner over the vertices that valid triangles use.
std::array<double, 6> BoundsOf(const VexCldIndexedMesh& mesh) {
  const auto compact = mesh.GetCompacted();
  std::array<double, 6> box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (std::size_t i = 0; i < compact.coordinates.size(); ++i) {
    box[i % 3] = std::min(box[i % 3], compact.coordinates[i]);
    box[3 + i % 3] = std::max(box[3 + i % 3], compact.coordinates[i]);
  }
  return box;
}

std::vector<int> SmallAngles(VexCldIndexedMesh& mesh, double angle) {
  VexCldMeshCleaner cleaner(&mesh);
  int* list = nullptr;
  const int count = cleaner.GetSmallAnglesTriangles(angle, list, 0);
  std::vector<int> ids(list, list + count);
  delete[] list;
  return ids;
}

std::vector<std::array<int, 3>> AllCorners(VexCldIndexedMesh& mesh) {
  std::vector<std::array<int, 3>> all;
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) all.push_back(CornersOf(mesh, t));
  return all;
}

bool IsUsed(VexCldIndexedMesh& mesh, int v) {
  int* list = nullptr;
  const int count = mesh.GetVertexTriangles(v, list);
  delete[] list;
  return count > 0;
}

// What every run must leave: no non-manifold edge or vertex, no duplicated triangle, the
// bounds, the left triangles exactly those the cleaner still lists, and a second run that
// finds nothing to do.
void ExpectSafeAndFixed(VexCldIndexedMesh& mesh, double angle, const std::array<double, 6>& boundsBefore,
                        const VexCldDegenerateRemovalReport& report) {
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetNonManifoldEdges, mesh), 0);
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetNonManifoldVertices, mesh), 0);
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetDuplicatedTriangles, mesh), 0);
  EXPECT_EQ(BoundsOf(mesh), boundsBefore);
  EXPECT_EQ(report.leftTriangles, SmallAngles(mesh, angle));
  EXPECT_EQ(report.leftCount, static_cast<int>(report.leftTriangles.size()));

  const auto cornersBefore = AllCorners(mesh);
  const auto again = FixDegenerateTriangles(mesh, angle);
  EXPECT_TRUE(again.removedTriangles.empty());
  EXPECT_TRUE(again.collapsedEdges.empty());
  EXPECT_TRUE(again.flippedEdges.empty());
  EXPECT_EQ(again.leftTriangles, report.leftTriangles);
  EXPECT_EQ(AllCorners(mesh), cornersBefore);
}

struct RemovalCase {
  const char* name;
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> triangles;  // 0-based
  double angle;
  std::vector<int> removed;
  std::vector<std::array<int, 2>> collapsed;  // kept, removed
  int flipped;
  std::vector<int> left;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

const double kC = 0.8660254037844386;  // sin 60

const RemovalCase kCases[] = {
    // A hexagon fan whose centre is two vertices at one point (1 and 2), joined by the
    // zero-area needles 7 and 8 across the zero-length edge 1-2: both go, 1 is kept.
    {"NeedleInsideFan",
     {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0.5, kC, 0}, {-0.5, kC, 0}, {-1, 0, 0}, {-0.5, -kC, 0}, {0.5, -kC, 0}},
     {{0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {1, 5, 6}, {1, 6, 7}, {1, 7, 2}, {2, 0, 1}, {0, 5, 1}},
     0.0,
     {7, 8},
     {{1, 2}},
     0,
     {}},
    // A unit square fanned around the inner vertex 1 close to the corner 2: the needles 1 and
    // 4 have the short edge 1-2. Keeping the lower id would drop the corner 2 from the
    // boundary; the corner stays and 1 goes.
    {"NeedleAtBoundary",
     {{0.02, 0.02, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
     {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 1, 0}},
     5.0,
     {1, 4},
     {{2, 1}},
     0,
     {}},
    // A notch in the bottom of a square: the inner vertex 1 close to the boundary vertex 2 at
    // the notch, neither on the bounds. The boundary vertex is kept although its id is higher.
    {"NeedleAtBoundaryNotch",
     {{0.5, 0.05, 0}, {0.5, 0, 0}, {0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}},
     {{2, 1, 0}, {1, 3, 0}, {3, 4, 0}, {4, 5, 0}, {5, 2, 0}},
     5.0,
     {1, 2},
     {{2, 1}},
     0,
     {}},
    // Two notches nearly touching: the needles 1 and 4 share the inner edge between the
    // boundary vertices 2 and 5. Collapsing it would pinch the square into two at one vertex.
    {"NeedleAcrossBoundaries",
     {{0, -1, 0}, {0.5, -0.01, 0}, {1, -1, 0}, {1, 1, 0}, {0.5, 0.01, 0}, {0, 1, 0}},
     {{0, 1, 4}, {0, 4, 5}, {1, 2, 3}, {1, 3, 4}},
     5.0,
     {},
     {},
     0,
     {1, 4}},
    // A strip: the zero-area cap 2 (its corner 2 on the middle of 0-1) under triangle 1;
    // flipping 0-1 to 2-3 gives two sound triangles.
    {"ZeroAreaCapInStrip",
     {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, -1, 0}, {2, -1, 0}},
     {{0, 1, 3}, {1, 0, 2}, {0, 4, 2}, {2, 5, 1}, {4, 5, 2}},
     0.0,
     {},
     {},
     1,
     {}},
    // The same cap with nothing across its long edge: no flip, left.
    {"CapOnBoundary",
     {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, -1, 0}, {2, -1, 0}},
     {{1, 0, 2}, {0, 4, 2}, {2, 5, 1}, {4, 5, 2}},
     0.0,
     {},
     {},
     0,
     {1}},
    // A closed tetrahedron whose face 1 is a zero-area cap: flipping 0-1 would make 2-3, an
    // edge it has already, and duplicate triangle 3. Left and counted.
    {"CapWhoseFlipDuplicates",
     {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 1}},
     {{0, 1, 2}, {1, 0, 3}, {0, 2, 3}, {2, 1, 3}},
     0.0,
     {},
     {},
     0,
     {1}},
    // A closed tetrahedron whose corner 3 lies on corner 0: its needles 2 and 3 share the
    // zero-length edge, and either collapse folds the rest into two copies of one triangle.
    {"NeedleOfTetrahedron",
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
     {{0, 1, 2}, {1, 0, 3}, {0, 2, 3}, {2, 1, 3}},
     0.0,
     {},
     {},
     0,
     {2, 3}},
    // The same needle pair as in the fan, at the apex of a closed octahedron.
    {"NeedleInClosedOctahedron",
     {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
     {{0, 2, 3}, {0, 3, 4}, {1, 4, 5}, {1, 5, 2}, {2, 0, 1}, {0, 4, 1},
      {6, 3, 2}, {6, 4, 3}, {6, 5, 4}, {6, 2, 5}},
     0.0,
     {5, 6},
     {{1, 2}},
     0,
     {}},
};

const RemovalCase& CaseNamed(const std::string& name) {
  return *std::find_if(std::begin(kCases), std::end(kCases), [&](const RemovalCase& c) { return c.name == name; });
}

class DegenerateRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(DegenerateRemovalTest, RemovesWhatIsSafeAndLeavesTheRest) {
  const RemovalCase& c = GetParam();
  VexCldIndexedMesh mesh = MakeMesh(c.points, c.triangles);
  const auto bounds = BoundsOf(mesh);
  const int freeEdges = CountOf(&VexCldMeshCleaner::GetFreeEdges, mesh);
  const int live = mesh.GetLiveTriangleCount();

  const auto report = FixDegenerateTriangles(mesh, c.angle);

  EXPECT_EQ(report.removedTriangles, c.removed);
  ASSERT_EQ(report.collapsedEdges.size(), c.collapsed.size());
  for (std::size_t i = 0; i < c.collapsed.size(); ++i) {
    EXPECT_EQ(report.collapsedEdges[i].kept, c.collapsed[i][0]);
    EXPECT_EQ(report.collapsedEdges[i].removed, c.collapsed[i][1]);
    EXPECT_TRUE(IsUsed(mesh, c.collapsed[i][0]));
    EXPECT_FALSE(IsUsed(mesh, c.collapsed[i][1]));
  }
  EXPECT_EQ(static_cast<int>(report.flippedEdges.size()), c.flipped);
  EXPECT_EQ(report.leftTriangles, c.left);
  EXPECT_EQ(mesh.GetLiveTriangleCount(), live - static_cast<int>(c.removed.size()));
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetFreeEdges, mesh), freeEdges);  // boundary kept, closed stays closed
  ExpectSafeAndFixed(mesh, c.angle, bounds, report);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DegenerateRemovalTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DegenerateRemoval, FlipKeepsWindingAndLinksOfTheStrip) {
  const RemovalCase& strip = CaseNamed("ZeroAreaCapInStrip");
  VexCldIndexedMesh mesh = MakeMesh(strip.points, strip.triangles);
  const auto report = FixDegenerateTriangles(mesh);
  ASSERT_EQ(report.flippedEdges.size(), 1u);
  const auto& flip = report.flippedEdges[0];
  EXPECT_EQ((std::array<int, 6>{flip.triangle, flip.neighbour, flip.vertexA, flip.vertexB, flip.vertexC,
                                flip.vertexD}),
            (std::array<int, 6>{2, 1, 2, 1, 3, 4}));
  EXPECT_EQ(CornersOf(mesh, 2), (std::array<int, 3>{3, 2, 4}));
  EXPECT_EQ(CornersOf(mesh, 1), (std::array<int, 3>{3, 4, 1}));
  EXPECT_TRUE(mesh.IsOriented());
}

// A closed torus with needle pairs and caps injected: many edits at 5 degrees, each safe, and
// the mesh stays closed.
// At 1 degree only the needles are listed; at wider limits the torus's own triangles join,
// the edits crowd each other and more are refused (at 20 degrees no flip passes).
struct TorusCase {
  double angle;
  bool flips;
};

class DegenerateRemovalTorusTest : public ::testing::TestWithParam<TorusCase> {};

TEST_P(DegenerateRemovalTorusTest, ClosedTorusWithNeedlesAndCapsStaysClosedAndManifold) {
  const double angle = GetParam().angle;
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(2000);
  vexcld::testing::InjectNeedlesAndCaps(torus, 7);
  VexCldIndexedMesh mesh(std::move(torus.coordinates), std::move(torus.corners));
  const auto bounds = BoundsOf(mesh);
  const int before = static_cast<int>(SmallAngles(mesh, angle).size());
  ASSERT_GT(before, 0);

  const auto report = FixDegenerateTriangles(mesh, angle);

  EXPECT_GT(report.collapsedEdges.size(), 0u);
  EXPECT_EQ(!report.flippedEdges.empty(), GetParam().flips);
  EXPECT_LT(report.leftCount, before);
  EXPECT_EQ(CountOf(&VexCldMeshCleaner::GetFreeEdges, mesh), 0);
  EXPECT_TRUE(mesh.IsOriented());
  ExpectSafeAndFixed(mesh, angle, bounds, report);
}

INSTANTIATE_TEST_SUITE_P(Limits, DegenerateRemovalTorusTest,
                         ::testing::Values(TorusCase{1.0, false}, TorusCase{5.0, true}, TorusCase{20.0, false},
                                           TorusCase{40.0, true}));

// The project's host is read on several threads when it is large, any other host on one: a
// large torus with needles and caps is mended the same way through both.
TEST(DegenerateRemoval, LargeTorusReadOnSeveralThreadsAsOnOne) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);
  vexcld::testing::InjectNeedlesAndCaps(torus, 50);
  VexCldIndexedMesh direct(torus.coordinates, torus.corners);
  VexCldIndexedMesh inner(torus.coordinates, torus.corners);
  FaultInjectionMesh wrapped(inner);  // not the project's host: read on the calling thread

  const auto a = FixDegenerateTriangles(direct, 5.0);
  const auto b = FixDegenerateTriangles(wrapped, 5.0);

  ASSERT_GT(a.collapsedEdges.size(), 100u);
  ASSERT_GT(a.flippedEdges.size(), 100u);
  EXPECT_EQ(a.removedTriangles, b.removedTriangles);
  EXPECT_EQ(a.leftTriangles, b.leftTriangles);
  ASSERT_EQ(a.collapsedEdges.size(), b.collapsedEdges.size());
  for (std::size_t i = 0; i < a.collapsedEdges.size(); ++i) {
    const auto& x = a.collapsedEdges[i];
    const auto& y = b.collapsedEdges[i];
    EXPECT_EQ((std::array<int, 3>{x.triangle, x.kept, x.removed}), (std::array<int, 3>{y.triangle, y.kept, y.removed}));
  }
  ASSERT_EQ(a.flippedEdges.size(), b.flippedEdges.size());
  for (std::size_t i = 0; i < a.flippedEdges.size(); ++i) {
    const auto& x = a.flippedEdges[i];
    const auto& y = b.flippedEdges[i];
    EXPECT_EQ((std::array<int, 6>{x.triangle, x.neighbour, x.vertexA, x.vertexB, x.vertexC, x.vertexD}),
              (std::array<int, 6>{y.triangle, y.neighbour, y.vertexA, y.vertexB, y.vertexC, y.vertexD}));
  }
}

// A fault at any call of the host passes to the caller unchanged, on every fixture.
TEST(DegenerateRemoval, PassesAFaultAtEveryHostCallToTheCaller) {
  for (const RemovalCase& c : kCases) {
    VexCldIndexedMesh clean = MakeMesh(c.points, c.triangles);
    FaultInjectionMesh counter(clean);
    FixDegenerateTriangles(counter, c.angle);
    ASSERT_GT(counter.calls, 0);
    for (long k = 1; k <= counter.calls; ++k) {
      VexCldIndexedMesh mesh = MakeMesh(c.points, c.triangles);
      FaultInjectionMesh faulty(mesh);
      faulty.failAt = k;
      try {
        FixDegenerateTriangles(faulty, c.angle);
        ADD_FAILURE() << c.name << ": no fault at call " << k;
      } catch (const InjectedFault& fault) {
        EXPECT_EQ(fault.call, k) << c.name;
      }
    }
  }
}

TEST(DegenerateRemoval, RefusesBadInputBeforeAnyChange) {
  const RemovalCase& fan = CaseNamed("NeedleInsideFan");
  for (const double angle : {-1.0, 60.0, std::nan("")}) {
    VexCldIndexedMesh mesh = MakeMesh(fan.points, fan.triangles);
    const auto before = AllCorners(mesh);
    EXPECT_THROW(FixDegenerateTriangles(mesh, angle), std::invalid_argument) << angle;
    EXPECT_EQ(AllCorners(mesh), before);
  }
  // The needle pair of the fan, then a triangle naming vertex 9 of 8.
  std::vector<std::array<int, 3>> corners;
  for (const auto& t : fan.triangles) corners.push_back({t[0] + 1, t[1] + 1, t[2] + 1});
  corners.push_back({1, 3, 9});
  HandMesh bad(fan.points, corners);
  EXPECT_THROW(FixDegenerateTriangles(bad), std::invalid_argument);
  EXPECT_TRUE(bad.edits.empty());
}

}  // namespace
