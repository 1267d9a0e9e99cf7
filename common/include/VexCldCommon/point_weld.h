// The weld of a point array: for each point, the first point equal to it.
#ifndef VEXCLD_COMMON_POINT_WELD_H
#define VEXCLD_COMMON_POINT_WELD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vexcld::common {

// For each of the `count` points of xyz (point v at xyz[3 v], xyz[3 v + 1], xyz[3 v + 2]),
// the index of the first point equal to it under the rule of equal_points.h: v itself for
// the first point of each group and for a point with a coordinate that is not a number.
// Runs on up to `threads` threads (fewer for few points); the result is the same for every
// thread count. Throws std::length_error above 2^32 - 1 points, std::bad_alloc when its
// scratch cannot be had.
//
// A mesh loader welds its corner soup so: with first = WeldPoints(xyz, count, jobs), the
// kept points are those with first[v] == v, numbered in index order; a corner naming v
// then names the number of first[v], and the kept points' coordinates, in that order, are
// the welded array.
std::unique_ptr<std::uint32_t[]> WeldPoints(const double* xyz, std::size_t count,
                                            unsigned int threads);

// The step between the two passes of a counting sort by part on several threads: tallies
// holds, for thread t and part p, at tallies[t * parts + p], the count of the items of part
// p in thread t's slice; each becomes the place where that thread's first item of the part
// goes (parts in order, within a part the slices in order). Returns the first place of
// each part and, last, the total.
std::vector<std::size_t> PlaceParts(std::vector<std::uint32_t>& tallies, std::size_t threads,
                                    std::size_t parts);

}  // namespace vexcld::common

#endif
