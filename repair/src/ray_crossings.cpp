// Signed ray crossings through a y-z grid, with the uncertain cases handed back.
#include "ray_crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "work_threads.h"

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

CrossingGrid::CrossingGrid(const ComponentWalk& walk, int component,
                           const std::vector<std::array<double, 3>>& probes) {
  const auto c = static_cast<std::size_t>(component);
  const auto first = static_cast<std::size_t>(walk.start[c]);
  const auto count = static_cast<std::size_t>(walk.start[c + 1]) - first;
  auto triangle = [&](std::size_t q) { return walk.order[first + q]; };
  const std::size_t threads = WorkThreads(static_cast<int>(count));
  // The component's box in the y-z plane, per slice and then joined (low y, low z, high y,
  // high z; minima and maxima do not depend on the slices).
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::array<double, 4> none = {kInf, kInf, -kInf, -kInf};
  std::vector<std::array<double, 4>> boxes(threads, none);
  RunSlices(
      threads, count,
      [&](std::size_t slice, std::size_t begin, std::size_t end) {
        std::array<double, 4> all = none;
        for (std::size_t q = begin; q < end; ++q) {
          const std::array<double, 4> box = YzBox(walk, triangle(q));
          all = {std::min(all[0], box[0]), std::min(all[1], box[1]), std::max(all[2], box[2]),
                 std::max(all[3], box[3])};
        }
        boxes[slice] = all;
      },
      [&] { boxes.assign(threads, none); });
  std::array<double, 4> all = none;
  for (const auto& box : boxes) {
    all = {std::min(all[0], box[0]), std::min(all[1], box[1]), std::max(all[2], box[2]), std::max(all[3], box[3])};
  }
  _lowY = all[0];
  _lowZ = all[1];
  const double highY = all[2];
  const double highZ = all[3];
  _cells = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(count) / 2.0)), 1, kMostCells);
  _cellY = std::max((highY - _lowY) / _cells, 1e-300);
  _cellZ = std::max((highZ - _lowZ) / _cells, 1e-300);
  const auto side = static_cast<std::size_t>(_cells);
  // The cells the probes fall in, as Winding finds them.
  for (const auto& p : probes) {
    const std::optional<std::size_t> cell = CellOf(p);
    if (cell) _filled.push_back(*cell);
  }
  std::sort(_filled.begin(), _filled.end());
  _filled.erase(std::unique(_filled.begin(), _filled.end()), _filled.end());
  std::vector<std::uint64_t> isFilled((side * side + 63) / 64, 0);
  std::vector<unsigned char> rowFilled(side, 0);  // per y: a filled cell in that row
  for (const std::size_t cell : _filled) {
    isFilled[cell / 64] |= std::uint64_t{1} << (cell % 64);
    rowFilled[cell / side] = 1;
  }
  auto cell = [this](double x, double low, double size) {
    const double k = std::floor((x - low) / size);
    return static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(_cells - 1)));
  };
  // Per slice, the (filled cell, triangle) pairs of its triangles in order; joined slice by
  // slice, each cell lists its triangles in the component's order whatever the thread count.
  std::vector<std::vector<std::array<int, 2>>> hits(threads);
  RunSlices(
      threads, count,
      [&](std::size_t slice, std::size_t begin, std::size_t end) {
        auto& mine = hits[slice];
        mine.clear();
        for (std::size_t q = begin; q < end; ++q) {
          const int t = triangle(q);
          const std::array<double, 4> box = YzBox(walk, t);
          const std::size_t y0 = cell(box[0], _lowY, _cellY);
          const std::size_t y1 = cell(box[2], _lowY, _cellY);
          bool anyRow = false;
          for (std::size_t y = y0; y <= y1 && !anyRow; ++y) anyRow = rowFilled[y] != 0;
          if (!anyRow) continue;  // most triangles: no probe in their rows
          const std::size_t z0 = cell(box[1], _lowZ, _cellZ);
          const std::size_t z1 = cell(box[3], _lowZ, _cellZ);
          for (std::size_t y = y0; y <= y1; ++y) {
            if (rowFilled[y] == 0) continue;
            for (std::size_t z = z0; z <= z1; ++z) {
              const std::size_t k = y * side + z;
              if ((isFilled[k / 64] >> (k % 64) & 1) == 0) continue;
              mine.push_back({FilledSlot(k), t});
            }
          }
        }
      },
      [&] { hits.assign(threads, {}); });
  _start.assign(_filled.size() + 1, 0);
  for (const auto& mine : hits) {
    for (const auto& hit : mine) ++_start[static_cast<std::size_t>(hit[0]) + 1];
  }
  for (std::size_t k = 0; k < _filled.size(); ++k) _start[k + 1] += _start[k];
  _triangles.resize(static_cast<std::size_t>(_start.back()));
  std::vector<int> fill(_start.begin(), _start.end() - 1);
  for (const auto& mine : hits) {
    for (const auto& hit : mine) _triangles[static_cast<std::size_t>(fill[static_cast<std::size_t>(hit[0])]++)] = hit[1];
  }
}

std::optional<std::size_t> CrossingGrid::CellOf(const std::array<double, 3>& p) const {
  const double ky = std::floor((p[1] - _lowY) / _cellY);
  const double kz = std::floor((p[2] - _lowZ) / _cellZ);
  if (!(ky >= 0.0 && ky < _cells && kz >= 0.0 && kz < _cells)) return std::nullopt;
  return static_cast<std::size_t>(ky) * static_cast<std::size_t>(_cells) + static_cast<std::size_t>(kz);
}

int CrossingGrid::FilledSlot(std::size_t cell) const {
  const auto at = std::lower_bound(_filled.begin(), _filled.end(), cell);
  return at != _filled.end() && *at == cell ? static_cast<int>(at - _filled.begin()) : -1;
}

std::optional<int> CrossingGrid::Winding(const ComponentWalk& walk, const LargeVector<unsigned char>& flip,
                                         const std::array<double, 3>& p) const {
  const std::optional<std::size_t> inside = CellOf(p);
  if (!inside) {
    // Beyond the grid the ray meets no triangle, unless p lies on the grid's far border.
    const bool border = p[1] >= _lowY && p[1] <= _lowY + _cellY * _cells && p[2] >= _lowZ &&
                        p[2] <= _lowZ + _cellZ * _cells;
    if (border) return std::nullopt;
    return 0;
  }
  const int slot = FilledSlot(*inside);
  if (slot < 0) return std::nullopt;  // a cell of no probe: its triangles are not listed
  const auto cell = static_cast<std::size_t>(slot);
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
