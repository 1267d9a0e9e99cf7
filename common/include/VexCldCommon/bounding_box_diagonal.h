// The size of a point array: the diagonal of the box that bounds its finite points.
#ifndef VEXCLD_COMMON_BOUNDING_BOX_DIAGONAL_H
#define VEXCLD_COMMON_BOUNDING_BOX_DIAGONAL_H

#include <cstddef>

namespace vexcld::common {

// The length of the diagonal of the axis-aligned box around the points of xyz (point v at
// xyz[3 v], xyz[3 v + 1], xyz[3 v + 2]) whose three coordinates are finite; the others are
// left out. 0 for no such point or one. Computed without overflow on the way: infinite only
// when the length itself is beyond the largest double. A weld distance given as a fraction
// of the model's size is that fraction of this length.
double GetFiniteBoxDiagonal(const double* xyz, std::size_t count);

}  // namespace vexcld::common

#endif
