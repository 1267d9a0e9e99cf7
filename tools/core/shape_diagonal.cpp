// The diagonal of the shape's bounding box.
#include "shape_diagonal.h"

#include <cmath>

namespace vexcld::tool {

double ShapeDiagonal(const command::VexCldShape& shape) {
  if (!shape.hasBounds) return 0.0;
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = shape.high[k] - shape.low[k];
    sum += d * d;
  }
  return std::sqrt(sum);
}

}  // namespace vexcld::tool
