// The hole triangulation: over every sub-polygon i..j (by growing length), the best triangle
// (i, k, j) on its closing edge given the best triangulations of i..k and k..j. A weight is
// (largest dihedral cost, area, worst shape), compared in that order; the dihedral cost of
// two unit normals is 1 - cos of the angle between them, so that no trigonometry is needed.
// Areas within a relative 1e-9 of each other are equal: every triangulation of a flat loop
// has one area, which rounding alone would otherwise choose, and the shape then takes the
// one without slivers. The shape cost of a triangle is 1 - 4 sqrt(3) area / (sum of its
// squared edges): 0 for an equilateral triangle, 1 for one without area.
#include "hole_triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexcld::repair::detail {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
// Dihedral costs closer than this are equal (about 1.4e-6 rad near a flat fold).
constexpr double kCostTolerance = 1e-12;
// The cost of a fold back onto itself; a triangle without a normal counts as that.
constexpr double kWorstCost = 2.0;
// The area of a triangle whose area is not finite: large, yet sums of it stay finite.
constexpr double kUnboundedArea = 1e300;

Point3 Sub(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Unit normal and area of a, b, c; the normal is zero when there is none.
void NormalAndArea(const Point3& a, const Point3& b, const Point3& c, Point3& normal, double& area) {
  const Point3 u = Sub(b, a);
  const Point3 v = Sub(c, a);
  const Point3 n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 0.0) || !std::isfinite(length)) {
    normal = {0.0, 0.0, 0.0};
    area = std::isfinite(length) ? 0.0 : kUnboundedArea;
    return;
  }
  normal = {n[0] / length, n[1] / length, n[2] / length};
  area = 0.5 * length;
}

bool IsZero(const Point3& n) { return n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0; }

// The cost across an edge between a triangle of normal n (zero: none, the worst) and its
// neighbour of normal m (zero: no neighbour, or one whose own cost is already counted).
double Dihedral(const Point3& n, const Point3& m) {
  if (IsZero(n)) return kWorstCost;
  if (IsZero(m)) return 0.0;
  return 1.0 - (n[0] * m[0] + n[1] * m[1] + n[2] * m[2]);
}

// Areas closer than this, relative to the larger, are equal.
constexpr double kAreaTolerance = 1e-9;

// The weight of a triangulation of a sub-polygon.
struct Weight {
  double cost;   // the largest dihedral cost
  double area;   // the total area
  double shape;  // the worst shape cost
};

// a better than b.
bool Better(const Weight& a, const Weight& b) {
  if (a.cost < b.cost - kCostTolerance) return true;
  if (a.cost > b.cost + kCostTolerance) return false;
  const double slack = kAreaTolerance * std::max(a.area, b.area);
  if (a.area < b.area - slack) return true;
  if (a.area > b.area + slack) return false;
  return a.shape < b.shape;
}

double Squared(const Point3& d) { return d[0] * d[0] + d[1] * d[1] + d[2] * d[2]; }

// 1 - 4 sqrt(3) area / (sum of squared edges), in [0, 1]; 1 when there is no area.
double ShapeCost(const Point3& a, const Point3& b, const Point3& c, double area) {
  const double edges = Squared(Sub(b, a)) + Squared(Sub(c, b)) + Squared(Sub(a, c));
  if (!(edges > 0.0) || !std::isfinite(edges) || !(area > 0.0)) return 1.0;
  return std::clamp(1.0 - 4.0 * std::sqrt(3.0) * area / edges, 0.0, 1.0);
}

}  // namespace

Point3 UnitNormal(const Point3& a, const Point3& b, const Point3& c) {
  Point3 n;
  double area = 0.0;
  NormalAndArea(a, b, c, n, area);
  return n;
}

std::vector<std::array<int, 3>> TriangulateHole(const HolePolygon& polygon) {
  const std::vector<Point3>& p = polygon.points;
  const std::size_t n = p.size();
  if (n < 3) return {};
  // Per cell i * n + j (i < j): the best weight of sub-polygon i..j, its triangle's middle
  // corner and normal. Cells of one edge (j = i + 1) weigh nothing.
  std::vector<double> cost(n * n, 0.0);
  std::vector<double> area(n * n, 0.0);
  std::vector<double> shape(n * n, 0.0);
  std::vector<int> middle(n * n, -1);
  std::vector<Point3> normal(n * n, Point3{0.0, 0.0, 0.0});
  for (std::size_t length = 2; length < n; ++length) {
    for (std::size_t i = 0; i + length < n; ++i) {
      const std::size_t j = i + length;
      const std::size_t cell = i * n + j;
      const bool top = i == 0 && j == n - 1;
      if (!top && polygon.chordTaken[cell] != 0) {
        cost[cell] = kInfinite;
        continue;
      }
      Weight best{kInfinite, kInfinite, kInfinite};
      int bestMiddle = -1;
      Point3 bestNormal = {0.0, 0.0, 0.0};
      for (std::size_t k = i + 1; k < j; ++k) {
        const std::size_t left = i * n + k;
        const std::size_t right = k * n + j;
        const double inner = std::max(cost[left], cost[right]);
        if (inner == kInfinite || inner > best.cost + kCostTolerance) continue;
        Point3 t;
        double a = 0.0;
        NormalAndArea(p[i], p[k], p[j], t, a);
        double c = inner;
        c = std::max(c, Dihedral(t, k == i + 1 ? polygon.rimNormals[i] : normal[left]));
        c = std::max(c, Dihedral(t, j == k + 1 ? polygon.rimNormals[k] : normal[right]));
        if (top) c = std::max(c, Dihedral(t, polygon.rimNormals[n - 1]));
        const Weight weight{c, a + area[left] + area[right],
                            std::max({ShapeCost(p[i], p[k], p[j], a), shape[left], shape[right]})};
        if (Better(weight, best)) {
          best = weight;
          bestMiddle = static_cast<int>(k);
          bestNormal = t;
        }
      }
      cost[cell] = best.cost;
      area[cell] = best.area;
      shape[cell] = best.shape;
      middle[cell] = bestMiddle;
      normal[cell] = bestNormal;
    }
  }
  std::vector<std::array<int, 3>> triangles;
  if (middle[n - 1] < 0) return triangles;
  triangles.reserve(n - 2);
  std::vector<std::array<std::size_t, 2>> pending = {{0, n - 1}};
  while (!pending.empty()) {
    const auto [i, j] = pending.back();
    pending.pop_back();
    const auto k = static_cast<std::size_t>(middle[i * n + j]);
    triangles.push_back({static_cast<int>(i), static_cast<int>(k), static_cast<int>(j)});
    if (k > i + 1) pending.push_back({i, k});
    if (j > k + 1) pending.push_back({k, j});
  }
  return triangles;
}

}  // namespace vexcld::repair::detail
