// Component analysis: closure, orientability, consistency, loops, Euler characteristic,
// volume and area per component and over the mesh.
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <utility>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/orientation.h"
#include "fault_injection_mesh.h"
#include "generated_meshes.h"
#include "hand_mesh.h"
#include "oriented_meshes.h"

using vexcld::repair::GetComponentAnalysis;

TEST(ComponentAnalysisTest, TellsClosedOpenShuffledAndTwistedComponentsApart) {
  struct Case {
    const char* name;
    SoupArrays mesh;
    bool closed, orientable, consistent;
    int loops, euler, freeEdges;
    double area, volume;
  };
  const Case cases[] = {
      {"cube", MakeCube(0, 0, 0, 2), true, true, true, 0, 2, 0, 24.0, 8.0},
      {"inside-out cube", MakeCube(0, 0, 0, 2).Flip({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
       true, true, true, 0, 2, 0, 24.0, -8.0},
      {"shuffled cube", MakeCube(0, 0, 0, 1).Flip({2, 5, 9}), true, true, false, 0, 2, 0, 6.0, 0.0},
      {"strip", MakeStrip(4), false, true, true, 1, 1, 10, 4.0, 0.0},
      {"moebius", MakeMoebius(8), false, false, false, 1, 0, 16, -1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = Host(c.mesh);
    const auto a = GetComponentAnalysis(mesh);
    ASSERT_EQ(a.components.size(), 1u);
    const auto& r = a.components[0];
    EXPECT_EQ(r.triangleCount, c.mesh.TriangleCount());
    EXPECT_EQ(r.closed, c.closed);
    EXPECT_EQ(r.orientable, c.orientable);
    EXPECT_EQ(r.windingConsistent, c.consistent);
    EXPECT_EQ(r.boundaryLoops, c.loops);
    EXPECT_EQ(r.eulerCharacteristic, c.euler);
    EXPECT_EQ(r.freeEdges, c.freeEdges);
    EXPECT_EQ(r.nonManifoldEdges, 0);
    if (c.area >= 0) {
      EXPECT_NEAR(r.area, c.area, 1e-12);
    }
    if (c.consistent) {
      EXPECT_NEAR(r.signedVolume, c.volume, 1e-12);
    }
    EXPECT_EQ(a.eulerCharacteristic, c.euler);
    EXPECT_EQ(a.windingConsistent, c.consistent);
  }
}

TEST(ComponentAnalysisTest, SumsComponentsAndCountsSharedPiecesInEach) {
  // A cube, a strip and an isolated triangle sharing one corner with the strip.
  SoupArrays m = MakeCube(5, 0, 0, 1);
  m.Add(MakeStrip(2));
  m.coordinates.insert(m.coordinates.end(), {0, -1, 0, -1, -1, 0});
  m.corners.insert(m.corners.end(), {8, 14, 15});  // vertex 8: the strip's first corner
  auto mesh = Host(m);
  const auto a = GetComponentAnalysis(mesh);
  ASSERT_EQ(a.components.size(), 3u);
  EXPECT_EQ(a.components[0].lowestTriangle, 1);
  EXPECT_EQ(a.components[1].lowestTriangle, 13);
  EXPECT_EQ(a.components[2].lowestTriangle, 17);
  EXPECT_EQ(a.components[2].vertexCount, 3);
  EXPECT_EQ(a.components[2].boundaryLoops, 1);
  EXPECT_EQ(a.components[2].eulerCharacteristic, 1);
  EXPECT_EQ(a.closedComponents, 1);
  EXPECT_EQ(a.orientableComponents, 3);
  EXPECT_EQ(a.consistentComponents, 3);
  EXPECT_EQ(a.boundaryLoops, 2);
  EXPECT_EQ(a.triangleCount, 17);
  // The shared corner counts once over the mesh: 8 + 6 + 2 vertices.
  EXPECT_EQ(a.vertexCount, 16);
  EXPECT_EQ(a.eulerCharacteristic, 2 + 1 + 1 - 1);
  EXPECT_NEAR(a.signedVolume, 1.0, 1e-12);
  EXPECT_NEAR(a.area, 6.0 + 2.0 + 0.5, 1e-12);
  for (int t = 1; t <= 17; ++t) EXPECT_EQ(a.componentOf[static_cast<size_t>(t - 1)], t <= 12 ? 0 : t <= 16 ? 1 : 2);
}

TEST(ComponentAnalysisTest, NonManifoldEdgesRemovedAndDegenerateTrianglesSplitComponents) {
  // Three triangles on the edge 0-1 (no links across it) and one triangle of three equal corners.
  SoupArrays m;
  m.coordinates = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 9, 9, 9};
  m.corners = {0, 1, 2, 1, 0, 3, 0, 1, 4, 5, 5, 5};
  auto mesh = Host(m);
  auto a = GetComponentAnalysis(mesh);
  ASSERT_EQ(a.components.size(), 4u);
  EXPECT_EQ(a.nonManifoldEdges, 1);
  EXPECT_EQ(a.freeEdges, 6);
  for (int c = 0; c < 3; ++c) {
    const auto& r = a.components[static_cast<size_t>(c)];
    EXPECT_EQ(r.nonManifoldEdges, 1);
    EXPECT_EQ(r.freeEdges, 2);
    EXPECT_FALSE(r.closed);
    EXPECT_EQ(r.eulerCharacteristic, 1);
  }
  const auto& point = a.components[3];
  EXPECT_EQ(point.vertexCount, 1);
  EXPECT_EQ(point.edgeCount, 0);
  EXPECT_EQ(point.eulerCharacteristic, 2);
  EXPECT_EQ(point.boundaryLoops, 0);
  EXPECT_TRUE(point.closed);

  // Removing one of the three leaves a manifold edge: the other two join.
  mesh.RemoveTriangle(3);
  a = GetComponentAnalysis(mesh);
  ASSERT_EQ(a.components.size(), 2u);
  EXPECT_EQ(a.components[0].triangleCount, 2);
  EXPECT_EQ(a.components[0].boundaryLoops, 1);
  EXPECT_EQ(a.componentOf[2], -1);
  EXPECT_EQ(a.nonManifoldEdges, 0);
}

TEST(ComponentAnalysisTest, OrientationByteTurnsTheWindingAsTheCleanerReadsIt) {
  // Triangle 3 is stored reversed and marked so: by the cleaner's rule the cube is consistent.
  auto mesh = Host(MakeCube(0, 0, 0, 1).Flip({3}));
  mesh.SetOrientation(3, 1);
  const auto a = GetComponentAnalysis(mesh);
  EXPECT_TRUE(a.components[0].windingConsistent);
  EXPECT_NEAR(a.components[0].signedVolume, 1.0, 1e-12);
  EXPECT_TRUE(InconsistentPairs(mesh).empty());
}

TEST(ComponentAnalysisTest, RefusesACornerOutOfRangeAndIgnoresOneSidedLinks) {
  HandMesh bad({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 3, 4}});
  EXPECT_THROW(GetComponentAnalysis(bad), std::invalid_argument);
  EXPECT_TRUE(bad.edits.empty());

  HandMesh oneSided({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {4, 2, 3}});
  oneSided.Tri(2).n = {0, 0, 0};  // triangle 1 still names 2; 2 does not name 1 back
  oneSided.Tri(1).n = {0, 2, 7};  // and an id out of range
  const auto a = GetComponentAnalysis(oneSided);
  EXPECT_EQ(a.components.size(), 2u);
}

TEST(ComponentAnalysisTest, EmptyMeshAndRemovedTrianglesMakeNoComponent) {
  VexCldIndexedMesh empty(std::vector<double>{}, std::vector<int>{});
  const auto a = GetComponentAnalysis(empty);
  EXPECT_TRUE(a.components.empty());
  EXPECT_TRUE(a.windingConsistent);
  EXPECT_EQ(a.eulerCharacteristic, 0);
  HandMesh removed({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}});
  removed.Tri(1).valid = false;
  EXPECT_TRUE(GetComponentAnalysis(removed).components.empty());
  EXPECT_EQ(GetComponentAnalysis(removed).vertexCount, 0);
}

// The project's host is read on several threads when it is large, any other host on one: both
// reads of one large mesh (shuffled windings, flaps on non-manifold edges) give the same
// analysis and the same flips.
TEST(ComponentAnalysisTest, ReadOnSeveralThreadsAsOnOne) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200000);
  for (std::size_t t = 0; t < torus.corners.size() / 3; t += 3) {
    std::swap(torus.corners[3 * t + 1], torus.corners[3 * t + 2]);
  }
  vexcld::testing::InjectFlaps(torus, 40);
  VexCldIndexedMesh direct(torus.coordinates, torus.corners);
  VexCldIndexedMesh inner(torus.coordinates, torus.corners);
  FaultInjectionMesh wrapped(inner);  // not the project's host: read on the calling thread

  const auto a = GetComponentAnalysis(direct);
  const auto b = GetComponentAnalysis(wrapped);
  ASSERT_GT(a.components.size(), 1u);
  EXPECT_EQ(a.componentOf, b.componentOf);
  ASSERT_EQ(a.components.size(), b.components.size());
  for (std::size_t c = 0; c < a.components.size(); ++c) {
    const auto& x = a.components[c];
    const auto& y = b.components[c];
    EXPECT_EQ(std::tie(x.lowestTriangle, x.largestTriangle, x.triangleCount, x.vertexCount, x.edgeCount,
                       x.freeEdges, x.nonManifoldEdges, x.boundaryLoops, x.closed, x.orientable,
                       x.windingConsistent, x.area, x.signedVolume),
              std::tie(y.lowestTriangle, y.largestTriangle, y.triangleCount, y.vertexCount, y.edgeCount,
                       y.freeEdges, y.nonManifoldEdges, y.boundaryLoops, y.closed, y.orientable,
                       y.windingConsistent, y.area, y.signedVolume))
        << "component " << c;
  }
  EXPECT_EQ(std::tie(a.edgeCount, a.freeEdges, a.nonManifoldEdges, a.area, a.signedVolume),
            std::tie(b.edgeCount, b.freeEdges, b.nonManifoldEdges, b.area, b.signedVolume));

  const auto flippedDirect = vexcld::repair::FixOrientation(direct).flippedTriangles;
  EXPECT_EQ(flippedDirect, vexcld::repair::FixOrientation(wrapped).flippedTriangles);
  EXPECT_GT(flippedDirect.size(), 60000u);
}
