// The triangulation of a hole's polygon that minimises first the largest dihedral angle and
// then the total area, by dynamic programming over the polygon; internal to the repair library.
#ifndef VEXCLD_REPAIR_SRC_HOLE_TRIANGULATION_H
#define VEXCLD_REPAIR_SRC_HOLE_TRIANGULATION_H

#include <array>
#include <cstdint>
#include <vector>

namespace vexcld::repair::detail {

using Point3 = std::array<double, 3>;

// A polygon of n >= 3 points in patch order: triangle (i, k, j), i < k < j, is wound
// points[i], points[k], points[j], so edge e (point e to point e + 1, the last to the first)
// is run forward by the patch. rimNormals[e] is the unit normal of the triangle across edge e,
// zero when there is none (or it has no normal).
// chordTaken[i * n + j] (i < j) is non-zero when points i and j are joined already, so that a
// patch edge between them is refused; only entries of two points not next to each other on
// the polygon are read.
struct HolePolygon {
  std::vector<Point3> points;
  std::vector<Point3> rimNormals;
  std::vector<std::uint8_t> chordTaken;
};

// The triangles of the best triangulation as index triples (i, k, j) into points, or empty
// when every triangulation uses a taken chord.
std::vector<std::array<int, 3>> TriangulateHole(const HolePolygon& polygon);

// The unit normal of triangle a, b, c; zero when it has no area (or is not finite).
Point3 UnitNormal(const Point3& a, const Point3& b, const Point3& c);

}  // namespace vexcld::repair::detail

#endif
