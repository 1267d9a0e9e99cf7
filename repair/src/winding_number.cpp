// Winding number by the solid angle of each triangle (the half-angle tangent formula, which
// needs no special case for a point near a triangle's plane).
#include "winding_number.h"

#include <cmath>

#include "VexCldCommon/vector_math.h"

namespace vexcld::repair::detail {

// Sums the signed solid angle that each triangle of one component subtends at p, then scales the
// total to full turns. The result is left unrounded, and a component with no triangles gives 0.
double WindingNumber(const ComponentWalk& walk, int component, const LargeVector<unsigned char>& flip,
                     const std::array<double, 3>& p) {
  using vexcld::common::Cross;
  using vexcld::common::Difference;
  using vexcld::common::Dot;
  using vexcld::common::Length;
  const auto c = static_cast<std::size_t>(component);
  double sum = 0.0;
  for (int q = walk.start[c]; q < walk.start[c + 1]; ++q) {
    const int t = walk.order[static_cast<std::size_t>(q)];
    const auto i = static_cast<std::size_t>(t - 1);
    const auto& corners = walk.corners[i];
    double a[3];
    double b[3];
    double d[3];
    // Corner ids count from 1, hence the - 1; taking p as the origin lets the formula use plain
    // vectors.
    Difference(walk.points[static_cast<std::size_t>(corners[0] - 1)].data(), p.data(), a);
    Difference(walk.points[static_cast<std::size_t>(corners[1] - 1)].data(), p.data(), b);
    Difference(walk.points[static_cast<std::size_t>(corners[2] - 1)].data(), p.data(), d);
    const double la = Length(a);
    const double lb = Length(b);
    const double ld = Length(d);
    double bd[3];
    Cross(b, d, bd);
    const double numerator = Dot(a, bd);
    const double denominator = la * lb * ld + Dot(a, b) * ld + Dot(a, d) * lb + Dot(b, d) * la;
    // atan2 keeps the quadrant when the denominator is negative, where the solid angle exceeds pi.
    // With p exactly on a corner both arguments are 0 and the triangle adds 0.
    const double angle = 2.0 * std::atan2(numerator, denominator);
    // The two marks cancel when both are set.
    const bool turned = (walk.reversed[i] != 0) != (flip[i] != 0);
    sum += turned ? -angle : angle;
  }
  // Seen from the centre of a regular octahedron, each of 8 faces gives 2 * atan2(1, 1) = pi/2, so
  // 4 pi / 4 pi = 1.
  return sum / (4.0 * 3.14159265358979323846);
}

}  // namespace vexcld::repair::detail
