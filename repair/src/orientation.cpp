// Orientation by flips: the walk's flips per component, the choice between a component's two
// orientations, the nesting test of closed components, and the writes.
#include "VexCldRepair/orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "component_walk.h"
#include "ray_crossings.h"
#include "winding_number.h"
#include "work_threads.h"

namespace vexcld::repair {

namespace {

std::size_t Index(int id) { return static_cast<std::size_t>(id - 1); }

// The nesting test builds a crossing grid for a component of at least this many triangles
// once the probes in its box times its size reach kGridWork solid angles.
constexpr long long kGridTriangles = 1024;
constexpr long long kGridWork = 1 << 22;

struct ClosedComponent {
  int component = 0;
  double volume = 0.0;  // with the walk's flips
  std::array<double, 3> low{};
  std::array<double, 3> high{};
  std::array<double, 3> probe{};  // centroid of its largest triangle
};

// The volume is the sum of the triangles' terms in the component's order; on several
// threads the terms are found first and then summed in that order, the same sum. The box
// starts at the seed's first corner on every slice, so the slices' boxes join to the one box.
ClosedComponent Describe(const detail::ComponentWalk& w, int c) {
  ClosedComponent d;
  d.component = c;
  const int seed = w.largest[static_cast<std::size_t>(c)];
  const auto& seedCorners = w.corners[Index(seed)];
  const double* origin = w.points[Index(seedCorners[0])].data();
  const auto first = static_cast<std::size_t>(w.start[static_cast<std::size_t>(c)]);
  const auto count = static_cast<std::size_t>(w.start[static_cast<std::size_t>(c) + 1]) - first;
  const std::size_t threads = detail::WorkThreads(static_cast<int>(count));
  std::vector<double> terms(count);
  struct Box {
    std::array<double, 3> low, high;
  };
  const Box start = {w.points[Index(seedCorners[0])], w.points[Index(seedCorners[0])]};
  std::vector<Box> boxes(threads, start);
  detail::RunSlices(
      threads, count,
      [&](std::size_t slice, std::size_t begin, std::size_t end) {
        Box box = start;
        for (std::size_t q = begin; q < end; ++q) {
          const int t = w.order[first + q];
          const double term = detail::SignedVolumeTerm(w, t, origin);
          terms[q] = w.flip[Index(t)] != 0 ? -term : term;
          for (const int v : w.corners[Index(t)]) {
            const auto& p = w.points[Index(v)];
            for (std::size_t a = 0; a < 3; ++a) {
              box.low[a] = std::min(box.low[a], p[a]);
              box.high[a] = std::max(box.high[a], p[a]);
            }
          }
        }
        boxes[slice] = box;
      },
      [&] { boxes.assign(threads, start); });
  for (const double term : terms) d.volume += term;
  d.low = start.low;
  d.high = start.high;
  for (const Box& box : boxes) {
    for (std::size_t a = 0; a < 3; ++a) {
      d.low[a] = std::min(d.low[a], box.low[a]);
      d.high[a] = std::max(d.high[a], box.high[a]);
    }
  }
  for (std::size_t a = 0; a < 3; ++a) {
    d.probe[a] = (w.points[Index(seedCorners[0])][a] + w.points[Index(seedCorners[1])][a] +
                  w.points[Index(seedCorners[2])][a]) / 3.0;
  }
  return d;
}

bool InBox(const ClosedComponent& box, const std::array<double, 3>& p) {
  for (std::size_t a = 0; a < 3; ++a) {
    if (p[a] < box.low[a] || p[a] > box.high[a]) return false;
  }
  return true;
}

// Turns every flip of component c.
void Invert(detail::ComponentWalk& w, int c) {
  for (int q = w.start[static_cast<std::size_t>(c)]; q < w.start[static_cast<std::size_t>(c) + 1]; ++q) {
    const int t = w.order[static_cast<std::size_t>(q)];
    w.flip[Index(t)] ^= 1;
  }
}

// Chooses the orientation of each orientable component; counts the cavities.
int ChooseOrientations(detail::ComponentWalk& w) {
  std::vector<ClosedComponent> closed;
  for (int c = 0; c < w.ComponentCount(); ++c) {
    if (!w.contradictions[static_cast<std::size_t>(c)].empty()) continue;
    if (w.closed[static_cast<std::size_t>(c)] != 0) {
      closed.push_back(Describe(w, c));
      continue;
    }
    double kept = 0.0;
    double flipped = 0.0;
    for (int q = w.start[static_cast<std::size_t>(c)]; q < w.start[static_cast<std::size_t>(c) + 1]; ++q) {
      const int t = w.order[static_cast<std::size_t>(q)];
      (w.flip[Index(t)] != 0 ? flipped : kept) += w.area[Index(t)];
    }
    if (flipped > kept) Invert(w, c);
  }
  // The depths are found with the walk's flips, before any component is turned: the
  // magnitude of a winding number does not depend on which way a surface faces.
  // A component that many probes fall in the box of is tested by ray crossings through a grid
  // of its triangles, the solid-angle sum taking only the probes whose ray meets an edge.
  std::vector<std::optional<detail::CrossingGrid>> grids(closed.size());
  for (std::size_t j = 0; j < closed.size(); ++j) {
    const auto c = static_cast<std::size_t>(closed[j].component);
    const long long size = w.start[c + 1] - w.start[c];
    std::vector<std::array<double, 3>> probes;
    for (std::size_t i = 0; i < closed.size(); ++i) {
      if (i != j && InBox(closed[j], closed[i].probe)) probes.push_back(closed[i].probe);
    }
    const auto work = static_cast<long long>(probes.size()) * size;
    if (size >= kGridTriangles && work >= kGridWork) grids[j].emplace(w, closed[j].component, probes);
  }
  std::vector<int> depth(closed.size(), 0);
  for (std::size_t i = 0; i < closed.size(); ++i) {
    for (std::size_t j = 0; j < closed.size(); ++j) {
      if (i == j || !InBox(closed[j], closed[i].probe)) continue;
      std::optional<int> crossings;
      if (grids[j]) crossings = grids[j]->Winding(w, w.flip, closed[i].probe);
      const double n = crossings ? static_cast<double>(*crossings)
                                 : detail::WindingNumber(w, closed[j].component, w.flip, closed[i].probe);
      if (std::fabs(n) > 0.5) ++depth[i];
    }
  }
  int cavities = 0;
  for (std::size_t i = 0; i < closed.size(); ++i) {
    const bool inward = depth[i] % 2 == 1;
    if (inward) ++cavities;
    const double v = closed[i].volume;
    if ((inward && v > 0.0) || (!inward && v < 0.0)) Invert(w, closed[i].component);
  }
  return cavities;
}

}  // namespace

VexCldOrientReport FixOrientation(VexCldMeshCleaner::T_Mesh& mesh) {
  detail::ComponentWalk w = detail::WalkComponents(mesh);
  VexCldOrientReport report;
  report.cavities = ChooseOrientations(w);
  std::vector<unsigned char> changed(static_cast<std::size_t>(w.ComponentCount()), 0);
  for (int t = 1; t <= w.triangleCount; ++t) {
    if (w.valid[Index(t)] == 0 || w.flip[Index(t)] == 0) continue;
    report.flippedTriangles.push_back(t);
    changed[static_cast<std::size_t>(w.componentOf[Index(t)])] = 1;
  }
  for (int c = 0; c < w.ComponentCount(); ++c) {
    const auto& contradictions = w.contradictions[static_cast<std::size_t>(c)];
    if (contradictions.empty()) {
      ++report.orientedComponents;
      report.changedComponents += changed[static_cast<std::size_t>(c)];
      continue;
    }
    VexCldNonOrientableComponent n;
    n.largestTriangle = w.largest[static_cast<std::size_t>(c)];
    n.triangleCount = w.start[static_cast<std::size_t>(c) + 1] - w.start[static_cast<std::size_t>(c)];
    for (const auto& [t, k] : contradictions) {
      const auto& corners = w.corners[Index(t)];
      const int a = corners[static_cast<std::size_t>(k)];
      const int b = corners[static_cast<std::size_t>((k + 1) % 3)];
      n.contradictions.push_back(
          {t, w.links[Index(t)][static_cast<std::size_t>(k)], std::min(a, b), std::max(a, b)});
    }
    report.nonOrientable.push_back(std::move(n));
  }
  for (const int t : report.flippedTriangles) {
    const auto& c = w.corners[Index(t)];
    const int swapped[3] = {c[0], c[2], c[1]};
    mesh.SetTriangle(t, swapped);
  }
  return report;
}

}  // namespace vexcld::repair
