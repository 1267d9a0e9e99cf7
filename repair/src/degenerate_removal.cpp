// Safe degenerate removal: needles by collapsing their short edge onto an endpoint, caps by
// flipping their long edge, each behind the link condition and the checks of the header.
#include "VexCldRepair/degenerate_removal.h"

#include <VexCldCommon/vector_math.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "large_buffer.h"
#include "vertex_fans.h"
#include "work_threads.h"

namespace vexcld::repair {

namespace {

using T_Mesh = VexCldMeshCleaner::T_Mesh;
using Corners = std::array<int, 3>;
using Point = std::array<double, 3>;

constexpr double kDegreesToRadians = 0.017453292519943295;
// The needle test: where the foot of the perpendicular onto the longest edge may fall.
constexpr double kNearStart = 0.2;
constexpr double kNearEnd = 0.8;

int Next(int k) { return (k + 1) % 3; }

bool Names(const Corners& c, int v) { return c[0] == v || c[1] == v || c[2] == v; }

// The corner of c that is neither a nor b (c names both).
int ThirdOf(const Corners& c, int a, int b) {
  for (const int v : c) {
    if (v != a && v != b) return v;
  }
  return 0;
}

// Edge vectors head to tail: e[k] runs from corner k to corner k + 1.
void EdgeVectors(const std::array<Point, 3>& p, double e[3][3]) {
  for (int k = 0; k < 3; ++k) {
    vexcld::common::Difference(p[static_cast<std::size_t>(Next(k))].data(), p[static_cast<std::size_t>(k)].data(), e[k]);
  }
}

// What the needle test makes of a degenerate triangle: the edge slot to collapse (a needle)
// or to flip (a cap).
struct Shape {
  bool needle = false;
  int edge = 0;  // runs from corner edge to corner edge + 1
};

class DegenerateRemover {
 public:
  DegenerateRemover(T_Mesh& mesh, double angleDeg)
      : _mesh(mesh), _sine(std::sin(angleDeg * kDegreesToRadians)) {}

  // Refuses bad corners; finds the candidates and the bounds of the used vertices.
  std::vector<int> Prepare();
  // One removal of candidate t, when it is still degenerate and an edit is safe.
  bool TryRemove(int t);
  bool IsDegenerateNow(int t) {
    const Corners c = Read(t);
    return IsDegenerate(PointsOf(c));
  }

  VexCldDegenerateRemovalReport report;

 private:
  Corners Read(int t) {
    const detail::VexCldRepairTriangle triangle = detail::GetTriangleCorners(_mesh, t);
    return {triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]};
  }
  Point PointOf(int v) {
    Point p{};
    _mesh.GetVertexCoordinates(v, p.data());
    return p;
  }
  std::array<Point, 3> PointsOf(const Corners& c) { return {PointOf(c[0]), PointOf(c[1]), PointOf(c[2])}; }
  // The valid triangles that name v, in increasing ids.
  std::vector<int> Star(int v);

  bool IsDegenerate(const std::array<Point, 3>& p) const;
  static Shape ShapeOf(const std::array<Point, 3>& p);
  static Point Normal(const std::array<Point, 3>& p);
  // Whether the triangle of corners after keeps the side of the normal before and does not
  // become degenerate.
  bool KeepsSide(const std::array<Point, 3>& after, const Point& before, bool wasDegenerate) const;
  // Whether losing removed from the mesh keeps the bounds while kept stays.
  bool KeepsBounds(int kept, int removed);

  bool TryCollapse(int t, int a, int b);
  bool TryCollapseOnto(int t, int kept, int removed, const std::vector<int>& shared);
  bool TryFlip(int t, const Corners& corners, int slot);

  T_Mesh& _mesh;
  double _sine;
  Point _low{};
  Point _high{};
};

std::vector<int> DegenerateRemover::Star(int v) {
  std::vector<int> star;
  detail::ReadVertexStar(_mesh, v, star);
  star.erase(std::remove_if(star.begin(), star.end(), [&](int t) { return !Names(Read(t), v); }), star.end());
  return star;
}

// The cleaner's small-angle test: |e_i x e_j| = |e_i| |e_j| sin of the corner between them.
// Squared first, without roots: a corner whose squared cross product exceeds the squared
// limit by far more than the rounding of either form is clear of it; a triangle whose three
// corners are clear is not degenerate. Any other (near the limit, tiny, huge or NaN values)
// takes the test with roots, which decides.
bool DegenerateRemover::IsDegenerate(const std::array<Point, 3>& p) const {
  using namespace vexcld::common;
  constexpr double kMargin = 1e-9;       // relative, on squares
  constexpr double kSmallest = 1e-290;   // squares above this keep their precision
  double e[3][3];
  EdgeVectors(p, e);
  const double squared[3] = {SquaredLength(e[0]), SquaredLength(e[1]), SquaredLength(e[2])};
  bool clear = true;
  for (int i = 0; i < 3 && clear; ++i) {
    double cross[3];
    Cross(e[i], e[Next(i)], cross);
    const double crossSquared = SquaredLength(cross);
    if (_sine == 0.0) {
      clear = crossSquared > 0.0;
    } else {
      const double bound = squared[i] * squared[Next(i)] * (_sine * _sine);
      clear = squared[i] > kSmallest && squared[Next(i)] > kSmallest && bound > kSmallest &&
              crossSquared > bound * (1.0 + kMargin);
    }
  }
  if (clear) return false;
  const double length[3] = {Length(e[0]), Length(e[1]), Length(e[2])};
  for (int i = 0; i < 3; ++i) {
    double cross[3];
    Cross(e[i], e[Next(i)], cross);
    if (length[i] * length[Next(i)] * _sine >= Length(cross)) return true;  // false for NaN
  }
  return false;
}

// The cleaner's needle test, ties of the longest edge to the lower slot.
Shape DegenerateRemover::ShapeOf(const std::array<Point, 3>& p) {
  using namespace vexcld::common;
  double e[3][3];
  EdgeVectors(p, e);
  const double squared[3] = {SquaredLength(e[0]), SquaredLength(e[1]), SquaredLength(e[2])};
  int k = 0;
  if (squared[1] > squared[0]) k = 1;
  if (squared[2] > std::max(squared[0], squared[1])) k = 2;
  if (squared[k] == 0.0) return {true, 0};  // three coincident corners: any edge is short
  const int opposite = Next(Next(k));
  const double r = -Dot(e[k], e[opposite]) / squared[k];
  if (r <= kNearStart) return {true, opposite};  // corner opposite is near corner k
  if (r >= kNearEnd) return {true, Next(k)};     // near corner k + 1
  return {false, k};
}

Point DegenerateRemover::Normal(const std::array<Point, 3>& p) {
  double u[3];
  double w[3];
  vexcld::common::Difference(p[1].data(), p[0].data(), u);
  vexcld::common::Difference(p[2].data(), p[0].data(), w);
  Point n{};
  vexcld::common::Cross(u, w, n.data());
  return n;
}

bool DegenerateRemover::KeepsSide(const std::array<Point, 3>& after, const Point& before,
                                  bool wasDegenerate) const {
  if (!wasDegenerate && IsDegenerate(after)) return false;
  if (vexcld::common::SquaredLength(before.data()) == 0.0) return true;  // nothing to turn over
  return vexcld::common::Dot(Normal(after).data(), before.data()) > 0.0;  // false for NaN
}

bool DegenerateRemover::KeepsBounds(int kept, int removed) {
  const Point k = PointOf(kept);
  const Point r = PointOf(removed);
  for (std::size_t a = 0; a < 3; ++a) {
    if ((r[a] == _low[a] || r[a] == _high[a]) && k[a] != r[a]) return false;
  }
  return true;
}

// What one slice of the triangles gives: its candidates in increasing ids, the first triangle
// with a corner out of range, and per axis the least and greatest coordinate that is a number.
struct PrepareSlice {
  std::vector<int> candidates;
  int firstCorner = 0;  // corner 0 of its lowest valid triangle
  int badTriangle = 0;
  int badCorner = 0;
  Point low{};
  Point high{};
  std::array<bool, 3> any{};
};

std::vector<int> DegenerateRemover::Prepare() {
  const int vertexCount = std::max(_mesh.GetVertexCount(), 0);
  const int triangleCount = std::max(_mesh.GetTriangleCount(), 0);
  // Every vertex's point read once (on several threads for the project's host).
  detail::LargeVector<Point> points(static_cast<std::size_t>(vertexCount));
  detail::RunSlices(detail::ReadThreads(_mesh, vertexCount), points.size(),
                    [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t i = begin; i < end; ++i) {
                        points[i] = {0.0, 0.0, 0.0};
                        _mesh.GetVertexCoordinates(static_cast<int>(i) + 1, points[i].data());
                      }
                    });
  const std::size_t threads = detail::ReadThreads(_mesh, triangleCount);
  std::vector<PrepareSlice> slices(threads);
  auto scan = [&](PrepareSlice& out, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const int t = static_cast<int>(i) + 1;
      if (!_mesh.IsValidTriangle(t)) continue;
      const Corners c = Read(t);
      for (const int v : c) {
        if (v < 1 || v > vertexCount) {
          out.badTriangle = t;
          out.badCorner = v;
          return;
        }
      }
      if (out.firstCorner == 0) out.firstCorner = c[0];
      const std::array<Point, 3> p = {points[static_cast<std::size_t>(c[0] - 1)],
                                      points[static_cast<std::size_t>(c[1] - 1)],
                                      points[static_cast<std::size_t>(c[2] - 1)]};
      for (const Point& q : p) {
        for (std::size_t a = 0; a < 3; ++a) {
          if (std::isnan(q[a])) continue;
          if (!out.any[a]) {
            out.low[a] = out.high[a] = q[a];
            out.any[a] = true;
          }
          out.low[a] = std::min(out.low[a], q[a]);
          out.high[a] = std::max(out.high[a], q[a]);
        }
      }
      if (IsDegenerate(p)) out.candidates.push_back(t);
    }
  };
  // Each slice gathers on its own stack, away from the cache lines of the others' results.
  auto body = [&](std::size_t slice, std::size_t begin, std::size_t end) {
    PrepareSlice out;
    scan(out, begin, end);
    slices[slice] = std::move(out);
  };
  detail::RunSlices(threads, static_cast<std::size_t>(triangleCount), body,
                    [&] { slices.assign(threads, PrepareSlice{}); });
  for (const PrepareSlice& slice : slices) {  // in order: the first bad one is the lowest id
    if (slice.badTriangle == 0) continue;
    throw std::invalid_argument("triangle " + std::to_string(slice.badTriangle) + " has corner " +
                                std::to_string(slice.badCorner) + " outside 1.." + std::to_string(vertexCount));
  }
  // The bounds as a fold over the corners in order would give them: it starts at the first
  // corner, stays not-a-number on an axis where that one is, and passes over the others that are.
  std::vector<int> candidates;
  const auto first = std::find_if(slices.begin(), slices.end(), [](const PrepareSlice& p) { return p.firstCorner != 0; });
  if (first == slices.end()) return candidates;
  _low = _high = points[static_cast<std::size_t>(first->firstCorner - 1)];
  for (const PrepareSlice& slice : slices) {
    candidates.insert(candidates.end(), slice.candidates.begin(), slice.candidates.end());
    for (std::size_t a = 0; a < 3; ++a) {
      if (!slice.any[a] || std::isnan(_low[a])) continue;
      _low[a] = std::min(_low[a], slice.low[a]);
      _high[a] = std::max(_high[a], slice.high[a]);
    }
  }
  return candidates;
}

bool DegenerateRemover::TryRemove(int t) {
  const Corners c = Read(t);
  if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) return false;
  const Shape shape = ShapeOf(PointsOf(c));
  const int a = c[static_cast<std::size_t>(shape.edge)];
  const int b = c[static_cast<std::size_t>(Next(shape.edge))];
  return shape.needle ? TryCollapse(t, a, b) : TryFlip(t, c, shape.edge);
}

// Whether v has an edge in exactly one of its triangles.
bool IsBoundaryVertex(const std::vector<Corners>& star, int v) {
  std::map<int, int> uses;
  for (const Corners& c : star) {
    for (const int x : c) {
      if (x != v) ++uses[x];
    }
  }
  return std::any_of(uses.begin(), uses.end(), [](const auto& use) { return use.second == 1; });
}

bool DegenerateRemover::TryCollapse(int t, int a, int b) {
  const std::vector<int> starA = Star(a);
  const std::vector<int> starB = Star(b);
  std::vector<Corners> cornersA;
  std::vector<Corners> cornersB;
  for (const int u : starA) cornersA.push_back(Read(u));
  for (const int u : starB) cornersB.push_back(Read(u));
  std::vector<int> shared;  // the triangles of edge a-b
  std::vector<int> opposite;
  for (std::size_t i = 0; i < starA.size(); ++i) {
    if (!Names(cornersA[i], b)) continue;
    shared.push_back(starA[i]);
    opposite.push_back(ThirdOf(cornersA[i], a, b));
  }
  if (shared.size() > 2) return false;  // non-manifold edge
  // Link condition: the vertices joined to both a and b are the corners opposite a-b.
  std::vector<int> linkA;
  std::vector<int> linkB;
  for (const Corners& c : cornersA) linkA.insert(linkA.end(), c.begin(), c.end());
  for (const Corners& c : cornersB) linkB.insert(linkB.end(), c.begin(), c.end());
  for (auto* link : {&linkA, &linkB}) {
    std::sort(link->begin(), link->end());
    link->erase(std::unique(link->begin(), link->end()), link->end());
  }
  std::vector<int> common;
  std::set_intersection(linkA.begin(), linkA.end(), linkB.begin(), linkB.end(), std::back_inserter(common));
  common.erase(std::remove_if(common.begin(), common.end(), [&](int v) { return v == a || v == b; }),
               common.end());
  std::sort(opposite.begin(), opposite.end());
  if (common != opposite) return false;

  // A boundary vertex stays on the boundary.
  const bool boundaryA = IsBoundaryVertex(cornersA, a);
  const bool boundaryB = IsBoundaryVertex(cornersB, b);
  if (boundaryA && boundaryB && shared.size() != 1) return false;  // would pinch the boundary
  if (boundaryA != boundaryB) {
    return boundaryA ? TryCollapseOnto(t, a, b, shared) : TryCollapseOnto(t, b, a, shared);
  }
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  return TryCollapseOnto(t, low, high, shared) || TryCollapseOnto(t, high, low, shared);
}

bool DegenerateRemover::TryCollapseOnto(int t, int kept, int removed, const std::vector<int>& shared) {
  if (!KeepsBounds(kept, removed)) return false;
  const auto isShared = [&](int u) { return std::find(shared.begin(), shared.end(), u) != shared.end(); };
  // The corners opposite the edge keep a triangle.
  for (const int u : shared) {
    const int other = ThirdOf(Read(u), kept, removed);
    const std::vector<int> star = Star(other);
    if (std::all_of(star.begin(), star.end(), isShared)) return false;
  }
  // The triangles at kept after the collapse: its own and the re-pointed ones of removed.
  std::vector<Corners> after;
  for (const int u : Star(kept)) {
    if (!isShared(u)) after.push_back(Read(u));
  }
  std::vector<std::pair<int, Corners>> repointed;
  for (const int u : Star(removed)) {
    if (isShared(u)) continue;
    const Corners before = Read(u);
    Corners moved = before;
    std::replace(moved.begin(), moved.end(), removed, kept);
    const std::array<Point, 3> p = PointsOf(before);
    if (!KeepsSide(PointsOf(moved), Normal(p), IsDegenerate(p))) return false;
    repointed.emplace_back(u, moved);
    after.push_back(moved);
  }
  if (after.empty()) return false;  // kept would be left without triangles
  // No edge at kept in more than two triangles, no two triangles of one vertex set.
  std::map<int, int> edgeUses;
  std::vector<Corners> sets;
  for (Corners c : after) {
    for (const int x : c) {
      if (x != kept) ++edgeUses[x];
    }
    std::sort(c.begin(), c.end());
    sets.push_back(c);
  }
  if (std::any_of(edgeUses.begin(), edgeUses.end(), [](const auto& use) { return use.second > 2; })) return false;
  std::sort(sets.begin(), sets.end());
  if (std::adjacent_find(sets.begin(), sets.end()) != sets.end()) return false;

  for (const int u : shared) {
    _mesh.RemoveTriangle(u);
    report.removedTriangles.push_back(u);
  }
  for (const auto& [u, corners] : repointed) _mesh.SetTriangle(u, corners.data());
  report.collapsedEdges.push_back({t, kept, removed});
  return true;
}

bool DegenerateRemover::TryFlip(int t, const Corners& corners, int slot) {
  const int a = corners[static_cast<std::size_t>(slot)];
  const int b = corners[static_cast<std::size_t>(Next(slot))];
  const int c = corners[static_cast<std::size_t>(Next(Next(slot)))];
  int vertices[3];
  int neighbours[3];
  unsigned char orientation = 0;
  _mesh.GetTriangle(t, vertices, neighbours, orientation);
  const int u = neighbours[slot];
  if (u == t || !_mesh.IsValidTriangle(u)) return false;  // boundary edge, or no link
  int otherVertices[3];
  int otherNeighbours[3];
  unsigned char otherOrientation = 0;
  _mesh.GetTriangle(u, otherVertices, otherNeighbours, otherOrientation);
  if (otherOrientation != orientation) return false;
  // The neighbour runs the edge b to a and links back across it.
  int j = 0;
  while (j < 3 && !(otherVertices[j] == b && otherVertices[Next(j)] == a)) ++j;
  if (j == 3 || otherNeighbours[j] != t) return false;
  const int d = otherVertices[Next(Next(j))];
  if (d == a || d == b || d == c) return false;
  // Edge a-b in exactly these two triangles; c-d in none yet.
  const std::vector<int> starA = Star(a);
  const auto onAB = std::count_if(starA.begin(), starA.end(), [&](int w) { return Names(Read(w), b); });
  if (onAB != 2) return false;
  for (const int w : Star(c)) {
    if (Names(Read(w), d)) return false;
  }
  const Point pa = PointOf(a);
  const Point pb = PointOf(b);
  const Point pc = PointOf(c);
  const Point pd = PointOf(d);
  const Point n1 = Normal({pa, pb, pc});
  const Point n2 = Normal({pb, pa, pd});
  const Point sum = {n1[0] + n2[0], n1[1] + n2[1], n1[2] + n2[2]};
  if (vexcld::common::SquaredLength(sum.data()) == 0.0) return false;
  const std::array<Point, 3> first = {pc, pa, pd};
  const std::array<Point, 3> second = {pc, pd, pb};
  if (!KeepsSide(first, sum, true) || !KeepsSide(second, sum, true)) return false;
  // Fewer degenerate triangles than the cap and its neighbour were.
  const int before = 1 + (IsDegenerate({pb, pa, pd}) ? 1 : 0);
  if ((IsDegenerate(first) ? 1 : 0) + (IsDegenerate(second) ? 1 : 0) >= before) return false;

  const int capCorners[3] = {c, a, d};
  const int neighbourCorners[3] = {c, d, b};
  _mesh.SetTriangle(t, capCorners);
  _mesh.SetTriangle(u, neighbourCorners);
  report.flippedEdges.push_back({t, u, a, b, c, d});
  return true;
}

}  // namespace

VexCldDegenerateRemovalReport FixDegenerateTriangles(T_Mesh& mesh, double angleDeg) {
  if (!(angleDeg >= 0.0 && angleDeg < 60.0)) {
    throw std::invalid_argument("degenerate removal: angle " + std::to_string(angleDeg) +
                                " is not in [0, 60) degrees");
  }
  DegenerateRemover remover(mesh, angleDeg);
  std::vector<int> candidates = remover.Prepare();
  // Passes until one changes nothing: an edit may unblock a candidate tried before it. No
  // edit makes a degenerate triangle and each one unmakes at least one, so a sound mesh needs
  // at most one changing pass per candidate; the bound keeps a host whose edits do not hold
  // from being passed over forever.
  std::size_t passesLeft = candidates.size() + 1;
  for (bool changed = true; changed && passesLeft > 0; --passesLeft) {
    changed = false;
    std::vector<int> left;
    for (const int t : candidates) {
      if (!mesh.IsValidTriangle(t) || !remover.IsDegenerateNow(t)) continue;
      if (remover.TryRemove(t)) {
        changed = true;
        if (mesh.IsValidTriangle(t) && remover.IsDegenerateNow(t)) left.push_back(t);
      } else {
        left.push_back(t);
      }
    }
    candidates.swap(left);
  }
  VexCldDegenerateRemovalReport report = std::move(remover.report);
  std::sort(report.removedTriangles.begin(), report.removedTriangles.end());
  report.leftTriangles = candidates;
  report.leftCount = static_cast<int>(candidates.size());
  return report;
}

}  // namespace vexcld::repair
