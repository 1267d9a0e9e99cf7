// The split of vertices whose triangles form several fans: one vertex per fan, no triangle lost.
#include "VexCldRepair/non_manifold_vertex_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "generated_meshes.h"
#include "hand_mesh.h"
#include "repair_checks.h"

namespace {

using vexcld::repair::FixNonManifoldVertices;

// Wings at the origin (vertex 1), each a triangle out to two points of its own.
const std::vector<std::array<double, 3>> kWingPoints = {
    {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, 1, 1}, {0, 0, 1}};

struct SplitCase {
  const char* name;
  std::vector<std::array<int, 3>> triangles;  // 0-based
  std::vector<int> removed;                   // triangle ids removed before the split
  int splitVertices;
  std::vector<int> repointed;
};

class VertexSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(VertexSplitTest, GivesEachFanItsOwnVertexAndKeepsEveryTriangle) {
  const SplitCase& c = GetParam();
  VexCldIndexedMesh mesh = MakeMesh(kWingPoints, c.triangles);
  for (const int t : c.removed) mesh.RemoveTriangle(t);
  const int trianglesBefore = mesh.GetLiveTriangleCount();
  const int verticesBefore = mesh.GetVertexCount();
  const std::vector<std::array<int, 3>> cornersBefore = [&] {
    std::vector<std::array<int, 3>> all;
    for (int t = 1; t <= mesh.GetTriangleCount(); ++t) all.push_back(CornersOf(mesh, t));
    return all;
  }();

  const auto report = FixNonManifoldVertices(mesh);

  EXPECT_EQ(report.splitVertices, c.splitVertices);
  EXPECT_EQ(report.repointedTriangles, c.repointed);
  ExpectManifoldAndKept(mesh, trianglesBefore, verticesBefore, report);
  // The fan of the lowest triangle keeps the vertex; every other triangle changed only at
  // the split vertex, each fan to one copy.
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    const auto before = cornersBefore[static_cast<std::size_t>(t - 1)];
    const auto after = CornersOf(mesh, t);
    const bool repointed = std::binary_search(c.repointed.begin(), c.repointed.end(), t);
    for (int k = 0; k < 3; ++k) {
      if (before[k] != 1 || !repointed) {
        EXPECT_EQ(after[k], before[k]) << "triangle " << t;
      } else {
        EXPECT_GT(after[k], verticesBefore) << "triangle " << t;
      }
    }
  }
  for (const auto& copy : report.addedVertices) EXPECT_EQ(copy.source, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, VertexSplitTest,
    ::testing::Values(
        SplitCase{"BowTie", {{0, 1, 2}, {0, 3, 4}}, {}, 1, {2}},
        SplitCase{"ThreeFans", {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}}, {}, 1, {2, 3}},
        // The middle fan removed: two fans are left.
        SplitCase{"RemovedTriangle", {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}}, {2}, 1, {3}},
        // A triangle naming the vertex twice is a fan of its own, moved at both corners.
        SplitCase{"VertexNamedTwice", {{0, 1, 2}, {0, 3, 4}, {0, 0, 5}}, {}, 1, {2, 3}},
        // One fan of two linked triangles and a wing: the fan stays whole.
        SplitCase{"LinkedFanAndWing", {{0, 1, 2}, {0, 2, 5}, {0, 3, 4}}, {}, 1, {3}},
        // Nothing to split: one fan, and vertices without a triangle.
        SplitCase{"OneFanAndIsolatedVertices", {{0, 1, 2}, {0, 2, 5}}, {}, 0, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(VertexSplitTest, MovesBothCornersOfATriangleNamingTheVertexTwice) {
  VexCldIndexedMesh mesh = MakeMesh(kWingPoints, {{0, 1, 2}, {0, 0, 5}});
  const auto report = FixNonManifoldVertices(mesh);
  ASSERT_EQ(report.addedVertices.size(), 1u);
  const int copy = report.addedVertices[0].vertex;
  EXPECT_EQ(CornersOf(mesh, 2), (std::array<int, 3>{copy, copy, 6}));
  EXPECT_EQ(CornersOf(mesh, 1), (std::array<int, 3>{1, 2, 3}));
}

// Any host: links that only one side states, or that name no triangle, join no fans, and the
// split is one AddVertex and one SetTriangle per moved triangle.
TEST(VertexSplitTest, FollowsOnlyLinksBothTrianglesState) {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{1, 2, 3}, {1, 4, 5}});
  mesh.autoLink = false;
  mesh.Tri(1).n[0] = 2;
  mesh.Tri(2).n[2] = 99;

  const auto report = FixNonManifoldVertices(mesh);

  EXPECT_EQ(report.splitVertices, 1);
  EXPECT_EQ(mesh.edits, (std::vector<std::string>{"AddVertex 0 0 0 -> 6", "SetTriangle 2: 6 4 5"}));
}

// A vertex list naming a triangle that does not use the vertex makes no fan of it.
TEST(VertexSplitTest, IgnoresListedTrianglesThatDoNotNameTheVertex) {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {{1, 2, 3}, {3, 2, 4}});
  mesh.vertexTrianglesOverride[1] = {1, 2};

  const auto report = FixNonManifoldVertices(mesh);

  EXPECT_EQ(report.splitVertices, 0);
  EXPECT_TRUE(mesh.edits.empty());
}

// A torus large enough for the fans to be sorted out on several threads, with closed cones
// standing on some of its vertices: three sides on most, forty (a star of more than thirty
// triangles) on one. Each touching vertex is split once, its cone moved to the copy, the
// torus left as it was; the vertices beside it are untouched.
TEST(VertexSplitTest, SplitsEveryConeStandingOnALargeTorus) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);
  const int torusTriangles = torus.TriangleCount();
  const std::vector<int> apices = {0, 4999, 5000, 5001, 40000, 77777, 99999};
  std::vector<int> coneTriangles;  // 1-based ids of the triangles naming an apex
  for (const int apex : apices) {
    const int sides = apex == 40000 ? 40 : 3;
    const int first = torus.VertexCount();
    for (int k = 0; k < sides; ++k) {
      const double angle = 6.283185307179586 * k / sides;
      torus.coordinates.insert(torus.coordinates.end(), {std::cos(angle), std::sin(angle), 9.0});
    }
    for (int k = 0; k < sides; ++k) {
      torus.corners.insert(torus.corners.end(), {apex, first + (k + 1) % sides, first + k});
      coneTriangles.push_back(torus.TriangleCount());
    }
    for (int k = 1; k + 1 < sides; ++k) torus.corners.insert(torus.corners.end(), {first, first + k, first + k + 1});
  }
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  const int trianglesBefore = mesh.GetLiveTriangleCount();
  const int verticesBefore = mesh.GetVertexCount();

  const auto report = FixNonManifoldVertices(mesh);

  EXPECT_EQ(report.splitVertices, static_cast<int>(apices.size()));
  EXPECT_EQ(report.repointedTriangles, coneTriangles);
  ExpectManifoldAndKept(mesh, trianglesBefore, verticesBefore, report);
  ASSERT_EQ(report.addedVertices.size(), apices.size());
  for (std::size_t i = 0; i < apices.size(); ++i) EXPECT_EQ(report.addedVertices[i].source, apices[i] + 1);
  for (int t = 1; t <= torusTriangles; ++t) {
    const int* c = &torus.corners[static_cast<std::size_t>(t - 1) * 3];
    ASSERT_EQ(CornersOf(mesh, t), (std::array<int, 3>{c[0] + 1, c[1] + 1, c[2] + 1})) << "triangle " << t;
  }
}

}  // namespace
