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
// Cost: the representatives are filed in hash tables of grid cells of edge 2 eps, and a
// point looks for them in the 8 cells about it (a few more where rounding, or coordinates
// beyond 2^52 cells from the origin, make the cells narrower). Representatives are more than
// eps apart, so a cell holds a bounded number of them, and the time is linear (expected, as
// for any hash table) whatever the layout of the points. Coordinates of any size work: cells
// beyond 2^52 cells from the origin shrink to one double each, so no cell number overflows
// and no cell gathers points that are far apart. Scratch: 14 bytes per point and 32 to 64 per
// representative.
//
// Threads: up to `threads` (fewer for few points). Space is cut across x into slabs of
// about as many points each, one per thread, each welded as if it held all the points; then
// one pass in index order measures again the points whose cells reach out of their slab
// and those near a point whose standing (representative or not) came out otherwise, and
// sets their answers. The result is the same for every thread count. That pass is cheap
// when few points lie at the slabs' borders and a changed standing sways only its own
// cluster, as on a mesh; it can cost as much as the weld on one thread when changes run on
// from point to point, as along a line of points closer than eps listed in order along x.
//
// Throws std::length_error above 2^32 - 1 points, std::bad_alloc when its scratch cannot
// be had.
std::unique_ptr<std::uint32_t[]> WeldPointsWithin(const double* xyz, std::size_t count,
                                                  double eps, unsigned int threads);

}  // namespace vexcld::common

#endif
