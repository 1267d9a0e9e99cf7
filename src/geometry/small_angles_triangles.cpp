// Triangles with a corner angle at or below a limit.
#include "../mesh/result_array.h"
#include "taken_triangles.h"

#include <VexCldCommon/vector_math.h>

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// The comparison |e[i]| |e[j]| sin >= |e[i] x e[j]| takes three square roots per corner. Its
// squares, |e[i]|^2 |e[j]|^2 sin^2 against |e[i] x e[j]|^2, carry a relative rounding error
// of a few units in the last place on either side; when they differ by far more than that
// (kMargin) and all values stay well inside the normal range, they give the same answer and
// the roots are not taken. Otherwise the roots are compared as they are.
constexpr double kMargin = 1e-12;
constexpr double kTiny = 1e-290;
constexpr double kHuge = 1e290;

bool InRange(double x) { return x >= kTiny && x <= kHuge; }  // false for NaN

// 1 or 0 when the squares decide, -1 when the roots must.
int DecideBySquares(double squaredI, double squaredJ, double sine2, double cross2) {
  const double product = squaredI * squaredJ;
  const double reach2 = product * sine2;
  if (!InRange(product) || !InRange(reach2) || !InRange(cross2)) return -1;
  if (reach2 > cross2 * (1.0 + kMargin)) return 1;
  if (reach2 < cross2 * (1.0 - kMargin)) return 0;
  return -1;
}

}  // namespace

int VexCldMeshCleaner::GetSmallAnglesTriangles(double angle, int*& triangles,
                                                unsigned char activeOnly) {
  vexcld::ReleaseArray(triangles);
  if (_mesh == nullptr) return 0;
  const double sine = std::sin(angle * kDegreesToRadians);  // once per call
  // Squares lose the sign: only a positive sine whose square stays normal may use them.
  const double sine2 = sine * sine;
  const bool bySquares = sine > 0.0 && InRange(sine2);
  VexCldIntList list(vexcld::kListPage);
  vexcld::ForEachTakenTriangle(*_mesh, activeOnly, [&](int t, const int*, const double (*p)[3]) {
    using namespace vexcld::common;
    // Edge vectors head to tail: e[k] runs from corner k to corner k + 1.
    double e[3][3];
    double squared[3];
    for (int k = 0; k < 3; ++k) {
      Difference(p[_Next(k)], p[k], e[k]);
      squared[k] = SquaredLength(e[k]);
    }
    // |e[i] x e[j]| = |e[i]| |e[j]| sin of the angle at corner j, the corner between them.
    for (int i = 0; i < 3; ++i) {
      const int j = _Next(i);
      double cross[3];
      Cross(e[i], e[j], cross);
      const double cross2 = SquaredLength(cross);
      int small = bySquares ? DecideBySquares(squared[i], squared[j], sine2, cross2) : -1;
      if (small < 0) {
        // not strict; false for NaN
        small = std::sqrt(squared[i]) * std::sqrt(squared[j]) * sine >= std::sqrt(cross2) ? 1 : 0;
      }
      if (small != 0) {
        list.Append(t);
        return;  // the first small corner decides
      }
    }
  });
  return vexcld::HandOut(list, triangles);
}
