// The diagonal of the box around the finite points: one pass for the box, then the length
// of its edges through the three-argument hypot, which neither overflows nor underflows.
#include "VexCldCommon/bounding_box_diagonal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexcld::common {

double GetFiniteBoxDiagonal(const double* xyz, std::size_t count) {
  double low[3];
  double high[3];
  std::fill(low, low + 3, std::numeric_limits<double>::infinity());
  std::fill(high, high + 3, -std::numeric_limits<double>::infinity());
  bool any = false;
  for (std::size_t v = 0; v < count; ++v) {
    const double* p = &xyz[3 * v];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
    any = true;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
  if (!any) return 0.0;
  const double x = high[0] - low[0];
  const double y = high[1] - low[1];
  const double z = high[2] - low[2];
  // An edge beyond the range of doubles; hypot may answer NaN for it (it divides by it).
  if (std::isinf(x) || std::isinf(y) || std::isinf(z)) {
    return std::numeric_limits<double>::infinity();
  }
  return std::hypot(x, y, z);
}

}  // namespace vexcld::common
