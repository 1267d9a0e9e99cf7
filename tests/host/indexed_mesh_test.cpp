// VexCldIndexedMesh: construction, neighbours and vertex lists after every kind of edit,
// the forwarded queries, orientation, compaction, bad input and out-of-range ids.
//
// Every test keeps a Model (a plain copy of corners and flags, edited alongside the mesh)
// and calls ExpectMatches(), the invariant checker: it recomputes by brute force what the
// mesh must answer and compares.
#include <VexCldIndexedMesh.h>
#include <gtest/gtest.h>

#include <VexCldMeshCleaner>
#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <random>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "generated_meshes.h"

namespace {

using Tri = std::array<int, 3>;
using Edge = std::pair<int, int>;

// ---- The brute-force model --------------------------------------------------------------

struct Model {
  std::vector<double> xyz;
  std::vector<Tri> corners;  // 1-based ids; meaningful while valid
  std::vector<bool> valid, active, vertexActive;
  std::vector<unsigned char> orientation;

  Model(const std::vector<double>& coordinates, const std::vector<int>& c0) : xyz(coordinates) {
    for (size_t i = 0; i + 2 < c0.size(); i += 3)
      corners.push_back({c0[i] + 1, c0[i + 1] + 1, c0[i + 2] + 1});
    valid.assign(corners.size(), true);
    active.assign(corners.size(), true);
    orientation.assign(corners.size(), 0);
    vertexActive.assign(xyz.size() / 3, true);
  }
  int V() const { return static_cast<int>(xyz.size() / 3); }
  int T() const { return static_cast<int>(corners.size()); }
  bool Taken(int t, bool activeOnly) const {
    return valid[t - 1] && (!activeOnly || active[t - 1]);
  }

  // Edge -> uses (t, k) over the taken triangles; degenerate edges (a, a) left out.
  std::map<Edge, std::vector<std::pair<int, int>>> Uses(bool activeOnly) const {
    std::map<Edge, std::vector<std::pair<int, int>>> uses;
    for (int t = 1; t <= T(); ++t) {
      if (!Taken(t, activeOnly)) continue;
      for (int k = 0; k < 3; ++k) {
        int a = corners[t - 1][k], b = corners[t - 1][(k + 1) % 3];
        if (a == b) continue;
        if (a > b) std::swap(a, b);
        uses[{a, b}].push_back({t, k});
      }
    }
    return uses;
  }

  // The linking rule: exactly two uses, by two different triangles.
  std::vector<Tri> Neighbours() const {
    std::vector<Tri> n(corners.size(), Tri{0, 0, 0});
    for (const auto& [edge, list] : Uses(false)) {
      if (list.size() != 2 || list[0].first == list[1].first) continue;
      n[list[0].first - 1][list[0].second] = list[1].first;
      n[list[1].first - 1][list[1].second] = list[0].first;
    }
    return n;
  }

  std::vector<int> EdgeList(bool freeEdges, bool activeOnly) const {
    std::vector<int> out;
    for (const auto& [edge, list] : Uses(activeOnly)) {
      if (activeOnly && (!vertexActive[edge.first - 1] || !vertexActive[edge.second - 1])) continue;
      std::set<int> users;
      for (const auto& u : list) users.insert(u.first);
      const bool isFree = users.size() == 1 && list.size() <= 2;
      const bool isNonManifold = list.size() >= 3;
      if (freeEdges ? isFree : isNonManifold) {
        out.push_back(edge.first);
        out.push_back(edge.second);
      }
    }
    return out;
  }

  std::vector<int> FreeVertices(bool activeOnly) const {
    std::set<int> s;
    for (int v : EdgeList(true, activeOnly)) s.insert(v);
    return {s.begin(), s.end()};
  }

  std::vector<int> NonReferenced(bool activeOnly) const {
    std::vector<bool> used(static_cast<size_t>(V()), false);
    for (int t = 1; t <= T(); ++t) {
      if (!Taken(t, activeOnly)) continue;
      for (int v : corners[t - 1]) used[v - 1] = true;
    }
    std::vector<int> out;
    for (int v = 1; v <= V(); ++v) {
      if (activeOnly && !vertexActive[v - 1]) continue;
      if (!used[v - 1]) out.push_back(v);
    }
    return out;
  }

  std::vector<int> VertexTriangles(int v) const {
    std::vector<int> out;
    for (int t = 1; t <= T(); ++t) {
      if (valid[t - 1] && std::count(corners[t - 1].begin(), corners[t - 1].end(), v) > 0)
        out.push_back(t);
    }
    return out;
  }

  // The rule of the cleaner's GetNonOrientableTriangles, pairs from the lower id.
  bool Oriented() const {
    const auto n = Neighbours();
    for (int t = 1; t <= T(); ++t) {
      if (!valid[t - 1]) continue;
      for (int k = 0; k < 3; ++k) {
        const int u = n[t - 1][k];
        if (u <= t) continue;
        int j = 0;
        while (j < 3 && n[u - 1][j] != t) ++j;
        const bool same = corners[t - 1][k] == corners[u - 1][j];
        const bool equal = orientation[t - 1] == orientation[u - 1];
        if (same == equal) return false;
      }
    }
    return true;
  }
};

std::vector<int> Take(int count, int* list) {
  std::vector<int> out(list, list + count);
  delete[] list;
  return out;
}

using Query = unsigned char (VexCldIndexedMesh::*)(int&, int*&, unsigned char);
std::vector<int> Ask(VexCldIndexedMesh& mesh, Query query, unsigned char activeOnly) {
  int count = -1;
  int* list = nullptr;
  EXPECT_EQ((mesh.*query)(count, list, activeOnly), 1);
  EXPECT_GE(count, 0);
  EXPECT_EQ(list == nullptr, count == 0);
  return Take(count, list);
}

// The invariant checker: everything the mesh answers against the brute-force model.
void ExpectMatches(VexCldIndexedMesh& mesh, const Model& m) {
  ASSERT_EQ(mesh.GetVertexCount(), m.V());
  ASSERT_EQ(mesh.GetTriangleCount(), m.T());
  int live = 0;
  const auto expected = m.Neighbours();
  const auto uses = m.Uses(false);
  for (int t = 1; t <= m.T(); ++t) {
    int v[3], n[3];
    unsigned char o = 77;
    mesh.GetTriangle(t, v, n, o);
    ASSERT_EQ(mesh.IsValidTriangle(t) != 0, m.valid[t - 1]) << "triangle " << t;
    ASSERT_EQ(mesh.IsActiveTriangle(t) != 0, m.valid[t - 1] && m.active[t - 1]) << "triangle " << t;
    if (!m.valid[t - 1]) {
      EXPECT_EQ((Tri{v[0], v[1], v[2]}), (Tri{0, 0, 0})) << "removed triangle " << t;
      EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{0, 0, 0})) << "removed triangle " << t;
      EXPECT_EQ(o, 0) << "removed triangle " << t;
      continue;
    }
    ++live;
    EXPECT_EQ((Tri{v[0], v[1], v[2]}), m.corners[t - 1]) << "triangle " << t;
    EXPECT_EQ(o, m.orientation[t - 1]) << "triangle " << t;
    EXPECT_EQ((Tri{n[0], n[1], n[2]}), expected[t - 1]) << "neighbours of triangle " << t;
    for (int k = 0; k < 3; ++k) {
      const int u = n[k];
      if (u == 0) continue;
      EXPECT_NE(u, t) << "triangle " << t << " names itself";
      ASSERT_TRUE(mesh.IsValidTriangle(u)) << "triangle " << t << " links removed " << u;
      // Symmetric, across the same undirected edge, which has exactly these two uses.
      int a = v[k], b = v[(k + 1) % 3];
      if (a > b) std::swap(a, b);
      ASSERT_TRUE(uses.count({a, b}));
      EXPECT_EQ(uses.at({a, b}).size(), 2u);
      int uv[3], un[3];
      unsigned char uo;
      mesh.GetTriangle(u, uv, un, uo);
      bool back = false;
      for (int j = 0; j < 3; ++j) {
        int c = uv[j], d = uv[(j + 1) % 3];
        if (c > d) std::swap(c, d);
        if (c == a && d == b && un[j] == t) back = true;
      }
      EXPECT_TRUE(back) << "link " << t << " -> " << u << " is not returned";
    }
  }
  EXPECT_EQ(mesh.GetLiveTriangleCount(), live);
  for (int v = 1; v <= m.V(); ++v) {
    int* list = nullptr;
    const int count = mesh.GetVertexTriangles(v, list);
    EXPECT_EQ(list == nullptr, count == 0);
    EXPECT_EQ(Take(count, list), m.VertexTriangles(v)) << "triangles of vertex " << v;
    EXPECT_EQ(mesh.IsActiveVertex(v) != 0, m.vertexActive[v - 1]);
  }
  for (unsigned char a = 0; a < 2; ++a) {
    EXPECT_EQ(Ask(mesh, &VexCldIndexedMesh::GetFreeEdges, a), m.EdgeList(true, a))
        << "activeOnly " << int(a);
    EXPECT_EQ(Ask(mesh, &VexCldIndexedMesh::GetNonManifoldEdges, a), m.EdgeList(false, a))
        << int(a);
    EXPECT_EQ(Ask(mesh, &VexCldIndexedMesh::GetFreeVertices, a), m.FreeVertices(a)) << int(a);
    EXPECT_EQ(Ask(mesh, &VexCldIndexedMesh::GetNonReferencedVertices, a), m.NonReferenced(a))
        << int(a);
  }
  EXPECT_EQ(mesh.IsOriented() != 0, m.Oriented());
}

// A mesh and its model, edited together.
struct Pair {
  VexCldIndexedMesh mesh;
  Model model;
  Pair(const std::vector<double>& xyz, const std::vector<int>& corners)
      : mesh(xyz, corners), model(xyz, corners) {}
  void Set(int t, Tri c) {
    mesh.SetTriangle(t, c.data());
    model.corners[t - 1] = c;
  }
  void Remove(int t) {
    mesh.RemoveTriangle(t);
    if (t >= 1 && t <= model.T()) model.valid[t - 1] = false;
  }
  int Add(double x, double y, double z) {
    const double p[3] = {x, y, z};
    int id = 0;
    mesh.AddVertex(p, id);
    model.xyz.insert(model.xyz.end(), {x, y, z});
    model.vertexActive.push_back(true);
    return id;
  }
  int AddTri(Tri c) {
    int id = 0;
    mesh.AddTriangle(c.data(), id);
    model.corners.push_back(c);
    model.valid.push_back(true);
    model.active.push_back(true);
    model.orientation.push_back(0);
    return id;
  }
  void Orient(int t, unsigned char o) {
    mesh.SetOrientation(t, o);
    if (model.valid[t - 1]) model.orientation[t - 1] = o;
  }
  void Check() { ExpectMatches(mesh, model); }
};

std::vector<double> Grid(int n) {  // n points along x, a second row along y = 1
  std::vector<double> xyz;
  for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {double(i / 2), double(i % 2), 0.0});
  return xyz;
}

// ---- Named fixtures (0-based corners) -------------------------------------------------------

// 0---2---4      four triangles in a row; every inner edge shared by two
//  \ / \ / \     .
//   1---3---5
std::vector<int> Strip() { return {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}; }
// Six triangles around vertex 0, closed (the ring is 1..6).
std::vector<int> Fan() { return {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1}; }
// Edge 0-1 used by three triangles.
std::vector<int> ThreeOnEdge() { return {0, 1, 2, 1, 0, 3, 0, 1, 4}; }
// Two triangles that meet at vertex 0 only.
std::vector<int> BowTie() { return {0, 1, 2, 0, 3, 4}; }

TEST(IndexedMeshTest, EmptyMesh) {
  Pair p({}, {});
  p.Check();
  EXPECT_EQ(p.mesh.GetMemoryBytes(), 0u);
  Pair q(Grid(3), {});  // vertices only: all unreferenced
  q.Check();
}

TEST(IndexedMeshTest, StripLinksInnerEdges) {
  Pair p(Grid(6), Strip());
  int v[3], n[3];
  unsigned char o;
  p.mesh.GetTriangle(2, v, n, o);
  EXPECT_EQ((Tri{v[0], v[1], v[2]}), (Tri{3, 2, 4}));
  EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{1, 0, 3}));  // edge 3-2 to 1, 2-4 free, 4-3 to 3
  p.Check();
  EXPECT_TRUE(p.mesh.IsOriented());  // equal bytes, shared edges run opposite ways
  p.Orient(2, 1);
  EXPECT_FALSE(p.mesh.IsOriented());
  p.Check();
}

TEST(IndexedMeshTest, StripEdits) {
  Pair p(Grid(6), Strip());
  p.Remove(2);
  p.Check();
  p.Remove(2);  // already gone
  p.Check();
  p.Set(3, {5, 4, 3});  // reversed: still linked to triangle 4 across 4-5
  p.Check();
  p.Set(1, {3, 2, 4});  // takes the removed triangle's place
  p.Check();
  const int w = p.Add(9, 9, 9);
  EXPECT_EQ(w, 7);
  p.Check();
  p.Set(4, {5, 4, w});
  p.Check();
}

TEST(IndexedMeshTest, FanAroundOneVertex) {
  Pair p(Grid(7), Fan());
  p.Check();
  int* list = nullptr;
  EXPECT_EQ(p.mesh.GetVertexTriangles(1, list), 6);
  EXPECT_EQ(Take(6, list), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  p.Remove(3);  // opens the fan
  p.Check();
  p.Set(6, {1, 2, 7});  // reversed against its neighbours
  p.Check();
  p.Set(1, {2, 1, 3});
  p.Check();
}

TEST(IndexedMeshTest, NonManifoldEdgeDropsToTwo) {
  Pair p(Grid(5), ThreeOnEdge());
  p.Check();
  int v[3], n[3];
  unsigned char o;
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ(n[0], 0);  // three users: no link
  EXPECT_EQ(Ask(p.mesh, &VexCldIndexedMesh::GetNonManifoldEdges, 0), (std::vector<int>{1, 2}));
  p.Remove(2);
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ(n[0], 3);  // two users again: linked
  p.Check();
  p.Set(3, {1, 2, 4});  // still two users (1 and 3)
  p.Check();
  p.Set(3, {1, 3, 4});  // leaves the edge: 1-2 becomes free
  p.Check();
  p.Set(3, {2, 1, 5});  // comes back: linked to 1
  p.Check();
}

TEST(IndexedMeshTest, NonManifoldEdgeBySetTriangle) {
  Pair p(Grid(6), Strip());
  p.Set(4, {3, 2, 6});  // third user of 2-3: 1 and 2 unlink
  p.Check();
  int v[3], n[3];
  unsigned char o;
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ(n[1], 0);
  p.Set(4, {5, 4, 6});  // back to two users
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ(n[1], 2);
  p.Check();
}

TEST(IndexedMeshTest, BowTie) {
  Pair p(Grid(5), BowTie());
  p.Check();
  EXPECT_EQ(Ask(p.mesh, &VexCldIndexedMesh::GetFreeVertices, 0), (std::vector<int>{1, 2, 3, 4, 5}));
  p.Set(2, {2, 1, 4});  // now shares edge 1-2 with triangle 1
  int v[3], n[3];
  unsigned char o;
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ(n[0], 2);
  p.Check();
  p.Remove(1);
  p.Check();
}

TEST(IndexedMeshTest, TwoTrianglesOnThreeEdges) {
  Pair p(Grid(3), {0, 1, 2, 1, 0, 2});  // a closed pillow: linked across all three edges
  int v[3], n[3];
  unsigned char o;
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{2, 2, 2}));
  p.Check();  // IsOriented follows the cleaner's first-slot rule
  EXPECT_EQ(Ask(p.mesh, &VexCldIndexedMesh::GetFreeEdges, 0), std::vector<int>{});
}

// Decision under test: a triangle (a, b, a) uses edge a-b twice and alone; it links to
// nothing, the edge is free, and a third user makes it non-manifold.
TEST(IndexedMeshTest, FoldedTriangle) {
  Pair p(Grid(4), {0, 1, 0});
  int v[3], n[3];
  unsigned char o;
  p.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{0, 0, 0}));
  EXPECT_EQ(Ask(p.mesh, &VexCldIndexedMesh::GetFreeEdges, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(Ask(p.mesh, &VexCldIndexedMesh::GetNonManifoldEdges, 0), std::vector<int>{});
  int* list = nullptr;
  EXPECT_EQ(p.mesh.GetVertexTriangles(1, list), 1);  // listed once
  EXPECT_EQ(Take(1, list), std::vector<int>{1});
  p.Check();

  Pair q(Grid(4), {0, 1, 0, 1, 0, 2});  // folded plus a proper triangle on edge 1-2
  q.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{0, 0, 0}));
  EXPECT_EQ(Ask(q.mesh, &VexCldIndexedMesh::GetNonManifoldEdges, 0), (std::vector<int>{1, 2}));
  q.Check();
  q.Set(1, {1, 2, 4});  // unfolds: a plain pair linked across 1-2
  q.mesh.GetTriangle(1, v, n, o);
  EXPECT_EQ(n[0], 2);
  q.Check();
  q.Set(2, {2, 2, 2});  // fully degenerate: no edges at all
  q.Check();
  q.Set(2, {1, 1, 2});  // edge 1-2 twice in one triangle, plus triangle 1: non-manifold
  q.Check();
}

TEST(IndexedMeshTest, RemovedTrianglesKeepTheirSlots) {
  Pair p(Grid(7), Fan());
  for (int t : {2, 4, 6}) p.Remove(t);
  p.Check();
  EXPECT_EQ(p.mesh.GetTriangleCount(), 6);
  EXPECT_EQ(p.mesh.GetLiveTriangleCount(), 3);
  p.Orient(2, 5);  // ignored: removed
  p.mesh.SetTriangleActive(2, true);
  EXPECT_FALSE(p.mesh.IsActiveTriangle(2));
  p.Check();
  const int tri[3] = {1, 2, 3};
  EXPECT_THROW(p.mesh.SetTriangle(2, tri), std::invalid_argument);  // a removed slot stays removed
  p.Check();
  for (int t = 1; t <= 6; ++t) p.Remove(t);
  p.Check();
  EXPECT_EQ(Ask(p.mesh, &VexCldIndexedMesh::GetNonReferencedVertices, 0),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(IndexedMeshTest, ActiveFlags) {
  Pair p(Grid(6), Strip());
  p.mesh.SetTriangleActive(2, false);
  p.model.active[1] = false;
  p.mesh.SetVertexActive(6, false);
  p.model.vertexActive[5] = false;
  p.Check();
  p.mesh.SetTriangleActive(2, true);
  p.model.active[1] = true;
  p.Check();
}

// ---- Forwarded queries on a small open mesh ----------------------------------------------

// 1---2    two triangles (1,2,3) and (1,3,4) sharing 1-3; vertex 5 stands alone.
// | \ |
// 4---3    5
TEST(IndexedMeshTest, ForwardedQueriesOnAnOpenSquare) {
  const std::vector<double> xyz = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 5, 5, 5};
  Pair p(xyz, {0, 1, 2, 0, 2, 3});
  using M = VexCldIndexedMesh;
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeEdges, 0), (std::vector<int>{1, 2, 1, 4, 2, 3, 3, 4}));
  EXPECT_EQ(Ask(p.mesh, &M::GetNonManifoldEdges, 0), std::vector<int>{});
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeVertices, 0), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Ask(p.mesh, &M::GetNonReferencedVertices, 0), std::vector<int>{5});
  p.Check();

  // Triangle 2 inactive: under activeOnly the square is triangle 1 alone.
  p.mesh.SetTriangleActive(2, false);
  p.model.active[1] = false;
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeEdges, 1), (std::vector<int>{1, 2, 1, 3, 2, 3}));
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeEdges, 0), (std::vector<int>{1, 2, 1, 4, 2, 3, 3, 4}));
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeVertices, 1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Ask(p.mesh, &M::GetNonReferencedVertices, 1), (std::vector<int>{4, 5}));
  // Inactive vertices drop out of the activeOnly answers.
  p.mesh.SetVertexActive(5, false);
  p.model.vertexActive[4] = false;
  p.mesh.SetVertexActive(2, false);
  p.model.vertexActive[1] = false;
  EXPECT_EQ(Ask(p.mesh, &M::GetNonReferencedVertices, 1), (std::vector<int>{4}));
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeEdges, 1), (std::vector<int>{1, 3}));
  EXPECT_EQ(Ask(p.mesh, &M::GetFreeVertices, 1), (std::vector<int>{1, 3}));
  EXPECT_EQ(Ask(p.mesh, &M::GetNonReferencedVertices, 0), std::vector<int>{5});
  p.Check();
}

TEST(IndexedMeshTest, CleanerForwardsTheFourQueries) {
  const std::vector<double> xyz = {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 5, 5, 5, 2, 2, 2};
  // The open square plus a third triangle on edge 1-3 (non-manifold) to vertex 6.
  VexCldIndexedMesh mesh(xyz, {0, 1, 2, 0, 2, 3, 0, 2, 5});
  VexCldMeshCleaner cleaner(&mesh);
  int* list = new int[3];  // a previous result: the cleaner releases it
  EXPECT_EQ(cleaner.GetFreeEdges(list, 0), 12);
  EXPECT_EQ(std::vector<int>(list, list + 12),
            (std::vector<int>{1, 2, 1, 4, 1, 6, 2, 3, 3, 4, 3, 6}));
  EXPECT_EQ(cleaner.GetNonManifoldEdges(list, 0), 2);
  EXPECT_EQ(std::vector<int>(list, list + 2), (std::vector<int>{1, 3}));
  EXPECT_EQ(cleaner.GetFreeVertices(list, 0), 5);
  EXPECT_EQ(std::vector<int>(list, list + 5), (std::vector<int>{1, 2, 3, 4, 6}));
  EXPECT_EQ(cleaner.GetNonReferencedVertices(list, 0), 1);
  EXPECT_EQ(std::vector<int>(list, list + 1), std::vector<int>{5});
  mesh.RemoveTriangle(3);
  EXPECT_EQ(cleaner.GetNonManifoldEdges(list, 0), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(cleaner.GetNonReferencedVertices(list, 0), 2);
  EXPECT_EQ(std::vector<int>(list, list + 2), (std::vector<int>{5, 6}));
  mesh.SetVertexActive(6, false);
  EXPECT_EQ(cleaner.GetNonReferencedVertices(list, 1), 1);
  EXPECT_EQ(std::vector<int>(list, list + 1), std::vector<int>{5});
  delete[] list;
}

// ---- Added triangles ---------------------------------------------------------------------

struct AddCase {
  const char* name;
  int vertices;             // Grid(vertices)
  std::vector<int> start;   // 0-based corners
  std::vector<int> removed; // triangle ids removed before the additions
  std::vector<Tri> added;   // 1-based corner ids, added one by one
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddTriangleTest : public ::testing::TestWithParam<AddCase> {};

// After every addition the links and lists equal those of a rebuild from the same corners,
// and the new id follows on from the count.
TEST_P(AddTriangleTest, MatchesARebuild) {
  const AddCase& c = GetParam();
  Pair p(Grid(c.vertices), c.start);
  for (const int t : c.removed) p.Remove(t);
  for (const Tri& tri : c.added) {
    const int before = p.mesh.GetTriangleCount();
    EXPECT_EQ(p.AddTri(tri), before + 1);
    p.Check();
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, AddTriangleTest,
    ::testing::Values(
        AddCase{"IntoAnEmptyMesh", 3, {}, {}, {{1, 2, 3}, {2, 1, 3}}},
        // The removed triangle's gap filled again: linked on both sides.
        AddCase{"ClosesAFan", 7, Fan(), {3}, {{1, 4, 5}}},
        // A second use of a free edge links; a third use of an inner edge unlinks.
        AddCase{"SecondAndThirdUse", 7, Strip(), {}, {{2, 1, 7}, {2, 3, 7}}},
        // Folded and fully degenerate triangles, then a proper one on the folded edge.
        AddCase{"Degenerate", 4, {0, 1, 2}, {}, {{1, 2, 1}, {4, 4, 4}, {2, 1, 4}}},
        // Every edge of the new triangle already used twice: all three unlink.
        AddCase{"ThirdUseOfEveryEdge", 4, {0, 1, 2, 1, 0, 2}, {}, {{1, 2, 3}}}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return info.param.name; });

TEST(AddTriangleTest, OutOfRangeCornersAreRefused) {
  Pair p(Grid(6), Strip());
  for (Tri c : {Tri{0, 1, 2}, Tri{1, 2, 7}, Tri{-3, 1, 2}, Tri{1, INT_MAX, 2}, Tri{INT_MIN, 1, 2}}) {
    int id = -5;
    try {
      p.mesh.AddTriangle(c.data(), id);
      ADD_FAILURE() << "accepted " << c[0] << " " << c[1] << " " << c[2];
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("triangle 5"), std::string::npos) << e.what();
    }
    EXPECT_EQ(id, -5);
  }
  p.Check();
  // A vertex added afterwards is in range.
  const int w = p.Add(5, 5, 0);
  p.AddTri({5, 6, w});
  p.Check();
}

// Additions mixed with every other edit, against the brute-force model.
TEST(AddTriangleTest, RandomEditsMatchBruteForce) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    const int vertices = 4 + static_cast<int>(random() % 5);
    Pair p(Grid(vertices), {});
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int step = 0; step < 50; ++step) {
      const int V = p.model.V();
      Tri c{};
      for (int& x : c) x = 1 + static_cast<int>(random() % static_cast<unsigned>(V));
      const int choice = static_cast<int>(random() % 6);
      const int t = p.model.T() == 0 ? 0 : 1 + static_cast<int>(random() % static_cast<unsigned>(p.model.T()));
      if (choice < 3 || t == 0) {
        p.AddTri(c);
      } else if (choice == 3) {
        p.Remove(t);
      } else if (choice == 4 && p.model.valid[t - 1]) {
        p.Set(t, c);
      } else {
        p.Add(double(random() % 3), 0.0, 1.0);
      }
      p.Check();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---- Bad input and out-of-range ids ----------------------------------------------------------

std::string ErrorOf(const std::vector<double>& xyz, const std::vector<int>& corners) {
  try {
    VexCldIndexedMesh mesh(xyz, corners);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

TEST(IndexedMeshTest, BadConstructorInput) {
  EXPECT_NE(ErrorOf(Grid(3), {0, 1, 3}).find("triangle 1 "), std::string::npos);
  EXPECT_NE(ErrorOf(Grid(3), {0, 1, 2, 0, -1, 2, 0, 9, 9}).find("triangle 2 "), std::string::npos);
  EXPECT_NE(ErrorOf(Grid(4), {0, 1, 2, 4, 1, 2}).find("triangle 2 "), std::string::npos);
  EXPECT_NE(ErrorOf(Grid(4), {0, 1, 2, 3}).find("triangle 2 is incomplete"), std::string::npos);
  EXPECT_NE(ErrorOf({0, 0, 0, 1}, {}).find("multiple of 3"), std::string::npos);
  EXPECT_NE(ErrorOf({}, {0, 0, 0}).find("triangle 1 "), std::string::npos);
  EXPECT_NE(ErrorOf(Grid(3), {0, 1, INT_MIN}).find("triangle 1 "), std::string::npos);

  const double xyz[9] = {};
  const int tri[3] = {0, 1, 2};
  EXPECT_THROW(VexCldIndexedMesh(xyz, -1, tri, 1), std::invalid_argument);
  EXPECT_THROW(VexCldIndexedMesh(xyz, 3, tri, -1), std::invalid_argument);
  EXPECT_THROW(VexCldIndexedMesh(nullptr, 3, tri, 1), std::invalid_argument);
  EXPECT_THROW(VexCldIndexedMesh(xyz, 3, nullptr, 1), std::invalid_argument);
  // Beyond the id range: refused before anything is read.
  EXPECT_THROW(VexCldIndexedMesh(xyz, 3, tri, INT_MAX), std::invalid_argument);
  EXPECT_THROW(VexCldIndexedMesh(xyz, 3, tri, VexCldIndexedMesh::kMaxTriangleCount + 1),
               std::invalid_argument);
  VexCldIndexedMesh ok(xyz, 3, tri, 1);
  EXPECT_EQ(ok.GetTriangleCount(), 1);
  VexCldIndexedMesh none(nullptr, 0, nullptr, 0);
  EXPECT_EQ(none.GetVertexCount(), 0);
}

TEST(IndexedMeshTest, OutOfRangeIds) {
  Pair p(Grid(6), Strip());
  const int bad[] = {0, -1, 5, INT_MAX, INT_MIN};
  for (int t : bad) {
    int v[3] = {9, 9, 9}, n[3] = {9, 9, 9};
    unsigned char o = 9;
    p.mesh.GetTriangle(t, v, n, o);
    EXPECT_EQ((Tri{v[0], v[1], v[2]}), (Tri{0, 0, 0}));
    EXPECT_EQ((Tri{n[0], n[1], n[2]}), (Tri{0, 0, 0}));
    EXPECT_EQ(o, 0);
    EXPECT_FALSE(p.mesh.IsValidTriangle(t));
    EXPECT_FALSE(p.mesh.IsActiveTriangle(t));
    p.mesh.RemoveTriangle(t);
    p.mesh.SetOrientation(t, 3);
    p.mesh.SetTriangleActive(t, false);
    const int tri[3] = {1, 2, 3};
    EXPECT_THROW(p.mesh.SetTriangle(t, tri), std::invalid_argument);
  }
  for (int v : {0, -1, 7, INT_MAX, INT_MIN}) {
    double xyz[3] = {9, 9, 9};
    p.mesh.GetVertexCoordinates(v, xyz);
    EXPECT_EQ(xyz[0], 0.0);
    EXPECT_EQ(xyz[1], 0.0);
    EXPECT_EQ(xyz[2], 0.0);
    EXPECT_FALSE(p.mesh.IsActiveVertex(v));
    int* list = reinterpret_cast<int*>(&xyz);  // overwritten, never released
    EXPECT_EQ(p.mesh.GetVertexTriangles(v, list), 0);
    EXPECT_EQ(list, nullptr);
    p.mesh.SetVertexActive(v, false);
  }
  // Corner ids outside 1..GetVertexCount(): refused, the mesh unchanged.
  for (Tri c : {Tri{0, 1, 2}, Tri{1, 2, 7}, Tri{-3, 1, 2}, Tri{1, INT_MAX, 2}}) {
    EXPECT_THROW(p.mesh.SetTriangle(2, c.data()), std::invalid_argument);
  }
  p.Check();
  double xyz[3];
  p.mesh.GetVertexCoordinates(4, xyz);
  EXPECT_EQ(xyz[0], 1.0);
  EXPECT_EQ(xyz[1], 1.0);
}

// ---- Compaction --------------------------------------------------------------------------------

TEST(IndexedMeshTest, CompactedDropsRemovedAndUnused) {
  std::vector<double> xyz = Grid(8);  // vertices 7 and 8 unused from the start
  Pair p(xyz, Strip());
  p.Remove(1);                         // vertex 1 loses its only triangle
  p.mesh.SetTriangleActive(3, false);  // inactive still kept
  const VexCldIndexedMesh::Compacted c = p.mesh.GetCompacted();
  EXPECT_EQ(c.triangleIds, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(c.vertexIds, (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(c.corners, (std::vector<int>{1, 0, 2, 1, 2, 3, 3, 2, 4}));
  ASSERT_EQ(c.coordinates.size(), 15u);
  for (size_t i = 0; i < c.vertexIds.size(); ++i) {
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(c.coordinates[3 * i + a], xyz[3 * static_cast<size_t>(c.vertexIds[i] - 1) + a]);
    }
  }
  // Rebuilt from its own arrays, the compacted mesh has the same links.
  VexCldIndexedMesh again(c.coordinates, c.corners);
  for (size_t i = 0; i < c.triangleIds.size(); ++i) {
    int v1[3], n1[3], v2[3], n2[3];
    unsigned char o;
    p.mesh.GetTriangle(c.triangleIds[i], v1, n1, o);
    again.GetTriangle(static_cast<int>(i) + 1, v2, n2, o);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.vertexIds[static_cast<size_t>(v2[k] - 1)], v1[k]);
      EXPECT_EQ(n2[k] == 0 ? 0 : c.triangleIds[static_cast<size_t>(n2[k] - 1)], n1[k]);
    }
  }
  Pair empty({}, {});
  const auto e = empty.mesh.GetCompacted();
  EXPECT_TRUE(e.coordinates.empty() && e.corners.empty());
}

// ---- Larger meshes ---------------------------------------------------------------------------

TEST(IndexedMeshTest, TorusIsClosedAndOriented) {
  const auto torus = vexcld::testing::MakeTorus(2000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  EXPECT_EQ(mesh.GetTriangleCount(), 2000);
  EXPECT_TRUE(mesh.IsOriented());
  EXPECT_EQ(Ask(mesh, &VexCldIndexedMesh::GetFreeEdges, 0), std::vector<int>{});
  EXPECT_EQ(Ask(mesh, &VexCldIndexedMesh::GetNonReferencedVertices, 0), std::vector<int>{});
  for (int t = 1; t <= mesh.GetTriangleCount(); ++t) {
    int v[3], n[3];
    unsigned char o;
    mesh.GetTriangle(t, v, n, o);
    EXPECT_TRUE(n[0] != 0 && n[1] != 0 && n[2] != 0);
  }
  EXPECT_LE(mesh.GetMemoryBytes(), 64u * 2000u);
  Model m(torus.coordinates, torus.corners);
  ExpectMatches(mesh, m);

  const auto soup = vexcld::testing::MakeSoup(torus);
  VexCldIndexedMesh loose(soup.coordinates, soup.corners);
  EXPECT_EQ(Ask(loose, &VexCldIndexedMesh::GetFreeEdges, 0).size(), 6u * 2000u);
  auto layered = vexcld::testing::MakeLayers(torus, 2);
  vexcld::testing::InjectDuplicates(layered, 30);
  Pair p(layered.coordinates, layered.corners);
  p.Check();
}

TEST(IndexedMeshTest, LargeFanAroundOneVertex) {
  const int n = 20000;  // an open fan: triangle i is (0, i, i + 1)
  std::vector<double> xyz;
  for (int i = 0; i <= n + 1; ++i) xyz.insert(xyz.end(), {double(i), double(i % 7), 0.0});
  std::vector<int> corners;
  for (int i = 1; i <= n; ++i) corners.insert(corners.end(), {0, i, i + 1});
  VexCldIndexedMesh mesh(xyz, corners);
  int* list = nullptr;
  ASSERT_EQ(mesh.GetVertexTriangles(1, list), n);
  for (int i = 0; i < n; ++i) ASSERT_EQ(list[i], i + 1);
  delete[] list;
  for (int t = 1; t <= n; ++t) {
    int v[3], nb[3];
    unsigned char o;
    mesh.GetTriangle(t, v, nb, o);
    ASSERT_EQ(nb[0], t - 1);               // edge 0-i to the previous triangle
    ASSERT_EQ(nb[1], 0);                   // the rim
    ASSERT_EQ(nb[2], t == n ? 0 : t + 1);  // edge (i+1)-0 to the next one
  }
  // Edits at the hub stay exact.
  const int h = n / 2;
  mesh.RemoveTriangle(h);
  int v[3], nb[3];
  unsigned char o;
  mesh.GetTriangle(h - 1, v, nb, o);
  EXPECT_EQ(nb[2], 0);
  mesh.GetTriangle(h + 1, v, nb, o);
  EXPECT_EQ(nb[0], 0);
  const int tri[3] = {1, h + 1, h + 2};  // triangle h + 1 moves into the hole
  mesh.SetTriangle(h + 1, tri);
  mesh.GetTriangle(h - 1, v, nb, o);
  EXPECT_EQ(nb[2], h + 1);
  mesh.GetTriangle(h + 1, v, nb, o);
  EXPECT_EQ((Tri{nb[0], nb[1], nb[2]}), (Tri{h - 1, 0, 0}));
  mesh.GetTriangle(h + 2, v, nb, o);
  EXPECT_EQ(nb[0], 0);
  ASSERT_EQ(mesh.GetVertexTriangles(1, list), n - 1);
  delete[] list;
  ASSERT_EQ(mesh.GetVertexTriangles(h + 3, list), 1);  // h + 1 left it
  EXPECT_EQ(list[0], h + 2);
  delete[] list;
  ASSERT_EQ(mesh.GetVertexTriangles(h + 1, list), 2);  // h - 1 and h + 1
  EXPECT_EQ(list[0], h - 1);
  EXPECT_EQ(list[1], h + 1);
  delete[] list;
}

// Reads from several threads at once see the same answers (run under TSan too).
TEST(IndexedMeshTest, ConcurrentReads) {
  const auto torus = vexcld::testing::MakeTorus(5000);
  VexCldIndexedMesh mesh(torus.coordinates, torus.corners);
  mesh.RemoveTriangle(17);
  auto work = [&mesh](long long& sum) {
    sum = 0;
    for (int t = 0; t <= mesh.GetTriangleCount() + 1; ++t) {
      int v[3], n[3];
      unsigned char o;
      mesh.GetTriangle(t, v, n, o);
      sum += v[0] + n[2] + mesh.IsValidTriangle(t) + mesh.IsActiveTriangle(t);
    }
    for (int v = 1; v <= mesh.GetVertexCount(); ++v) {
      int* list = nullptr;
      const int c = mesh.GetVertexTriangles(v, list);
      for (int i = 0; i < c; ++i) sum += list[i];
      delete[] list;
      double xyz[3];
      mesh.GetVertexCoordinates(v, xyz);
    }
    for (unsigned char a = 0; a < 2; ++a) {
      sum += static_cast<long long>(Ask(mesh, &VexCldIndexedMesh::GetFreeEdges, a).size());
      sum += static_cast<long long>(Ask(mesh, &VexCldIndexedMesh::GetFreeVertices, a).size());
      sum += static_cast<long long>(Ask(mesh, &VexCldIndexedMesh::GetNonManifoldEdges, a).size());
      sum +=
          static_cast<long long>(Ask(mesh, &VexCldIndexedMesh::GetNonReferencedVertices, a).size());
    }
    sum += mesh.IsOriented();
    sum += static_cast<long long>(mesh.GetCompacted().corners.size());
  };
  long long sums[4];
  std::vector<std::thread> threads;
  for (long long& s : sums) threads.emplace_back(work, std::ref(s));
  for (auto& t : threads) t.join();
  for (long long s : sums) EXPECT_EQ(s, sums[0]);
}

// ---- Randomized edits against the brute-force model ---------------------------------------

TEST(IndexedMeshTest, RandomEditsMatchBruteForce) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    // Few vertices, so that shared, non-manifold and degenerate edges come often.
    const int vertices = 4 + static_cast<int>(random() % 6);
    const int triangles = 1 + static_cast<int>(random() % 14);
    std::vector<double> xyz;
    for (int v = 0; v < vertices; ++v)
      xyz.insert(xyz.end(), {double(random() % 3), double(v), 0.0});
    std::vector<int> corners;
    for (int i = 0; i < 3 * triangles; ++i)
      corners.push_back(static_cast<int>(random() % static_cast<unsigned>(vertices)));
    Pair p(xyz, corners);
    SCOPED_TRACE("seed " + std::to_string(seed));
    p.Check();
    for (int step = 0; step < 60; ++step) {
      const int t = 1 + static_cast<int>(random() % static_cast<unsigned>(triangles));
      const int choice = static_cast<int>(random() % 10);
      if (choice < 5) {
        if (!p.model.valid[t - 1]) continue;
        const int V = p.model.V();
        Tri c{};
        if (random() % 3 == 0) {  // a shuffle of the current corners, or a fold
          c = p.model.corners[t - 1];
          std::shuffle(c.begin(), c.end(), random);
          if (random() % 2 == 0) c[2] = c[0];
        } else {
          for (int& x : c) x = 1 + static_cast<int>(random() % static_cast<unsigned>(V));
        }
        p.Set(t, c);
      } else if (choice < 7) {
        p.Remove(t);
      } else if (choice == 7) {
        p.Add(double(random() % 3), 0.0, 1.0);
      } else if (choice == 8) {
        p.Orient(t, static_cast<unsigned char>(random() % 2));
      } else {
        const bool on = random() % 2 == 0;
        if (random() % 2 == 0) {
          p.mesh.SetTriangleActive(t, on);
          p.model.active[t - 1] = on;
        } else {
          const int v = 1 + static_cast<int>(random() % static_cast<unsigned>(p.model.V()));
          p.mesh.SetVertexActive(v, on);
          p.model.vertexActive[v - 1] = on;
        }
      }
      p.Check();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
