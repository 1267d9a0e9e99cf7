// The winding number of a closed triangle surface around a point.
#ifndef VEXCLD_REPAIR_SRC_WINDING_NUMBER_H
#define VEXCLD_REPAIR_SRC_WINDING_NUMBER_H

#include <array>

#include "component_walk.h"

namespace vexcld::repair::detail {

// The sum of the signed solid angles of the component's triangles seen from p, over 4 pi,
// each triangle taken with its winding as stored and turned when flip says so: about +-1
// inside a consistent closed surface, 0 outside. Linear in the component's size.
double WindingNumber(const ComponentWalk& walk, int component, const LargeVector<unsigned char>& flip,
                     const std::array<double, 3>& p);

}  // namespace vexcld::repair::detail

#endif
