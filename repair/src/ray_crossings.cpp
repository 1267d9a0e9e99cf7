// Signed ray crossings through a y-z grid, with the uncertain cases handed back.
#include "ray_crossings.h"

#include <algorithm>
#include <cmath>

namespace vexcld::repair::detail {

namespace {

std::size_t Index(int id) { return static_cast<std::size_t>(id - 1); }

// Barycentric weights closer to 0 than this (they sum to 1) put the ray on an edge.
constexpr double kEdgeTolerance = 1e-12;
// Most cells per side: 2048^2 cells of 4 bytes stay within 16 MB.
constexpr int kMostCells = 2048;

// The box of triangle t in the y-z plane: low y, low z, high y, high z.
std::array<double, 4> YzBox(const ComponentWalk& walk, int t) {
  const auto& c = walk.corners[Index(t)];
  const auto& p = walk.points[Index(c[0])];
  std::array<double, 4> box = {p[1], p[2], p[1], p[2]};
  for (int k = 1; k < 3; ++k) {
    const auto& q = walk.points[Index(c[static_cast<std::size_t>(k)])];
    box = {std::min(box[0], q[1]), std::min(box[1], q[2]), std::max(box[2], q[1]), std::max(box[3], q[2])};
  }
  return box;
}

}  // namespace

CrossingGrid::CrossingGrid(const ComponentWalk& walk, int component) {
  const auto c = static_cast<std::size_t>(component);
  const int first = walk.start[c];
  const int last = walk.start[c + 1];
  double highY = 0.0;
  double highZ = 0.0;
  for (int q = first; q < last; ++q) {
    const std::array<double, 4> box = YzBox(walk, walk.order[static_cast<std::size_t>(q)]);
    const bool any = q > first;
    _lowY = any ? std::min(_lowY, box[0]) : box[0];
    _lowZ = any ? std::min(_lowZ, box[1]) : box[1];
    highY = any ? std::max(highY, box[2]) : box[2];
    highZ = any ? std::max(highZ, box[3]) : box[3];
  }
  const int triangles = last - first;
  _cells = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(triangles) / 2.0)), 1, kMostCells);
  _cellY = std::max((highY - _lowY) / _cells, 1e-300);
  _cellZ = std::max((highZ - _lowZ) / _cells, 1e-300);
  auto cellRange = [&](int t, int& y0, int& y1, int& z0, int& z1) {
    const std::array<double, 4> box = YzBox(walk, t);
    auto cell = [this](double x, double low, double size) {
      const double k = std::floor((x - low) / size);
      return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(_cells - 1)));
    };
    y0 = cell(box[0], _lowY, _cellY);
    y1 = cell(box[2], _lowY, _cellY);
    z0 = cell(box[1], _lowZ, _cellZ);
    z1 = cell(box[3], _lowZ, _cellZ);
  };
  const std::size_t cells = static_cast<std::size_t>(_cells) * static_cast<std::size_t>(_cells);
  _start.assign(cells + 1, 0);
  for (int q = first; q < last; ++q) {
    int y0, y1, z0, z1;
    cellRange(walk.order[static_cast<std::size_t>(q)], y0, y1, z0, z1);
    for (int y = y0; y <= y1; ++y) {
      for (int z = z0; z <= z1; ++z) ++_start[static_cast<std::size_t>(y) * _cells + z + 1];
    }
  }
  for (std::size_t k = 0; k < cells; ++k) _start[k + 1] += _start[k];
  _triangles.resize(static_cast<std::size_t>(_start[cells]));
  std::vector<int> fill(_start.begin(), _start.end() - 1);
  for (int q = first; q < last; ++q) {
    const int t = walk.order[static_cast<std::size_t>(q)];
    int y0, y1, z0, z1;
    cellRange(t, y0, y1, z0, z1);
    for (int y = y0; y <= y1; ++y) {
      for (int z = z0; z <= z1; ++z) _triangles[static_cast<std::size_t>(fill[static_cast<std::size_t>(y) * _cells + z]++)] = t;
    }
  }
}

std::optional<int> CrossingGrid::Winding(const ComponentWalk& walk, const LargeVector<unsigned char>& flip,
                                         const std::array<double, 3>& p) const {
  const double ky = std::floor((p[1] - _lowY) / _cellY);
  const double kz = std::floor((p[2] - _lowZ) / _cellZ);
  if (!(ky >= 0.0 && ky < _cells && kz >= 0.0 && kz < _cells)) {
    // Beyond the grid the ray meets no triangle, unless p lies on the grid's far border.
    const bool border = p[1] >= _lowY && p[1] <= _lowY + _cellY * _cells && p[2] >= _lowZ &&
                        p[2] <= _lowZ + _cellZ * _cells;
    if (border) return std::nullopt;
    return 0;
  }
  const std::size_t cell = static_cast<std::size_t>(ky) * static_cast<std::size_t>(_cells) + static_cast<std::size_t>(kz);
  int winding = 0;
  for (int k = _start[cell]; k < _start[cell + 1]; ++k) {
    const int t = _triangles[static_cast<std::size_t>(k)];
    const auto& c = walk.corners[Index(t)];
    const auto& a = walk.points[Index(c[0])];
    const auto& b = walk.points[Index(c[1])];
    const auto& d = walk.points[Index(c[2])];
    // Twice the signed areas, in the y-z plane, of the triangle and of p with each edge.
    const double area = (b[1] - a[1]) * (d[2] - a[2]) - (b[2] - a[2]) * (d[1] - a[1]);
    const double wa = (b[1] - p[1]) * (d[2] - p[2]) - (b[2] - p[2]) * (d[1] - p[1]);
    const double wb = (d[1] - p[1]) * (a[2] - p[2]) - (d[2] - p[2]) * (a[1] - p[1]);
    const double wd = (a[1] - p[1]) * (b[2] - p[2]) - (a[2] - p[2]) * (b[1] - p[1]);
    const double scale = std::fabs(wa) + std::fabs(wb) + std::fabs(wd);
    if (area == 0.0 || !(scale > 0.0)) {
      // Seen edge-on: uncertain only when p's projection lies on it.
      const double lowY = std::min({a[1], b[1], d[1]}), highY = std::max({a[1], b[1], d[1]});
      const double lowZ = std::min({a[2], b[2], d[2]}), highZ = std::max({a[2], b[2], d[2]});
      if (p[1] >= lowY && p[1] <= highY && p[2] >= lowZ && p[2] <= highZ) return std::nullopt;
      continue;
    }
    const double ua = wa / area, ub = wb / area, ud = wd / area;
    if (ua < -kEdgeTolerance || ub < -kEdgeTolerance || ud < -kEdgeTolerance) continue;
    if (ua <= kEdgeTolerance || ub <= kEdgeTolerance || ud <= kEdgeTolerance) return std::nullopt;
    const double x = ua * a[0] + ub * b[0] + ud * d[0];
    const double reach = std::fabs(a[0]) + std::fabs(b[0]) + std::fabs(d[0]) + std::fabs(p[0]);
    if (std::fabs(x - p[0]) <= kEdgeTolerance * reach) return std::nullopt;
    if (x < p[0]) continue;
    const bool turned = (walk.reversed[Index(t)] != 0) != (flip[Index(t)] != 0);
    const int side = area > 0.0 ? 1 : -1;
    winding += turned ? -side : side;
  }
  return winding;
}

}  // namespace vexcld::repair::detail
