// Patch refinement: centroid splits of the patch triangles that are large against the scale
// of the rim around them, each pass followed by Delaunay swaps of the edges inside the patch.
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexCldRepair/hole_filling.h"
#include "hole_triangulation.h"
#include "mesh_reads.h"

namespace vexcld::repair {

namespace {

using detail::Point3;
using Corners = std::array<int, 3>;

constexpr int kMaxPasses = 64;
constexpr int kMaxSwapSweeps = 64;
constexpr double kPi = 3.14159265358979323846;

Point3 Sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Point3& a) { return std::sqrt(Dot(a, a)); }

// The angle at p between the directions to x and y.
double AngleAt(const Point3& p, const Point3& x, const Point3& y) {
  const Point3 u = Sub(x, p);
  const Point3 v = Sub(y, p);
  const double lu = Length(u);
  const double lv = Length(v);
  if (!(lu > 0.0) || !(lv > 0.0)) return 0.0;
  return std::acos(std::clamp(Dot(u, v) / (lu * lv), -1.0, 1.0));
}

class PatchRefiner {
 public:
  PatchRefiner(VexCldIndexedMesh& mesh, double factor, VexCldPatchRefinementReport& report)
      : _mesh(mesh), _factor(factor), _report(report) {}

  void Refine(const VexCldFilledHole& hole) {
    _patch.clear();
    _inPatch.clear();
    _scale.clear();
    for (const int t : hole.triangles) {
      if (_mesh.IsValidTriangle(t) == 0) continue;
      _patch.push_back(t);
      _inPatch.insert(t);
    }
    const std::size_t n = hole.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
      const int v = hole.vertices[i];
      const double rim = 0.5 * (Length(Sub(PointOf(v), PointOf(hole.vertices[(i + 1) % n]))) +
                                Length(Sub(PointOf(v), PointOf(hole.vertices[(i + n - 1) % n]))));
      _scale[v] = OutsideScale(v, rim);
    }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      if (SplitPass() == 0) break;
      SwapEdges();
    }
  }

 private:
  Point3 PointOf(int v) { return detail::GetPoint(_mesh, v); }
  Corners CornersOf(int t) { return detail::GetCorners(_mesh, t); }

  // The mean length of v's edges to the vertices of its triangles outside the patch.
  double OutsideScale(int v, double fallback) {
    std::unordered_set<int> others;
    for (const int t : detail::GetVertexStar(_mesh, v)) {
      if (_inPatch.count(t) != 0) continue;
      for (const int w : CornersOf(t)) {
        if (w != v) others.insert(w);
      }
    }
    if (others.empty()) return fallback;
    double sum = 0.0;
    for (const int w : others) sum += Length(Sub(PointOf(v), PointOf(w)));
    return sum / static_cast<double>(others.size());
  }

  int SplitPass() {
    int splits = 0;
    const std::vector<int> snapshot = _patch;
    for (const int t : snapshot) {
      if (_mesh.IsValidTriangle(t) == 0) continue;
      const Corners c = CornersOf(t);
      double scale = 0.0;
      bool known = true;
      for (const int v : c) {
        const auto it = _scale.find(v);
        known = known && it != _scale.end();
        if (known) scale += it->second / 3.0;
      }
      if (!known || c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) continue;
      const Point3 p[3] = {PointOf(c[0]), PointOf(c[1]), PointOf(c[2])};
      // A triangle without area is not split: its centroid lies on its line, where it may
      // fall onto one of its corners.
      const Point3 u = Sub(p[1], p[0]);
      const Point3 w = Sub(p[2], p[0]);
      const Point3 n = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      if (!(Length(n) > 0.0)) continue;
      const Point3 centre = {(p[0][0] + p[1][0] + p[2][0]) / 3.0, (p[0][1] + p[1][1] + p[2][1]) / 3.0,
                             (p[0][2] + p[1][2] + p[2][2]) / 3.0};
      bool large = true;
      for (int k = 0; k < 3 && large; ++k) {
        const double reach = _factor * Length(Sub(centre, p[k]));
        large = reach > scale && reach > _scale[c[static_cast<std::size_t>(k)]];
      }
      if (!large) continue;
      int m = 0;
      _mesh.AddVertex(centre.data(), m);
      _report.addedVertices.push_back(m);
      _scale[m] = scale;
      const Corners first = {c[0], c[1], m};
      _mesh.SetTriangle(t, first.data());
      for (int k = 1; k < 3; ++k) {
        const Corners next = {c[static_cast<std::size_t>(k)], c[static_cast<std::size_t>((k + 1) % 3)], m};
        int id = 0;
        _mesh.AddTriangle(next.data(), id);
        _patch.push_back(id);
        _inPatch.insert(id);
        _report.addedTriangles.push_back(id);
      }
      ++splits;
    }
    _report.splitTriangles += splits;
    return splits;
  }

  // Swaps edge k of t with the patch triangle across it when the Delaunay condition fails.
  bool SwapAcross(int t, int k) {
    int c[3];
    int nb[3];
    unsigned char orientation = 0;
    _mesh.GetTriangle(t, c, nb, orientation);
    const int u = nb[k];
    if (u <= t || _inPatch.count(u) == 0) return false;  // each shared edge once, inside the patch
    const int x = c[k];
    const int y = c[(k + 1) % 3];
    const int p = c[(k + 2) % 3];
    const Corners d = CornersOf(u);
    int q = 0;
    for (int j = 0; j < 3; ++j) {
      if (d[static_cast<std::size_t>(j)] == y && d[static_cast<std::size_t>((j + 1) % 3)] == x) {
        q = d[static_cast<std::size_t>((j + 2) % 3)];
      }
    }
    if (q == 0 || q == p || p == x || p == y || q == x || q == y) return false;
    const Point3 px = PointOf(x), py = PointOf(y), pp = PointOf(p), pq = PointOf(q);
    if (AngleAt(pp, px, py) + AngleAt(pq, px, py) <= kPi + 1e-9) return false;
    const Point3 before = [&] {
      const Point3 a = detail::UnitNormal(px, py, pp);
      const Point3 b = detail::UnitNormal(py, px, pq);
      return Point3{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    }();
    const Point3 left = detail::UnitNormal(pp, px, pq);
    const Point3 right = detail::UnitNormal(pq, py, pp);
    if (!(Dot(left, before) > 0.0) || !(Dot(right, before) > 0.0)) return false;
    if (detail::IsJoined(_mesh, p, q)) return false;
    const Corners first = {p, x, q};
    const Corners second = {q, y, p};
    _mesh.SetTriangle(t, first.data());
    _mesh.SetTriangle(u, second.data());
    ++_report.swappedEdges;
    return true;
  }

  void SwapEdges() {
    for (int sweep = 0; sweep < kMaxSwapSweeps; ++sweep) {
      bool swapped = false;
      for (const int t : _patch) {
        for (int k = 0; k < 3; ++k) swapped = SwapAcross(t, k) || swapped;
      }
      if (!swapped) return;
    }
  }

  VexCldIndexedMesh& _mesh;
  double _factor;
  VexCldPatchRefinementReport& _report;
  std::vector<int> _patch;
  std::unordered_set<int> _inPatch;
  std::unordered_map<int, double> _scale;  // per patch vertex
};

// Whether two vertices of the hole's rim lie at one point (the copies of a split vertex):
// such a patch joins them with a triangle without area, which refining would turn into
// triangles that let a later weld join the copies.
bool RimPassesAPointTwice(VexCldIndexedMesh& mesh, const VexCldFilledHole& hole) {
  std::vector<Point3> points;
  points.reserve(hole.vertices.size());
  for (const int v : hole.vertices) points.push_back(detail::GetPoint(mesh, v));
  std::sort(points.begin(), points.end());
  return std::adjacent_find(points.begin(), points.end()) != points.end();
}

}  // namespace

VexCldPatchRefinementReport RefineHolePatches(VexCldIndexedMesh& mesh, const VexCldHoleFillingReport& filled,
                                              double densityFactor) {
  if (!std::isfinite(densityFactor) || !(densityFactor > 0.0)) {
    throw std::invalid_argument("RefineHolePatches: densityFactor " + std::to_string(densityFactor) +
                                " is not a finite number above 0");
  }
  VexCldPatchRefinementReport report;
  PatchRefiner refiner(mesh, densityFactor, report);
  for (const VexCldFilledHole& hole : filled.filled) {
    if (!RimPassesAPointTwice(mesh, hole)) refiner.Refine(hole);
  }
  std::sort(report.addedTriangles.begin(), report.addedTriangles.end());
  return report;
}

}  // namespace vexcld::repair
