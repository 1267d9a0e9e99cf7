// The component analysis against a plain reading of its definitions (maps of edges, sets of
// vertices, a breadth-first colouring per component) over many random broken meshes: shared
// corners, non-manifold and one-sided links, links across non-manifold edges, folded and
// degenerate triangles, removed triangles, orientation bytes and ties of area. Every field
// must be equal, the sums of areas and volumes to the bit (they are summed in the same order).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <VexCldIndexedMesh.h>

#include "VexCldRepair/component_analysis.h"
#include "VexCldRepair/repair_library.h"
#include "generated_meshes.h"
#include "hand_mesh.h"

using vexcld::repair::GetComponentAnalysis;
using vexcld::repair::VexCldComponentReport;
using vexcld::repair::VexCldMeshAnalysis;

namespace {

using Point = std::array<double, 3>;

Point Minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point CrossOf(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double DotOf(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The analysis read straight from the definitions in component_analysis.h.
VexCldMeshAnalysis PlainAnalysis(VexCldMeshCleaner::T_Mesh& mesh) {
  const int count = std::max(0, mesh.GetTriangleCount());
  struct Tri {
    bool valid = false;
    std::array<int, 3> v{}, n{};
    bool reversed = false;
    std::array<int, 3> link{};
    std::array<bool, 3> inconsistent{};
  };
  std::vector<Tri> tris(static_cast<std::size_t>(count) + 1);
  auto point = [&mesh](int v) {
    Point p{0.0, 0.0, 0.0};
    mesh.GetVertexCoordinates(v, p.data());
    return p;
  };
  for (int t = 1; t <= count; ++t) {
    Tri& x = tris[static_cast<std::size_t>(t)];
    if (mesh.IsValidTriangle(t) == 0) continue;
    unsigned char orientation = 0;
    mesh.GetTriangle(t, x.v.data(), x.n.data(), orientation);
    x.valid = true;
    x.reversed = orientation != 0;
  }
  auto ends = [](const Tri& x, int k) { return std::pair{x.v[static_cast<std::size_t>(k)], x.v[static_cast<std::size_t>((k + 1) % 3)]}; };
  for (int t = 1; t <= count; ++t) {
    Tri& x = tris[static_cast<std::size_t>(t)];
    if (!x.valid) continue;
    for (int k = 0; k < 3; ++k) {
      const int u = x.n[static_cast<std::size_t>(k)];
      const auto [a, b] = ends(x, k);
      if (u < 1 || u > count || u == t || !tris[static_cast<std::size_t>(u)].valid || a == b) continue;
      const Tri& y = tris[static_cast<std::size_t>(u)];
      for (int j = 0; j < 3; ++j) {
        const auto [p, q] = ends(y, j);
        if (y.n[static_cast<std::size_t>(j)] != t || !((p == a && q == b) || (p == b && q == a))) continue;
        x.link[static_cast<std::size_t>(k)] = u;
        x.inconsistent[static_cast<std::size_t>(k)] = (p == a) == (x.reversed == y.reversed);
        break;
      }
    }
  }
  // Components by breadth-first search from the lowest id, colouring each triangle with the
  // flip that makes the link it is reached by consistent. Orientable: the colouring leaves
  // every link consistent, each linked pair checked once from its lower triangle. (A folded
  // triangle can link one neighbour over two slots, one each way; the check from the lower
  // triangle then sees one of them.)
  std::vector<int> component(static_cast<std::size_t>(count) + 1, -1);
  std::vector<int> colour(static_cast<std::size_t>(count) + 1, 0);
  std::vector<std::vector<int>> members;
  std::vector<bool> orientable;
  for (int s = 1; s <= count; ++s) {
    if (!tris[static_cast<std::size_t>(s)].valid || component[static_cast<std::size_t>(s)] >= 0) continue;
    const int c = static_cast<int>(members.size());
    members.emplace_back();
    orientable.push_back(true);
    std::vector<int> queue{s};
    component[static_cast<std::size_t>(s)] = c;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const int t = queue[q];
      for (int k = 0; k < 3; ++k) {
        const int u = tris[static_cast<std::size_t>(t)].link[static_cast<std::size_t>(k)];
        if (u == 0) continue;
        const int want = colour[static_cast<std::size_t>(t)] ^ (tris[static_cast<std::size_t>(t)].inconsistent[static_cast<std::size_t>(k)] ? 1 : 0);
        if (component[static_cast<std::size_t>(u)] >= 0) continue;
        component[static_cast<std::size_t>(u)] = c;
        colour[static_cast<std::size_t>(u)] = want;
        queue.push_back(u);
      }
    }
    for (const int t : queue) {
      for (int k = 0; k < 3; ++k) {
        const int u = tris[static_cast<std::size_t>(t)].link[static_cast<std::size_t>(k)];
        const int want = colour[static_cast<std::size_t>(t)] ^ (tris[static_cast<std::size_t>(t)].inconsistent[static_cast<std::size_t>(k)] ? 1 : 0);
        if (u > t && colour[static_cast<std::size_t>(u)] != want) orientable.back() = false;
      }
    }
    std::sort(queue.begin(), queue.end());
    members.back() = queue;
  }
  // The edges of the whole mesh and their distinct triangles.
  std::map<std::pair<int, int>, std::set<int>> edges;
  std::set<int> used;
  for (int t = 1; t <= count; ++t) {
    const Tri& x = tris[static_cast<std::size_t>(t)];
    if (!x.valid) continue;
    for (int k = 0; k < 3; ++k) {
      used.insert(x.v[static_cast<std::size_t>(k)]);
      const auto [a, b] = ends(x, k);
      if (a != b) edges[{std::min(a, b), std::max(a, b)}].insert(t);
    }
  }
  VexCldMeshAnalysis result;
  for (int t = 1; t <= count; ++t) result.componentOf.push_back(component[static_cast<std::size_t>(t)]);
  result.vertexCount = static_cast<int>(used.size());
  result.edgeCount = static_cast<int>(edges.size());
  for (const auto& [edge, on] : edges) {
    result.freeEdges += on.size() == 1 ? 1 : 0;
    result.nonManifoldEdges += on.size() >= 3 ? 1 : 0;
  }
  for (std::size_t c = 0; c < members.size(); ++c) {
    VexCldComponentReport r;
    const std::vector<int>& list = members[c];
    r.lowestTriangle = list.front();
    r.triangleCount = static_cast<int>(list.size());
    std::vector<double> areas;
    for (const int t : list) {
      const Tri& x = tris[static_cast<std::size_t>(t)];
      const Point a = point(x.v[0]);
      areas.push_back(0.5 * std::sqrt([&] {
                        const Point n = CrossOf(Minus(point(x.v[1]), a), Minus(point(x.v[2]), a));
                        return DotOf(n, n);
                      }()));
      r.area += areas.back();
    }
    r.largestTriangle = list[static_cast<std::size_t>(std::max_element(areas.begin(), areas.end()) - areas.begin())];
    const Point origin = point(tris[static_cast<std::size_t>(r.largestTriangle)].v[0]);
    double volume = 0.0;
    std::set<int> vertices;
    std::set<std::pair<int, int>> mine;
    std::map<int, int> parent;  // the free edges' ends
    auto find = [&parent](int v) {
      while (parent[v] != v) v = parent[v];
      return v;
    };
    r.closed = true;
    r.windingConsistent = true;
    for (const int t : list) {
      const Tri& x = tris[static_cast<std::size_t>(t)];
      const Point a = Minus(point(x.v[0]), origin);
      const double term = DotOf(a, CrossOf(Minus(point(x.v[1]), origin), Minus(point(x.v[2]), origin))) / 6.0;
      volume += x.reversed ? -term : term;
      for (int k = 0; k < 3; ++k) {
        vertices.insert(x.v[static_cast<std::size_t>(k)]);
        const auto [p, q] = ends(x, k);
        if (p == q) continue;
        if (x.link[static_cast<std::size_t>(k)] == 0) r.closed = false;
        if (x.inconsistent[static_cast<std::size_t>(k)]) r.windingConsistent = false;
        mine.insert({std::min(p, q), std::max(p, q)});
      }
    }
    for (const auto& edge : mine) {
      const std::size_t on = edges[edge].size();
      r.freeEdges += on == 1 ? 1 : 0;
      r.nonManifoldEdges += on >= 3 ? 1 : 0;
      if (on != 1) continue;
      for (const int v : {edge.first, edge.second}) {
        if (parent.count(v) == 0) parent[v] = v;
      }
      parent[find(edge.first)] = find(edge.second);
    }
    for (const auto& [v, up] : parent) r.boundaryLoops += v == up ? 1 : 0;
    r.vertexCount = static_cast<int>(vertices.size());
    r.edgeCount = static_cast<int>(mine.size());
    r.eulerCharacteristic = r.vertexCount - r.edgeCount + r.triangleCount;
    r.orientable = orientable[c];
    r.signedVolume = r.closed ? volume : 0.0;
    result.triangleCount += r.triangleCount;
    result.boundaryLoops += r.boundaryLoops;
    result.area += r.area;
    result.closedComponents += r.closed ? 1 : 0;
    result.signedVolume += r.closed ? r.signedVolume : 0.0;
    result.orientableComponents += r.orientable ? 1 : 0;
    result.nonOrientableComponents += r.orientable ? 0 : 1;
    result.consistentComponents += r.windingConsistent ? 1 : 0;
    result.windingConsistent = result.windingConsistent && r.windingConsistent;
    result.components.push_back(r);
  }
  result.eulerCharacteristic = result.vertexCount - result.edgeCount + result.triangleCount;
  return result;
}

auto Fields(const VexCldComponentReport& r) {
  return std::tie(r.lowestTriangle, r.largestTriangle, r.triangleCount, r.vertexCount, r.edgeCount,
                  r.eulerCharacteristic, r.freeEdges, r.nonManifoldEdges, r.boundaryLoops, r.closed, r.orientable,
                  r.windingConsistent, r.area, r.signedVolume);
}

auto Totals(const VexCldMeshAnalysis& a) {
  return std::tie(a.vertexCount, a.edgeCount, a.triangleCount, a.eulerCharacteristic, a.freeEdges,
                  a.nonManifoldEdges, a.boundaryLoops, a.closedComponents, a.orientableComponents,
                  a.nonOrientableComponents, a.consistentComponents, a.windingConsistent, a.area, a.signedVolume);
}

void ExpectSame(const VexCldMeshAnalysis& got, const VexCldMeshAnalysis& want) {
  EXPECT_EQ(got.componentOf, want.componentOf);
  ASSERT_EQ(got.components.size(), want.components.size());
  for (std::size_t c = 0; c < got.components.size(); ++c) {
    EXPECT_EQ(Fields(got.components[c]), Fields(want.components[c])) << "component " << c;
  }
  EXPECT_EQ(Totals(got), Totals(want));
}

// A random broken mesh: corners drawn from a small pool of vertices (so that edges are shared
// by one to many triangles and components touch at vertices), some folded or collapsed; the
// host's links, then links broken, made one-sided, pointed at removed or absent triangles,
// or laid in pairs across non-manifold edges; random orientation bytes; removed triangles.
// Coordinates on a coarse grid, so that areas tie and triangles without area occur.
HandMesh RandomBrokenMesh(std::mt19937& random) {
  auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const int vertices = 4 + below(40);
  const int triangles = 1 + below(90);
  std::vector<std::array<double, 3>> points;
  for (int v = 0; v < vertices; ++v) {
    points.push_back({static_cast<double>(below(4)), static_cast<double>(below(4)), 0.5 * below(3)});
  }
  std::vector<std::array<int, 3>> corners;
  for (int t = 0; t < triangles; ++t) {
    std::array<int, 3> c{1 + below(vertices), 1 + below(vertices), 1 + below(vertices)};
    if (below(4) != 0 && (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])) {  // mostly proper ones
      c = {1 + below(vertices), 1 + below(vertices), 1 + below(vertices)};
    }
    corners.push_back(c);
  }
  HandMesh mesh(points, corners);
  for (int t = 1; t <= triangles; ++t) {
    HandTriangle& x = mesh.Tri(t);
    x.orientation = static_cast<unsigned char>(below(5) == 0 ? 1 + below(200) : 0);
    for (int& n : x.n) {
      switch (below(12)) {
        case 0: n = 0; break;                      // a link broken on one side
        case 1: n = 1 + below(triangles); break;   // any triangle, maybe not across the edge
        case 2: n = below(2) == 0 ? -3 : triangles + 2; break;  // out of range
        case 3: n = t; break;                      // itself
        default: break;
      }
    }
    if (below(10) == 0) x.valid = false;
  }
  // Pairs linked both ways across a shared edge, whatever else uses it.
  for (int p = below(6); p > 0; --p) {
    const int t = 1 + below(triangles);
    const int u = 1 + below(triangles);
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) {
        HandTriangle& x = mesh.Tri(t);
        HandTriangle& y = mesh.Tri(u);
        const int a = x.v[static_cast<std::size_t>(k)], b = x.v[static_cast<std::size_t>((k + 1) % 3)];
        const int c = y.v[static_cast<std::size_t>(j)], d = y.v[static_cast<std::size_t>((j + 1) % 3)];
        if (t != u && a != b && ((a == c && b == d) || (a == d && b == c))) {
          x.n[static_cast<std::size_t>(k)] = u;
          y.n[static_cast<std::size_t>(j)] = t;
        }
      }
    }
  }
  return mesh;
}

}  // namespace

TEST(ComponentAnalysisReferenceTest, RandomBrokenMeshesAsThePlainReading) {
  std::mt19937 random(19);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    HandMesh mesh = RandomBrokenMesh(random);
    const VexCldMeshAnalysis want = PlainAnalysis(mesh);
    ExpectSame(GetComponentAnalysis(mesh), want);
    if (HasFailure()) break;
  }
}

// A mesh large enough for the reads and the per-vertex counts to run on several threads and
// over several vertex ranges: a torus with turned windings, flaps on non-manifold edges and
// removed triangles, as a host mesh, analysed with several thread counts.
TEST(ComponentAnalysisReferenceTest, LargeHostMeshAsThePlainReading) {
  vexcld::testing::GeneratedMesh torus = vexcld::testing::MakeTorus(120000);
  vexcld::testing::InjectFlaps(torus, 50);
  std::vector<int> corners = torus.corners;
  for (std::size_t c = 0; c < corners.size(); c += 21) std::swap(corners[c], corners[c + 1]);  // every 7th turned
  VexCldIndexedMesh mesh(torus.coordinates, corners);
  for (int t = 7; t <= mesh.GetTriangleCount(); t += 997) mesh.RemoveTriangle(t);
  const VexCldMeshAnalysis want = PlainAnalysis(mesh);
  ASSERT_GT(want.components.size(), 1u);
  for (const unsigned threads : {1u, 3u, 8u}) {  // slices and vertex ranges cut differently
    SCOPED_TRACE(threads);
    vexcld::repair::SetRepairThreads(threads);
    ExpectSame(GetComponentAnalysis(mesh), want);
  }
  vexcld::repair::SetRepairThreads(0);
}
