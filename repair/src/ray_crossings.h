// The winding number of a closed component around a point by the signed crossings of a ray
// along +x, found through a grid over the component's triangles in the y-z plane: for the
// nesting test when many points are tested against one large component. Only the cells that
// the points to be tested fall in are filled.
#ifndef VEXCLD_REPAIR_SRC_RAY_CROSSINGS_H
#define VEXCLD_REPAIR_SRC_RAY_CROSSINGS_H

#include <array>
#include <optional>
#include <vector>

#include "component_walk.h"

namespace vexcld::repair::detail {

class CrossingGrid {
 public:
  // The grid of the component's triangles over the cells of probes; building it reads them
  // once, on several threads for a large component (the grid does not depend on their number).
  CrossingGrid(const ComponentWalk& walk, int component, const std::vector<std::array<double, 3>>& probes);

  // The winding number as the sum, over the triangles the ray from p along +x crosses, of +1
  // or -1 by the side their winding (turned where flip says so) faces; the same integer as
  // the solid-angle sum of a closed surface. None when the ray meets an edge, a vertex or a
  // triangle seen edge-on, or p lies on the surface, and for a p in a cell of no probe: the
  // caller then sums the solid angles.
  std::optional<int> Winding(const ComponentWalk& walk, const LargeVector<unsigned char>& flip,
                             const std::array<double, 3>& p) const;

 private:
  // The cell of p, none beyond the grid.
  std::optional<std::size_t> CellOf(const std::array<double, 3>& p) const;
  // The index of cell in _filled, -1 when it holds no probe.
  int FilledSlot(std::size_t cell) const;

  double _lowY = 0.0, _lowZ = 0.0, _cellY = 1.0, _cellZ = 1.0;
  int _cells = 1;                // per side
  std::vector<std::size_t> _filled;  // the cells of the probes (y * _cells + z), increasing
  std::vector<int> _start;       // per filled cell: where its triangles begin in _triangles
  std::vector<int> _triangles;   // triangle ids, filled cell by filled cell
};

}  // namespace vexcld::repair::detail

#endif
