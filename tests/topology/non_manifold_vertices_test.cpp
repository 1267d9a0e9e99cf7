// Non-manifold vertices: the fan walk, the zone count and the query over both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <VexCldIndexedMesh.h>

#include "cleaner_test_access.h"
#include "generated_meshes.h"
#include "hand_mesh.h"

namespace {

using Access = VexCldMeshCleanerTestAccess;

// Rim points 2..n+1 on a unit circle around point 1 at the origin, then `extra` further
// points far away (ids n+2 ...).
std::vector<std::array<double, 3>> RimPoints(int n, int extra = 0) {
  std::vector<std::array<double, 3>> points = {{0, 0, 0}};
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    points.push_back({std::cos(a), std::sin(a), 0});
  }
  for (int i = 0; i < extra; ++i) points.push_back({10.0 + i, 10.0 - i, 1});
  return points;
}

// The triangles (1, 2+i, 2+(i+1)%n) of a closed fan around point 1, or of an open one
// (the last triangle left out) when `closed` is false.
std::vector<std::array<int, 3>> Fan(int n, bool closed) {
  std::vector<std::array<int, 3>> corners;
  for (int i = 0; i < (closed ? n : n - 1); ++i) corners.push_back({1, 2 + i, 2 + (i + 1) % n});
  return corners;
}

struct StarCase {
  const char* name;
  HandMesh mesh;
  unsigned char expected;  // answer of both tests for vertex 1
};

std::vector<StarCase> StarCases() {
  std::vector<StarCase> cases;
  cases.push_back({"closed fan of six", HandMesh(RimPoints(6), Fan(6, true)), 0});
  cases.push_back({"open fan of three", HandMesh(RimPoints(4), Fan(4, false)), 0});
  cases.push_back({"single triangle", HandMesh(RimPoints(3), {{1, 2, 3}}), 0});
  cases.push_back({"bow-tie", HandMesh(RimPoints(4), {{1, 2, 3}, {1, 4, 5}}), 1});
  {
    // Two closed cones of three, tip to tip at point 1: rims 2-4 above, 5-7 below.
    std::vector<std::array<double, 3>> points = {{0, 0, 0}, {1, 0, 1}, {-1, 1, 1}, {-1, -1, 1},
                                                 {1, 0, -1}, {-1, 1, -1}, {-1, -1, -1}};
    cases.push_back({"two cones",
                     HandMesh(points, {{1, 2, 3}, {1, 3, 4}, {1, 4, 2}, {1, 6, 5}, {1, 7, 6}, {1, 5, 7}}),
                     1});
  }
  for (const int turned : {0, 2, 5}) {
    std::vector<std::array<int, 3>> corners = Fan(6, true);
    std::swap(corners[static_cast<size_t>(turned)][1], corners[static_cast<size_t>(turned)][2]);
    cases.push_back({"closed fan, one triangle turned", HandMesh(RimPoints(6), corners), 0});
  }
  {
    std::vector<std::array<int, 3>> corners = Fan(5, false);
    std::swap(corners[1][0], corners[1][1]);
    std::swap(corners[3][1], corners[3][2]);
    cases.push_back({"open fan, two triangles turned", HandMesh(RimPoints(5), corners), 0});
  }
  for (const bool closed : {true, false}) {
    std::vector<std::array<int, 3>> corners = Fan(6, closed);
    corners.push_back({1, 8, 9});  // holds point 1, shares no edge through it with the fan
    cases.push_back({closed ? "closed fan and a loose triangle" : "open fan and a loose triangle",
                     HandMesh(RimPoints(6, 2), corners), 1});
  }
  {
    // The loose triangle comes first in the star: the walk starts on it.
    std::vector<std::array<int, 3>> corners = {{1, 8, 9}};
    for (const auto& c : Fan(6, false)) corners.push_back(c);
    cases.push_back({"loose triangle first", HandMesh(RimPoints(6, 2), corners), 1});
  }
  {
    // Triangle 2 = (3, 1, 1) holds point 1 twice; the walk leaves it through its other edge
    // between 1 and 3 and goes on into triangle 3.
    HandMesh twice(RimPoints(4), {{1, 2, 3}, {3, 1, 1}, {1, 3, 4}});
    twice.Tri(1).n = {0, 0, 2};
    twice.Tri(2).n = {1, 0, 3};
    twice.Tri(3).n = {2, 0, 0};
    cases.push_back({"a triangle holding the vertex twice", twice, 0});
  }
  return cases;
}

TEST(NonManifoldVertices, BothTestsOnTypicalStars) {
  for (StarCase& c : StarCases()) {
    SCOPED_TRACE(c.name);
    VexCldMeshCleaner cleaner(&c.mesh);
    EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, 1), c.expected);
    EXPECT_EQ(Access::IsAGeometricalNonManifoldVertex(cleaner, 1), c.expected);
    // The rim points of these stars are all manifold.
    for (int v = 2; v <= c.mesh.GetVertexCount(); ++v) {
      EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, v), 0) << "vertex " << v;
      EXPECT_EQ(Access::IsAGeometricalNonManifoldVertex(cleaner, v), 0) << "vertex " << v;
    }
  }
}

TEST(NonManifoldVertices, TestsOnlyCountTheStarTheyAreGiven) {
  HandMesh bowTie(RimPoints(4), {{1, 2, 3}, {1, 4, 5}});
  VexCldMeshCleaner cleaner(&bowTie);
  VexCldMeshCleaner none(nullptr);
  for (const int v : {0, -1, 6}) {
    EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, v), 0);
    EXPECT_EQ(Access::IsAGeometricalNonManifoldVertex(cleaner, v), 0);
  }
  EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(none, 1), 0);
  EXPECT_EQ(Access::IsAGeometricalNonManifoldVertex(none, 1), 0);
  // Neither test asks whether the triangles are valid or active: the star is the mesh's word.
  bowTie.Tri(2).active = false;
  EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, 1), 1);
  bowTie.vertexTrianglesOverride[1] = {1};
  EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, 1), 0);
  EXPECT_EQ(Access::IsAGeometricalNonManifoldVertex(cleaner, 1), 0);
  bowTie.vertexTrianglesOverride[1] = {};
  EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, 1), 0);
  EXPECT_EQ(Access::IsAGeometricalNonManifoldVertex(cleaner, 1), 0);
}

TEST(NonManifoldVertices, BrokenLinksMakeTheFanWalkAnswerNo) {
  // Intact, the open fan 1-3 plus the loose triangle 4 is non-manifold at point 1.
  struct Case {
    const char* name;
    void (*breakIt)(HandMesh&);
    unsigned char expected;
  };
  const Case cases[] = {
      {"intact", [](HandMesh&) {}, 1},
      {"link not listed back", [](HandMesh& m) { m.Tri(2).n = {0, 0, 0}; }, 0},
      {"own neighbour", [](HandMesh& m) { m.Tri(1).n[0] = 1; }, 0},
      // Triangle 2 leads back to 1 across its edge 4-1 instead of on to 3.
      {"backward walk back at the start", [](HandMesh& m) { m.Tri(2).n[2] = 1; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<int, 3>> corners = Fan(4, false);
    corners.push_back({1, 6, 7});
    HandMesh mesh(RimPoints(4, 2), corners);
    ASSERT_EQ(mesh.Tri(2).n, (std::array<int, 3>{1, 0, 3}));
    c.breakIt(mesh);
    VexCldMeshCleaner cleaner(&mesh);
    EXPECT_EQ(Access::IsATopologicalNonManifoldVertex(cleaner, 1), c.expected);
  }
}

// The rim points and the given number of triangles with random corners in 1..maxVertex and
// random links in -2..triangles + 2.
HandMesh BrokenMesh(int triangles, int maxVertex, std::mt19937& random) {
  HandMesh mesh(RimPoints(5), {});
  std::uniform_int_distribution<int> vertex(1, maxVertex);
  std::uniform_int_distribution<int> link(-2, triangles + 2);
  for (int t = 0; t < triangles; ++t) {
    HandTriangle tri;
    tri.v = {vertex(random), vertex(random), vertex(random)};
    tri.n = {link(random), link(random), link(random)};
    mesh.triangles.push_back(tri);
  }
  return mesh;
}

// Stars and links drawn at random: neighbour ids in -2..T+2, stars naming triangles that do
// not hold the vertex, or naming one twice, and vertex ids above the count. Both tests must
// end with an answer; the sanitizer run checks every read.
TEST(NonManifoldVertices, RandomBrokenMeshesAlwaysGetAnAnswer) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const int triangles = 1 + static_cast<int>(random() % 8);
    HandMesh mesh = BrokenMesh(triangles, 8, random);  // vertices 7 and 8 lie above the count
    if (round % 3 == 0) {
      std::vector<int> star;
      std::uniform_int_distribution<int> listed(0, triangles + 2);  // also ids of no triangle
      for (int i = 0; i < 1 + static_cast<int>(random() % 4); ++i) star.push_back(listed(random));
      mesh.vertexTrianglesOverride[1] = star;
    }
    VexCldMeshCleaner cleaner(&mesh);
    for (int v = 0; v <= 8; ++v) {
      EXPECT_LE(Access::IsATopologicalNonManifoldVertex(cleaner, v), 1);
      EXPECT_LE(Access::IsAGeometricalNonManifoldVertex(cleaner, v), 1);
    }
  }
}

// The query over all vertices holds the star's triangles while it walks; the test of one
// vertex asks the mesh at every step. On broken meshes, with stars that name triangles
// without the vertex, twice, ids of no triangle, and stars too long to be held, the query
// lists exactly the vertices that the test of one vertex answers yes for.
TEST(NonManifoldVertices, QueryAgreesWithTheTestOfEachVertexOnBrokenMeshes) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    const int triangles = 1 + static_cast<int>(random() % 24);
    HandMesh mesh = BrokenMesh(triangles, 6, random);
    std::uniform_int_distribution<int> link(-2, triangles + 2);
    if (round % 2 == 0) mesh.Relink();  // mostly consistent fans, a few links broken below
    if (round % 4 == 0) mesh.triangles[0].n[1] = link(random);
    std::uniform_int_distribution<int> listed(0, triangles + 2);
    for (int v = 1; v <= 6; ++v) {
      if (random() % 3 != 0) continue;
      std::vector<int> star;
      const int length = 1 + static_cast<int>(random() % 22);  // above 16 now and then
      for (int i = 0; i < length; ++i) star.push_back(listed(random));
      mesh.vertexTrianglesOverride[v] = star;
    }
    if (round % 5 == 0) mesh.inactiveVertices = {2, 5};
    VexCldMeshCleaner cleaner(&mesh);
    for (unsigned char activeOnly : {0, 1}) {
      std::vector<int> expected;
      for (int v = 1; v <= mesh.GetVertexCount(); ++v) {
        if (activeOnly != 0 && mesh.IsActiveVertex(v) == 0) continue;
        if (Access::IsATopologicalNonManifoldVertex(cleaner, v) != 0) expected.push_back(v);
      }
      int* vertices = nullptr;
      const int count = cleaner.GetNonManifoldVertices(vertices, activeOnly);
      EXPECT_EQ(std::vector<int>(vertices, vertices + count), expected)
          << "round " << round << " activeOnly " << int(activeOnly);
      delete[] vertices;
    }
  }
}

// The plain reading: the star of v splits into groups of triangles joined through an edge
// v-w that both hold; more than one group is non-manifold.
bool SplitsIntoFans(const std::vector<std::array<int, 3>>& corners, const std::vector<bool>& live,
                    int v) {
  std::vector<int> star;
  for (size_t t = 0; t < corners.size(); ++t) {
    if (live[t] && std::count(corners[t].begin(), corners[t].end(), v) > 0) star.push_back(static_cast<int>(t));
  }
  if (star.empty()) return false;
  std::vector<int> group(star.size());
  std::iota(group.begin(), group.end(), 0);
  auto root = [&group](int i) {
    while (group[static_cast<size_t>(i)] != i) i = group[static_cast<size_t>(i)];
    return i;
  };
  for (size_t i = 0; i < star.size(); ++i) {
    for (size_t j = i + 1; j < star.size(); ++j) {
      for (const int w : corners[static_cast<size_t>(star[i])]) {
        const auto& other = corners[static_cast<size_t>(star[j])];
        if (w != v && std::count(other.begin(), other.end(), w) > 0) {
          group[static_cast<size_t>(root(static_cast<int>(i)))] = root(static_cast<int>(j));
        }
      }
    }
  }
  std::set<int> roots;
  for (size_t i = 0; i < star.size(); ++i) roots.insert(root(static_cast<int>(i)));
  return roots.size() > 1;
}

// Tori with triangles removed at random (bow-ties and open fans appear) and triangles
// turned at random: both tests, and the query over the indexed mesh, against the plain reading.
TEST(NonManifoldVertices, AgreesWithThePlainReadingOnCutTori) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(200);
    std::vector<std::array<int, 3>> corners;
    std::vector<bool> live;
    for (int t = 0; t < torus.TriangleCount(); ++t) {
      std::array<int, 3> c = {torus.corners[3 * t] + 1, torus.corners[3 * t + 1] + 1, torus.corners[3 * t + 2] + 1};
      if (random() % 5 == 0) std::swap(c[0], c[2]);
      corners.push_back(c);
      live.push_back(random() % 10 >= 3);
    }
    std::vector<std::array<double, 3>> points;
    for (int v = 0; v < torus.VertexCount(); ++v) {
      points.push_back({torus.coordinates[3 * v], torus.coordinates[3 * v + 1], torus.coordinates[3 * v + 2]});
    }
    HandMesh hand(points, corners);
    std::vector<int> flat;
    for (size_t t = 0; t < corners.size(); ++t) {
      hand.triangles[t].valid = live[t];
      for (const int c : corners[t]) flat.push_back(c - 1);
    }
    hand.Relink();
    VexCldIndexedMesh indexed(torus.coordinates, flat);
    for (size_t t = 0; t < live.size(); ++t) {
      if (!live[t]) indexed.RemoveTriangle(static_cast<int>(t) + 1);
    }
    VexCldMeshCleaner overHand(&hand);
    std::vector<int> expected;
    for (int v = 1; v <= torus.VertexCount(); ++v) {
      const unsigned char split = SplitsIntoFans(corners, live, v) ? 1 : 0;
      if (split != 0) expected.push_back(v);
      ASSERT_EQ(Access::IsATopologicalNonManifoldVertex(overHand, v), split) << "vertex " << v;
      ASSERT_EQ(Access::IsAGeometricalNonManifoldVertex(overHand, v), split) << "vertex " << v;
    }
    ASSERT_FALSE(expected.empty());
    VexCldMeshCleaner overIndexed(&indexed);
    int* array = nullptr;
    const int n = overIndexed.GetNonManifoldVertices(array, 0);
    EXPECT_EQ(std::vector<int>(array, array + n), expected);
    delete[] array;
  }
}

std::vector<int> Listed(VexCldMeshCleaner::T_Mesh* mesh, unsigned char activeOnly) {
  VexCldMeshCleaner cleaner(mesh);
  int* array = new int[2];  // stale: released by the query
  const int n = cleaner.GetNonManifoldVertices(array, activeOnly);
  std::vector<int> out = array == nullptr ? std::vector<int>{} : std::vector<int>(array, array + n);
  EXPECT_TRUE(n > 0 || array == nullptr);
  delete[] array;
  return out;
}

TEST(NonManifoldVertices, QueryListsVerticesInIncreasingOrder) {
  // Bow-ties at point 9 and at point 1, an unused point 10. The stars agree for both tests,
  // so the answer holds whichever the environment picks.
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {5, 0, 0},
                 {6, 0, 0}, {5, 1, 0}, {6, 1, 0}, {9, 9, 9}, {7, 1, 0}, {7, 0, 0}},
                {{9, 6, 7}, {1, 2, 3}, {9, 11, 12}, {1, 4, 5}});
  EXPECT_EQ(Listed(&mesh, 0), (std::vector<int>{1, 9}));
  mesh.inactiveVertices = {9};
  EXPECT_EQ(Listed(&mesh, 1), std::vector<int>{1});
  EXPECT_EQ(Listed(&mesh, 0), (std::vector<int>{1, 9}));
  mesh.inactiveVertices = {1, 9};
  EXPECT_EQ(Listed(&mesh, 1), std::vector<int>{});
  // Nothing to list: no mesh, no vertices, a count below zero, only manifold vertices.
  HandMesh empty;
  struct NegativeCount : HandMesh {
    explicit NegativeCount(HandMesh mesh) : HandMesh(std::move(mesh)) {}
    int GetVertexCount() override { return -3; }
  } negative(mesh);
  HandMesh fan(RimPoints(6), Fan(6, true));
  for (VexCldMeshCleaner::T_Mesh* m :
       std::vector<VexCldMeshCleaner::T_Mesh*>{nullptr, &empty, &negative, &fan}) {
    EXPECT_EQ(Listed(m, 0), std::vector<int>{});
  }
}

TEST(NonManifoldVertices, TriangleNeighboursShareTwoVertexIds) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> corners;
    int t;
    std::set<int> expected;
  };
  const Case cases[] = {
      {"across each edge", {{1, 2, 3}, {2, 1, 4}, {3, 2, 5}, {1, 3, 6}, {1, 5, 6}}, 1, {2, 3, 4}},
      // Three triangles on edge 1-2 and a copy of triangle 1 the other way round.
      {"shared edge and a copy", {{1, 2, 3}, {1, 2, 4}, {2, 1, 5}, {3, 2, 1}, {3, 4, 5}}, 1, {2, 3, 4}},
      // Corners 0 and 1 both hold point 1: every other triangle of point 1 is a neighbour.
      {"repeated corner", {{1, 1, 2}, {1, 3, 4}, {5, 6, 1}, {2, 3, 4}}, 1, {2, 3}},
      {"alone", {{1, 2, 3}, {4, 5, 6}}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandMesh mesh(RimPoints(5), c.corners);
    VexCldMeshCleaner cleaner(&mesh);
    std::set<int> out = {99};  // emptied first
    Access::GetTriangleNeighbours(cleaner, c.t, out);
    EXPECT_EQ(out, c.expected);
  }
  VexCldMeshCleaner none(nullptr);
  std::set<int> out = {99};
  Access::GetTriangleNeighbours(none, 1, out);
  EXPECT_TRUE(out.empty());
}

// Throws from GetVertexTriangles once `budget` calls are spent.
class ThrowingMesh : public HandMesh {
 public:
  explicit ThrowingMesh(HandMesh mesh) : HandMesh(std::move(mesh)) {}
  int budget = 0;
  int GetVertexTriangles(int v, int*& out) override {
    if (budget-- <= 0) throw std::runtime_error("star read failed");
    return HandMesh::GetVertexTriangles(v, out);
  }
};

TEST(NonManifoldVertices, MeshExceptionPassesWithListsReleased) {
  // The leak checker of the sanitizer run sees any star or set left behind.
  for (int budget : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(budget);
    ThrowingMesh mesh(HandMesh(RimPoints(6), Fan(6, false)));
    VexCldMeshCleaner cleaner(&mesh);
    mesh.budget = budget;
    EXPECT_THROW(Access::IsAGeometricalNonManifoldVertex(cleaner, 1), std::runtime_error);
    mesh.budget = budget;
    std::set<int> out;
    if (budget < 3) {
      EXPECT_THROW(Access::GetTriangleNeighbours(cleaner, 2, out), std::runtime_error);
    }
    mesh.budget = 0;
    EXPECT_THROW(Access::IsATopologicalNonManifoldVertex(cleaner, 1), std::runtime_error);
    mesh.budget = budget;
    int* array = new int[1];
    EXPECT_THROW(cleaner.GetNonManifoldVertices(array, 0), std::runtime_error);
    EXPECT_EQ(array, nullptr);
  }
}

}  // namespace
