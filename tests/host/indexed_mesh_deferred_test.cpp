// VexCldIndexedMesh: edges matched later than the edit that changed them, and the build's
// passes on several threads. Every read must answer as a mesh rebuilt from the corners as
// they stand; the arrays must not depend on the thread count.
#include <VexCldIndexedMesh.h>
#include <gtest/gtest.h>

#include <VexCldMeshCleaner>
#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "generated_meshes.h"

namespace {

using Tri = std::array<int, 3>;

// Corners (1-based) of every slot, 0 0 0 for a removed triangle.
std::vector<Tri> CornersOf(VexCldIndexedMesh& mesh) {
  std::vector<Tri> out;
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    int v[3], n[3];
    unsigned char o;
    mesh.GetTriangle(t, v, n, o);
    out.push_back({v[0], v[1], v[2]});
  }
  return out;
}

// The linking rule by brute force over the valid triangles: exactly two uses of an
// undirected edge, by two different triangles.
std::vector<Tri> RebuiltNeighbours(const std::vector<Tri>& corners) {
  struct Use {
    int a, b, t, k;
    bool operator<(const Use& o) const { return std::tie(a, b, t, k) < std::tie(o.a, o.b, o.t, o.k); }
  };
  std::vector<Use> uses;
  for (std::size_t t = 0; t < corners.size(); ++t) {
    if (corners[t][0] == 0) continue;  // removed
    for (int k = 0; k < 3; ++k) {
      int a = corners[t][static_cast<std::size_t>(k)], b = corners[t][static_cast<std::size_t>((k + 1) % 3)];
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      uses.push_back({a, b, static_cast<int>(t) + 1, k});
    }
  }
  std::sort(uses.begin(), uses.end());
  std::vector<Tri> n(corners.size(), Tri{0, 0, 0});
  for (std::size_t i = 0; i < uses.size();) {
    std::size_t j = i + 1;
    while (j < uses.size() && uses[j].a == uses[i].a && uses[j].b == uses[i].b) ++j;
    const Use& u = uses[i];
    if (j - i == 2 && uses[i + 1].t != u.t) {
      n[static_cast<std::size_t>(u.t - 1)][static_cast<std::size_t>(u.k)] = uses[i + 1].t;
      n[static_cast<std::size_t>(uses[i + 1].t - 1)][static_cast<std::size_t>(uses[i + 1].k)] = u.t;
    }
    i = j;
  }
  return n;
}

Tri NeighboursOf(VexCldIndexedMesh& mesh, int t) {
  int v[3], n[3];
  unsigned char o;
  mesh.GetTriangle(t, v, n, o);
  return {n[0], n[1], n[2]};
}

// Every triangle's corners and slots, every vertex's triangles, and the edge queries.
struct Snapshot {
  std::vector<Tri> corners, neighbours;
  std::vector<int> vertexTriangles;  // each vertex's list, then 0
  std::vector<int> freeEdges, nonManifoldEdges;
  unsigned char oriented = 0;
  bool operator==(const Snapshot&) const = default;
};

std::vector<int> Take(unsigned char (VexCldIndexedMesh::*query)(int&, int*&, unsigned char),
                      VexCldIndexedMesh& mesh) {
  int count = 0;
  int* list = nullptr;
  (mesh.*query)(count, list, 0);
  std::vector<int> out(list, list + count);
  delete[] list;
  return out;
}

Snapshot Snap(VexCldIndexedMesh& mesh) {
  Snapshot s;
  s.corners = CornersOf(mesh);
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) s.neighbours.push_back(NeighboursOf(mesh, t));
  for (int v = 1; v <= mesh.GetVertexCount(); ++v) {
    int* list = nullptr;
    const int count = mesh.GetVertexTriangles(v, list);
    s.vertexTriangles.insert(s.vertexTriangles.end(), list, list + count);
    s.vertexTriangles.push_back(0);
    delete[] list;
  }
  s.freeEdges = Take(&VexCldIndexedMesh::GetFreeEdges, mesh);
  s.nonManifoldEdges = Take(&VexCldIndexedMesh::GetNonManifoldEdges, mesh);
  s.oriented = mesh.IsOriented();
  return s;
}

// Every triangle's slots against the brute-force linking of the corners as they stand.
void ExpectExact(VexCldIndexedMesh& mesh, const std::string& where) {
  const std::vector<Tri> corners = CornersOf(mesh);
  const std::vector<Tri> expected = RebuiltNeighbours(corners);
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    ASSERT_EQ(NeighboursOf(mesh, t), expected[static_cast<std::size_t>(t - 1)]) << where << ", triangle " << t;
  }
}

// Edits at random on a torus (six corners at a vertex, so that edits are left pending),
// with reads of single triangles in between (on odd seeds after every few edits, on even
// seeds only every 40 steps, so that notes pile up): each single read, and now and then
// every read at once, against the brute-force linking of the corners as they stand.
TEST(DeferredMatchingTest, RandomEditsAndReadsMatchARebuild) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    std::mt19937 random(seed);
    const auto torus = vexcld::testing::MakeTorus(200);
    VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<Tri> corners = CornersOf(mesh);
    auto pick = [&random](int n) { return 1 + static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 600; ++step) {
      const int T = mesh.GetTriangleCount();
      const int V = mesh.GetVertexCount();
      const int choice = static_cast<int>(random() % 12);
      const int t = pick(T);
      if (choice < 5 && corners[static_cast<std::size_t>(t - 1)][0] != 0) {
        // A corner moved to a vertex of a nearby triangle (shared edges come and go) or
        // anywhere; now and then a fold.
        Tri c = corners[static_cast<std::size_t>(t - 1)];
        const int near = std::clamp(t + static_cast<int>(random() % 7) - 3, 1, T);
        const Tri& other = corners[static_cast<std::size_t>(near - 1)];
        const int from = other[0] != 0 && random() % 4 != 0 ? other[random() % 3] : pick(V);
        c[random() % 3] = from;
        if (random() % 10 == 0) c[2] = c[0];
        mesh.SetTriangle(t, c.data());
        corners[static_cast<std::size_t>(t - 1)] = c;
      } else if (choice == 5) {
        mesh.RemoveTriangle(t);
        corners[static_cast<std::size_t>(t - 1)] = {0, 0, 0};
      } else if (choice == 6) {
        const double p[3] = {0.0, 0.0, double(step)};
        int v = 0;
        mesh.AddVertex(p, v);
      } else if (choice == 7) {
        const Tri& base = corners[static_cast<std::size_t>(t - 1)];
        Tri c = base[0] != 0 ? Tri{base[1], base[0], pick(mesh.GetVertexCount())}
                             : Tri{pick(V), pick(V), pick(V)};
        int added = 0;
        mesh.AddTriangle(c.data(), added);
        corners.push_back(c);
      } else if (choice < 11 && (seed % 2 == 1 || step % 40 == 0)) {
        // One triangle read, as a repair reads between its edits.
        const int r = pick(mesh.GetTriangleCount());
        ASSERT_EQ(NeighboursOf(mesh, r), RebuiltNeighbours(corners)[static_cast<std::size_t>(r - 1)])
            << "step " << step << ", triangle " << r;
      } else if (choice == 11 && (seed % 2 == 1 || step % 40 == 0)) {
        ExpectExact(mesh, "step " + std::to_string(step));
      }
      if (::testing::Test::HasFailure()) return;
    }
    ASSERT_EQ(CornersOf(mesh), corners);
    ExpectExact(mesh, "end");
  }
}

// The weld through the cleaner on a soup: a read of each triangle between the edits, the
// edits left pending; the welded mesh must equal the one built from the welded corners.
TEST(DeferredMatchingTest, WeldOfASoupEqualsTheMeshBuiltWelded) {
  const auto torus = vexcld::testing::MakeTorus(3000);
  const auto soup = vexcld::testing::MakeSoup(torus);
  VexCldIndexedMesh mesh(soup.coordinates, soup.corners);
  VexCldMeshCleaner cleaner(&mesh);
  int* pairs = nullptr;
  const int count = cleaner.GetConfusedPoints(pairs, 0);
  ASSERT_GT(count, 0);
  // The corners the records give, applied in record order.
  std::vector<int> welded = soup.corners;
  for (int i = 0; i < count; ++i) {
    for (int& c : welded) {
      if (c == pairs[2 * i] - 1) c = pairs[2 * i + 1] - 1;
    }
  }
  EXPECT_EQ(cleaner.FixConfusedPoints(count, pairs), 1);
  delete[] pairs;
  VexCldIndexedMesh rebuilt(soup.coordinates, welded);
  EXPECT_TRUE(Snap(mesh) == Snap(rebuilt));
  EXPECT_EQ(mesh.IsOriented(), 1);
  int* left = nullptr;
  EXPECT_EQ(cleaner.GetConfusedPoints(left, 0), 0);
  delete[] left;
}

// A large mesh with its ids shuffled (so that every thread's range meets every other's),
// non-manifold and degenerate triangles: the same arrays on 1, 2, 3 and 8 threads, both
// from the build and from a whole new matching after many edits.
TEST(DeferredMatchingTest, ThreadCountChangesNoArray) {
  auto torus = vexcld::testing::MakeTorus(530000);
  std::mt19937 random(7);
  const int V = torus.VertexCount();
  std::vector<int> order(static_cast<std::size_t>(V));
  for (int v = 0; v < V; ++v) order[static_cast<std::size_t>(v)] = v;
  std::shuffle(order.begin(), order.end(), random);
  for (int& c : torus.corners) c = order[static_cast<std::size_t>(c)];
  for (std::size_t i = 0; i < 3000; ++i) {  // a fin on an edge, a fold, a repeated triangle
    const std::size_t t = 3 * (random() % static_cast<unsigned>(torus.TriangleCount()));
    torus.corners.insert(torus.corners.end(), {torus.corners[t + 1], torus.corners[t], static_cast<int>(random() % static_cast<unsigned>(V))});
    torus.corners.insert(torus.corners.end(), {torus.corners[t], torus.corners[t + 2], torus.corners[t]});
  }
  std::vector<Snapshot> built, edited;
  for (const int threads : {1, 2, 3, 8}) {
    VexCldIndexedMesh mesh(torus.coordinates, torus.corners, threads);
    EXPECT_EQ(mesh.GetThreadCount(), threads);
    built.push_back(Snap(mesh));
    std::mt19937 edits(11);
    const int T = mesh.GetTriangleCount();
    for (int i = 0; i < T / 16; ++i) {  // notes enough for a whole new matching
      const int t = 1 + static_cast<int>(edits() % static_cast<unsigned>(T));
      int v[3], n[3];
      unsigned char o;
      mesh.GetTriangle(t, v, n, o);
      v[edits() % 3] = 1 + static_cast<int>(edits() % static_cast<unsigned>(V));
      mesh.SetTriangle(t, v);
    }
    edited.push_back(Snap(mesh));
  }
  for (std::size_t i = 1; i < built.size(); ++i) {
    EXPECT_TRUE(built[i] == built[0]) << "build, thread setting " << i;
    EXPECT_TRUE(edited[i] == edited[0]) << "after edits, thread setting " << i;
  }
  // And both against the brute-force rule.
  EXPECT_EQ(built[0].neighbours, RebuiltNeighbours(built[0].corners));
  EXPECT_EQ(edited[0].neighbours, RebuiltNeighbours(edited[0].corners));
}

// A bad corner is named as one pass would find it, whatever the threads.
TEST(DeferredMatchingTest, FirstBadCornerIsNamedOnAnyThreadCount) {
  auto torus = vexcld::testing::MakeTorus(300000);
  torus.corners[3 * 250000 + 1] = -5;
  torus.corners[3 * 200000 + 2] = torus.VertexCount();
  for (const int threads : {1, 4}) {
    try {
      VexCldIndexedMesh mesh(torus.coordinates, torus.corners, threads);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("triangle 200001 (index 200000) has corner 2"), std::string::npos)
          << e.what();
    }
  }
}

// The message of a refused edit is made only on refusal; it names the edit, the triangle and
// the corner, and the mesh is unchanged.
TEST(DeferredMatchingTest, RefusedEditNamesItsCorner) {
  const auto torus = vexcld::testing::MakeTorus(100);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  const std::vector<Tri> before = CornersOf(mesh);
  const int V = mesh.GetVertexCount();
  const std::string range = ", outside 1.." + std::to_string(V);
  const int bad[3] = {1, V + 1, 2};
  auto message = [](auto edit) {
    try {
      edit();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_NE(message([&] { mesh.SetTriangle(7, bad); })
                .find("SetTriangle: triangle 7 corner 1 = vertex " + std::to_string(V + 1) + range),
            std::string::npos);
  int added = 0;
  EXPECT_NE(message([&] { mesh.AddTriangle(bad, added); })
                .find("AddTriangle: new triangle " + std::to_string(mesh.GetTriangleCount() + 1) +
                      " corner 1 = vertex " + std::to_string(V + 1) + range),
            std::string::npos);
  EXPECT_EQ(CornersOf(mesh), before);
}

TEST(DeferredMatchingTest, ThreadSetting) {
  const auto torus = vexcld::testing::MakeTorus(100);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  const int fallback = VexCldIndexedMesh::GetDefaultThreadCount();
  EXPECT_GE(fallback, 1);
  EXPECT_LE(fallback, 8);
  EXPECT_EQ(mesh.GetThreadCount(), fallback);
  mesh.SetThreadCount(3);
  EXPECT_EQ(mesh.GetThreadCount(), 3);
  mesh.SetThreadCount(0);
  EXPECT_EQ(mesh.GetThreadCount(), fallback);
}

}  // namespace
