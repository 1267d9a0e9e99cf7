// The weld of a point array within a distance: points closer than a tolerance become one.
#ifndef VEXCLD_COMMON_TOLERANCE_WELD_H
#define VEXCLD_COMMON_TOLERANCE_WELD_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexcld::common {

// For each of the `count` points of xyz (point v at xyz[3 v], xyz[3 v + 1], xyz[3 v + 2]),
// the index of the representative of its cluster, the points within `eps` of one another
// joined so:
//
//   The points are taken in index order. A point joins the nearest representative, among
//   those of the points before it, whose distance to it is at most eps; of two at the same
//   distance, the lower index. When none is that close, the point starts a cluster and is
//   its representative: its entry is its own index.
//
// A point joins a representative, never a point that has joined one, so clusters do not
// chain: of points 0, 1, 2 in a row 0.9 eps apart, 1 joins 0 and 2 starts a cluster (it is
// 1.8 eps from 0). Two representatives are always more than eps apart, and a point equal to
// a representative joins it. Points equal to one another join the same representative
// unless a representative closer to them (than the one the first of them joined) starts
// between them in index order.
//
// The distance test: with d the difference of the two points, d.x^2 + d.y^2 + d.z^2 <=
// eps^2, in doubles, summed x + y first and then + z, the differences and eps first scaled
// by one power of two that keeps the squares from overflowing or underflowing. So a point at
// exactly eps along an axis, or at (3, 4, 0) from another with eps = 5, joins it; "nearest"
// compares these same sums.
//
// Edge cases: eps == 0 gives exactly WeldPoints' answer (the first point equal to each
// point, equal infinities included). For eps > 0 a point with a coordinate that is not
// finite (NaN or infinite) is its own representative and no point joins it. An eps that is
// negative or not finite throws std::invalid_argument.
//
// Cost: the representatives are filed in a hash table of grid cells of edge eps, and a point
// looks for representatives in the cells around it (the 27 about its own, more only where
// rounding or coordinates far beyond eps times 2^52 make the cells narrower than eps):
// expected linear time when few representatives share a cell, with memory of 8 bytes per
// point plus 16 per representative. Coordinates of any size work: cells beyond 2^52 eps
// from the origin shrink to one double each, so no cell index overflows and no cell gathers
// points that are far apart. Whether a point is a representative depends on every earlier
// point around it, a chain that may run through all the points, so that choice is made on
// one thread; which representative each other point joins is then found on up to `threads`
// threads (fewer for few points). The result is the same for every thread count. Throws
// std::length_error above 2^32 - 1 points, std::bad_alloc when its scratch cannot be had.
std::unique_ptr<std::uint32_t[]> WeldPointsWithin(const double* xyz, std::size_t count,
                                                  double eps, unsigned int threads);

}  // namespace vexcld::common

#endif
