// Element maps of the repairs: composed with the compaction, each is the host's provenance of
// the same mesh and edit; maps compose along a chain; maps of no chain are refused.
#include "VexCldRepair/element_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "VexCldRepair/degenerate_removal.h"
#include "VexCldRepair/hole_filling.h"
#include "VexCldRepair/non_manifold_edge_resolution.h"
#include "VexCldRepair/non_manifold_vertex_split.h"
#include "VexCldRepair/orientation.h"
#include "generated_meshes.h"

namespace {

namespace repair = vexcld::repair;
using repair::VexCldElementMap;
using vexcld::testing::GeneratedMesh;
constexpr int kNew = VexCldElementMap::kNewElement;
constexpr int kRemoved = VexCldElementMap::kRemovedElement;

GeneratedMesh Torus() { return vexcld::testing::MakeTorus(400); }

// Every `every`-th triangle of the torus reversed.
GeneratedMesh TorusWithFlips() {
  GeneratedMesh m = Torus();
  for (int t = 0; t < m.TriangleCount(); t += 7) std::swap(m.corners[3 * t + 1], m.corners[3 * t + 2]);
  return m;
}

GeneratedMesh TorusWithFlaps() {
  GeneratedMesh m = Torus();
  vexcld::testing::InjectFlaps(m, 23);
  return m;
}

GeneratedMesh TorusWithNeedlesAndCaps() {
  GeneratedMesh m = Torus();
  vexcld::testing::InjectNeedlesAndCaps(m, 9);
  return m;
}

// The torus without every 17th triangle: small holes of three edges.
GeneratedMesh TorusWithHoles() {
  GeneratedMesh m = Torus();
  std::vector<int> kept;
  for (int t = 0; t < m.TriangleCount(); ++t) {
    if (t % 17 != 0) kept.insert(kept.end(), m.corners.begin() + 3 * t, m.corners.begin() + 3 * t + 3);
  }
  m.corners = std::move(kept);
  return m;
}

// Two flat fans that meet at vertex 0 only (a vertex of two fans), beside a square.
GeneratedMesh Bowtie() {
  GeneratedMesh m;
  m.coordinates = {0, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 0, -1, -1, 0, 3, 0, 0, 4, 0, 0, 4, 1, 0};
  m.corners = {0, 1, 2, 0, 3, 4, 5, 6, 7};
  return m;
}

// A flat 10 x 10 grid of unit squares with the 6 x 6 squares in its middle cut out.
GeneratedMesh GridWithHole() {
  GeneratedMesh m;
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 10; ++x) m.coordinates.insert(m.coordinates.end(), {double(x), double(y), 0.0});
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (x >= 2 && x < 8 && y >= 2 && y < 8) continue;
      const int a = y * 11 + x;
      m.corners.insert(m.corners.end(), {a, a + 1, a + 12, a, a + 12, a + 11});
    }
  }
  return m;
}

// The map of filling the holes and refining their patches, two calls composed.
VexCldElementMap FillAndRefine(VexCldIndexedMesh& mesh) {
  VexCldElementMap filling;
  VexCldElementMap refining;
  const auto filled = repair::FixHoles(mesh, repair::kHoleAllEdges, repair::kHoleSplitEdges, &filling);
  mesh.FinishAddedVertex();
  EXPECT_GT(repair::RefineHolePatches(mesh, filled, 1.4142135623730951, &refining).splitTriangles, 0);
  return repair::ComposeMaps(filling, refining);
}

struct MapCase {
  std::string name;
  std::function<GeneratedMesh()> mesh;
  std::function<VexCldElementMap(VexCldIndexedMesh&)> repair;
  // What the fixture must make the map hold, so that each case shows its kind of entry.
  bool copies;       // a vertex beyond the count before naming a source
  bool newVertices;  // a vertex made from no single one
  bool newTriangles;
  bool removedTriangles;
};

std::ostream& operator<<(std::ostream& out, const MapCase& c) { return out << c.name; }

// One call with its map: fn(mesh, &map).
template <typename Fn>
std::function<VexCldElementMap(VexCldIndexedMesh&)> Mapped(Fn fn) {
  return [fn](VexCldIndexedMesh& mesh) {
    VexCldElementMap map;
    fn(mesh, &map);
    return map;
  };
}

const MapCase kCases[] = {
    {"Orientation", TorusWithFlips, Mapped([](VexCldIndexedMesh& m, VexCldElementMap* map) {
       EXPECT_GT(repair::FixOrientation(m, map).flippedTriangles.size(), 0u);
     }),
     false, false, false, false},
    {"NonManifoldEdges", TorusWithFlaps, Mapped([](VexCldIndexedMesh& m, VexCldElementMap* map) {
       EXPECT_GT(repair::FixNonManifoldEdges(m, map).resolvedEdges, 0);
     }),
     true, false, false, false},
    {"NonManifoldVertices", Bowtie, Mapped([](VexCldIndexedMesh& m, VexCldElementMap* map) {
       EXPECT_EQ(repair::FixNonManifoldVertices(m, map).splitVertices, 1);
     }),
     true, false, false, false},
    {"DegenerateTriangles", TorusWithNeedlesAndCaps, Mapped([](VexCldIndexedMesh& m, VexCldElementMap* map) {
       EXPECT_GT(repair::FixDegenerateTriangles(m, 5.0, map).removedTriangles.size(), 0u);
     }),
     false, false, false, true},
    {"Holes", TorusWithHoles, Mapped([](VexCldIndexedMesh& m, VexCldElementMap* map) {
       EXPECT_GT(repair::FixHoles(m, repair::kHoleAllEdges, repair::kHoleSplitEdges, map).loopsFilled, 0);
     }),
     false, false, true, false},
    {"HolesRefined", GridWithHole, FillAndRefine, false, true, true, false},
};

class ElementMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(ElementMapTest, ComposedWithCompactionIsTheHostsProvenance) {
  const MapCase& c = GetParam();
  GeneratedMesh input = c.mesh();
  const int verticesBefore = input.VertexCount();
  VexCldIndexedMesh mesh(std::move(input.coordinates), std::move(input.corners));
  const VexCldElementMap map = c.repair(mesh);
  ASSERT_EQ(map.vertexSources.size(), static_cast<std::size_t>(mesh.GetVertexCount()));
  ASSERT_EQ(map.triangleSources.size(), static_cast<std::size_t>(mesh.GetTriangleCount()));

  bool copies = false;
  bool newVertices = false;
  for (int v = verticesBefore + 1; v <= mesh.GetVertexCount(); ++v) {
    (map.vertexSources[v - 1] == kNew ? newVertices : copies) = true;
  }
  bool newTriangles = false;
  bool removedTriangles = false;
  for (const int source : map.triangleSources) {
    newTriangles |= source == kNew;
    removedTriangles |= source == kRemoved;
  }
  EXPECT_EQ(copies, c.copies);
  EXPECT_EQ(newVertices, c.newVertices);
  EXPECT_EQ(newTriangles, c.newTriangles);
  EXPECT_EQ(removedTriangles, c.removedTriangles);

  const VexCldIndexedMesh::Compacted compacted = mesh.GetCompacted();
  const VexCldElementMap kept = repair::ComposeWithCompaction(map, compacted);
  std::vector<int> vertices;
  for (const int v : compacted.vertexIds) vertices.push_back(mesh.GetInputVertex(v));
  std::vector<int> triangles;
  for (const int t : compacted.triangleIds) triangles.push_back(mesh.GetInputTriangle(t));
  EXPECT_EQ(kept.vertexSources, vertices);
  EXPECT_EQ(kept.triangleSources, triangles);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ElementMapTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The repairs of a flapped and holed torus one after another: the composed map is the
// provenance after all of them.
TEST(ElementMapChainTest, ComposedMapsFollowTheWholeChain) {
  GeneratedMesh input = TorusWithFlaps();
  for (int t = 5; t < input.TriangleCount(); t += 31) input.corners.erase(input.corners.begin() + 3 * t, input.corners.begin() + 3 * t + 3);
  VexCldIndexedMesh mesh(std::move(input.coordinates), std::move(input.corners));
  std::vector<VexCldElementMap> maps(4);
  repair::FixNonManifoldEdges(mesh, &maps[0]);
  mesh.FinishAddedVertex();
  repair::FixNonManifoldVertices(mesh, &maps[1]);
  mesh.FinishAddedVertex();
  repair::FixOrientation(mesh, &maps[2]);
  const auto filled = repair::FixHoles(mesh, repair::kHoleAllEdges, repair::kHoleSplitEdges, &maps[3]);
  ASSERT_GT(filled.loopsFilled, 0);
  VexCldElementMap chain = maps[0];
  for (std::size_t i = 1; i < maps.size(); ++i) chain = repair::ComposeMaps(chain, maps[i]);

  ASSERT_EQ(chain.vertexSources.size(), static_cast<std::size_t>(mesh.GetVertexCount()));
  for (int v = 1; v <= mesh.GetVertexCount(); ++v) EXPECT_EQ(chain.vertexSources[v - 1], mesh.GetInputVertex(v)) << v;
  ASSERT_EQ(chain.triangleSources.size(), static_cast<std::size_t>(mesh.GetTriangleCount()));
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    EXPECT_EQ(chain.triangleSources[t - 1], mesh.IsValidTriangle(t) ? mesh.GetInputTriangle(t) : kRemoved) << t;
  }
}

// Maps of no chain, and kept ids outside the map, are refused; new and removed entries pass
// through.
TEST(ElementMapChainTest, MapsOfNoChainAreRefused) {
  const VexCldElementMap first{{1, 2, kNew}, {1, kRemoved, kNew}};
  const VexCldElementMap second{{3, 1, kNew}, {3, kRemoved, 1, kNew}};
  const VexCldElementMap both = repair::ComposeMaps(first, second);
  EXPECT_EQ(both.vertexSources, (std::vector<int>{kNew, 1, kNew}));
  EXPECT_EQ(both.triangleSources, (std::vector<int>{kNew, kRemoved, 1, kNew}));

  EXPECT_THROW(repair::ComposeMaps(first, VexCldElementMap{{4}, {}}), std::invalid_argument);
  EXPECT_THROW(repair::ComposeMaps(first, VexCldElementMap{{}, {2}}), std::invalid_argument);  // removed
  EXPECT_THROW(repair::ComposeWithCompaction(first, {1}, {2}), std::invalid_argument);
  EXPECT_THROW(repair::ComposeWithCompaction(first, {0}, {}), std::invalid_argument);
  EXPECT_THROW(repair::ComposeWithCompaction(first, {}, {4}), std::invalid_argument);

  VexCldIndexedMesh mesh(Bowtie().coordinates, Bowtie().corners);
  EXPECT_THROW(repair::GetElementMap(mesh, 9, 3, {}, {}), std::invalid_argument);
  EXPECT_THROW(repair::GetElementMap(mesh, 8, -1, {}, {}), std::invalid_argument);
}

}  // namespace
