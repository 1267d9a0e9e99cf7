#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "generated_meshes.h"
#include "hand_mesh.h"
#include "VexCldIndexedMesh.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<int> ConfusedPoints(VexCldMeshCleaner::T_Mesh& mesh, unsigned char activeOnly = 0) {
  VexCldMeshCleaner cleaner(&mesh);
  int* pairs = nullptr;
  const int count = cleaner.GetConfusedPoints(pairs, activeOnly);
  if (count == 0) {
    EXPECT_EQ(pairs, nullptr);
  }
  std::vector<int> records(pairs, pairs + 2 * count);
  delete[] pairs;
  return records;
}

// The rules read plainly: ordered maps of points and of duplicates, one visited mark per
// vertex, corner ids outside 1..vertex count passed over, and a point with a coordinate that
// is not a number (which equals nothing, and which an ordered map cannot hold) left out.
std::vector<int> ReferenceConfusedPoints(VexCldMeshCleaner::T_Mesh& mesh, unsigned char activeOnly) {
  const int vertexCount = mesh.GetVertexCount();
  std::vector<bool> visited(static_cast<size_t>(vertexCount > 0 ? vertexCount : 0) + 1, false);
  std::map<std::tuple<double, double, double>, int> points;
  std::map<int, int> duplicates;
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    int v[3], n[3];
    unsigned char o = 0;
    mesh.GetTriangle(t, v, n, o);
    for (const int vertex : v) {
      if (vertex < 1 || vertex > vertexCount) continue;
      if (activeOnly != 0 && !mesh.IsActiveVertex(vertex)) continue;
      if (visited[static_cast<size_t>(vertex)]) continue;
      visited[static_cast<size_t>(vertex)] = true;
      double xyz[3];
      mesh.GetVertexCoordinates(vertex, xyz);
      if (std::isnan(xyz[0]) || std::isnan(xyz[1]) || std::isnan(xyz[2])) continue;
      const auto point = std::make_tuple(xyz[0], xyz[1], xyz[2]);
      const auto found = points.find(point);
      if (found != points.end()) {
        duplicates.emplace(vertex, found->second);
      } else {
        points.emplace(point, vertex);
      }
    }
  }
  std::vector<int> records;
  for (const auto& [duplicate, kept] : duplicates) records.insert(records.end(), {duplicate, kept});
  return records;
}

TEST(ConfusedPoints, PairsEachDuplicateWithTheVertexMetFirst) {
  // Vertex 4 at the point of vertex 2, vertex 6 at the point of vertex 1.
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 2, 0}, {0, 0, 0}},
                {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(ConfusedPoints(mesh), (std::vector<int>{4, 2, 6, 1}));
}

TEST(ConfusedPoints, AllDuplicatesOfOnePointNameTheSameKeptVertex) {
  // Vertices 7, 8, 9 at one point, met in this order in triangles 1, 2, 3.
  std::vector<std::array<double, 3>> points;
  for (int i = 1; i <= 9; ++i) points.push_back({double(i), 0.5 * i, 0});
  points[6] = points[7] = points[8] = {5, 5, 5};
  HandMesh mesh(points, {{1, 2, 7}, {3, 8, 4}, {9, 5, 6}});
  EXPECT_EQ(ConfusedPoints(mesh), (std::vector<int>{8, 7, 9, 7}));
}

// The kept vertex is the one met first in triangle and corner order, not the lower id:
// vertex 9 in triangle 1, vertex 3 only in triangle 2.
TEST(ConfusedPoints, KeptVertexFollowsTheVisitOrderNotTheIds) {
  std::vector<std::array<double, 3>> points;
  for (int i = 1; i <= 9; ++i) points.push_back({double(i), 0, 0});
  points[2] = points[8] = {-1, -1, -1};
  HandMesh mesh(points, {{1, 9, 2}, {4, 3, 5}});
  EXPECT_EQ(ConfusedPoints(mesh), (std::vector<int>{3, 9}));
}

TEST(ConfusedPoints, ExactComparisonWithSignedZerosEqual) {
  HandMesh nextBit({{1, 2, 3}, {std::nextafter(1.0, 2.0), 2, 3}, {0, 0, 0}}, {{1, 2, 3}});
  EXPECT_EQ(ConfusedPoints(nextBit), std::vector<int>{});

  HandMesh zeros({{0, 0, 0}, {-0.0, 0, 0}, {0, -0.0, -0.0}, {1, 1, 1}}, {{1, 2, 4}, {4, 3, 1}});
  EXPECT_EQ(ConfusedPoints(zeros), (std::vector<int>{2, 1, 3, 1}));
}

// A coordinate that is not a number equals nothing, itself included.
TEST(ConfusedPoints, PointsWithNaNNeverPair) {
  HandMesh mesh({{kNaN, 0, 0}, {kNaN, 0, 0}, {0, 0, 0}, {0, kNaN, 1}, {0, 0, 0}},
                {{1, 2, 3}, {4, 5, 1}});
  EXPECT_EQ(ConfusedPoints(mesh), (std::vector<int>{5, 3}));
}

TEST(ConfusedPoints, OnlyVerticesThatATriangleUses) {
  // Vertex 4 is used by no triangle; triangle 2 is invalid but still counts; corner ids of
  // 0, below 0 and above the vertex count are passed over.
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
                {{1, 2, 3}, {5, 0, -3}, {7, 0, 9}});
  mesh.Tri(2).valid = false;
  EXPECT_EQ(ConfusedPoints(mesh), (std::vector<int>{5, 3}));
  mesh.vertexCountOverride = 4;  // vertex 5 now lies above the count
  EXPECT_EQ(ConfusedPoints(mesh), std::vector<int>{});
}

TEST(ConfusedPoints, InactiveVerticesOnlyUnderActiveOnly) {
  HandMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{1, 2, 3}, {3, 4, 1}});
  mesh.inactiveVertices = {4};
  EXPECT_EQ(ConfusedPoints(mesh, 1), std::vector<int>{});
  EXPECT_EQ(ConfusedPoints(mesh, 0), (std::vector<int>{4, 2}));
  // An inactive vertex met first does not become the kept vertex.
  mesh.inactiveVertices = {2};
  mesh.Tri(2).v = {3, 4, 1};
  EXPECT_EQ(ConfusedPoints(mesh, 1), std::vector<int>{});
}

TEST(ConfusedPoints, NoMeshNoTrianglesNoRecords) {
  VexCldMeshCleaner none(nullptr);
  int* pairs = new int[2];
  EXPECT_EQ(none.GetConfusedPoints(pairs, 0), 0);
  EXPECT_EQ(pairs, nullptr);

  HandMesh empty({{0, 0, 0}, {0, 0, 0}}, {});
  VexCldMeshCleaner cleaner(&empty);
  pairs = new int[2];
  EXPECT_EQ(cleaner.GetConfusedPoints(pairs, 0), 0);
  EXPECT_EQ(pairs, nullptr);
}

// A mesh whose triangle count grows each time it is asked: the query asks once and takes
// the corners of that many triangles, however the arrays it sized by that count are used.
TEST(ConfusedPoints, AsksTheTriangleCountOnce) {
  struct GrowingMesh : HandMesh {
    using HandMesh::HandMesh;
    int asked = 0;
    int GetTriangleCount() override { return ++asked == 1 ? 1 : HandMesh::GetTriangleCount(); }
  };
  GrowingMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                   {{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(ConfusedPoints(mesh), std::vector<int>{});
  EXPECT_EQ(mesh.asked, 1);
}

// Random meshes over a small lattice with both signs of zero, so that coincident points are
// common, with inactive vertices, removed triangles and corner ids out of range.
HandMesh RandomMesh(std::mt19937& random, int vertices, int triangles) {
  const double lattice[] = {-1.0, -0.0, 0.0, 0.5, 1.0};
  std::uniform_int_distribution<int> coordinate(0, 4);
  HandMesh mesh;
  mesh.autoLink = false;
  for (int v = 0; v < vertices; ++v) {
    mesh.points.push_back({lattice[coordinate(random)], lattice[coordinate(random)],
                           lattice[coordinate(random)]});
    if (random() % 5 == 0) mesh.inactiveVertices.insert(v + 1);
  }
  std::uniform_int_distribution<int> corner(-2, vertices + 3);
  for (int t = 0; t < triangles; ++t) {
    HandTriangle tri;
    for (int& v : tri.v) v = corner(random);
    tri.valid = random() % 7 != 0;
    mesh.triangles.push_back(tri);
  }
  mesh.vertexCountOverride = vertices - static_cast<int>(random() % 3);
  return mesh;
}

TEST(ConfusedPoints, SameRecordsAsOrderedMapsOnRandomMeshes) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const int vertices = 3 + static_cast<int>(random() % 200);
    HandMesh mesh = RandomMesh(random, vertices, 1 + static_cast<int>(random() % 150));
    for (const unsigned char activeOnly : {0, 1}) {
      ASSERT_EQ(ConfusedPoints(mesh, activeOnly), ReferenceConfusedPoints(mesh, activeOnly))
          << "round " << round << " activeOnly " << int(activeOnly);
    }
  }
}

// Enough distinct points to make the point table grow several times.
TEST(ConfusedPoints, SameRecordsAsOrderedMapsOnALargeMesh) {
  std::mt19937 random(11);
  HandMesh mesh;
  mesh.autoLink = false;
  std::uniform_int_distribution<int> coordinate(-20, 20);
  std::uniform_int_distribution<int> wide(-1000, 1000);
  const int vertices = 60000;
  for (int v = 0; v < vertices; ++v) {
    mesh.points.push_back({wide(random) * 0.25, coordinate(random) * 0.5,
                           coordinate(random) == 0 ? -0.0 : 1.0});
  }
  std::uniform_int_distribution<int> corner(1, vertices);
  for (int t = 0; t < 30000; ++t) {
    HandTriangle tri;
    for (int& v : tri.v) v = corner(random);
    mesh.triangles.push_back(tri);
  }
  EXPECT_EQ(ConfusedPoints(mesh, 0), ReferenceConfusedPoints(mesh, 0));
}

// A torus written as a soup, in the indexed mesh, with some vertices inactive and some
// triangles removed: the soup's records are the kept vertex of each shared point.
TEST(ConfusedPoints, SameRecordsAsOrderedMapsOnAnIndexedSoup) {
  const auto soup = vexcld::testing::MakeSoup(vexcld::testing::MakeTorus(3000));
  VexCldIndexedMesh mesh(soup.coordinates, soup.corners);
  std::mt19937 random(3);
  for (int v = 1; v <= mesh.GetVertexCount(); ++v) {
    if (random() % 4 == 0) mesh.SetVertexActive(v, false);
  }
  for (int t = 1; t <= mesh.GetTriangleCount(); t += 17) mesh.RemoveTriangle(t);
  for (const unsigned char activeOnly : {0, 1}) {
    const std::vector<int> records = ConfusedPoints(mesh, activeOnly);
    EXPECT_FALSE(records.empty());
    EXPECT_EQ(records, ReferenceConfusedPoints(mesh, activeOnly)) << int(activeOnly);
  }
}

// Soups in the indexed mesh, drawn from a pool of points so that repeats are common: with
// both signs of zero, coordinates that are not numbers, repeats of a point far apart in the
// taking order (beyond any short window of recent points), vertex ids out of taking order
// (the records must be sorted), and enough distinct points to split the grouping into many
// parts.
TEST(ConfusedPoints, SameRecordsAsOrderedMapsOnRandomSoups) {
  struct Case {
    const char* name;
    int triangles;
    int pool;          // distinct points drawn from
    int nanEvery;      // one pool point in nanEvery has a NaN coordinate (0: none)
    bool shuffledIds;  // vertex ids in random order rather than the soup's corner order
  };
  const Case cases[] = {
      {"ties and signed zeros", 4000, 50, 0, false},
      {"repeats far apart", 60000, 40000, 0, false},
      {"NaN coordinates", 20000, 3000, 7, false},
      {"ids out of taking order", 30000, 20000, 11, true},
  };
  std::mt19937 random(19);
  for (const Case& c : cases) {
    std::vector<std::array<double, 3>> pool;
    std::uniform_int_distribution<int> lattice(-40, 40);
    for (int p = 0; p < c.pool; ++p) {
      std::array<double, 3> point{};
      for (double& x : point) {
        const int step = lattice(random);
        x = step == 0 ? (random() % 2 == 0 ? 0.0 : -0.0) : step * 0.125;
      }
      if (c.nanEvery != 0 && p % c.nanEvery == 0) point[random() % 3] = kNaN;
      pool.push_back(point);
    }
    const int vertices = 3 * c.triangles;
    std::vector<int> id(static_cast<size_t>(vertices));
    for (int v = 0; v < vertices; ++v) id[static_cast<size_t>(v)] = v;
    if (c.shuffledIds) std::shuffle(id.begin(), id.end(), random);
    vexcld::testing::GeneratedMesh soup;
    soup.coordinates.resize(3 * static_cast<size_t>(vertices));
    std::uniform_int_distribution<int> pick(0, c.pool - 1);
    for (int corner = 0; corner < vertices; ++corner) {
      const auto& point = pool[static_cast<size_t>(pick(random))];
      const size_t v = static_cast<size_t>(id[static_cast<size_t>(corner)]);
      std::copy(point.begin(), point.end(), soup.coordinates.begin() + static_cast<long>(3 * v));
      soup.corners.push_back(static_cast<int>(v));
    }
    VexCldIndexedMesh mesh(soup.coordinates, soup.corners);
    const std::vector<int> records = ConfusedPoints(mesh, 0);
    EXPECT_FALSE(records.empty()) << c.name;
    EXPECT_EQ(records, ReferenceConfusedPoints(mesh, 0)) << c.name;
  }
}

}  // namespace
