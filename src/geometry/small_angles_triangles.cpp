// Triangles with a corner angle at or below a limit.
#include "taken_triangles.h"

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

double Length(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

int VexCldMeshCleaner::GetSmallAnglesTriangles(double angle, int*& triangles,
                                                unsigned char activeOnly) {
  vexcld::ReleaseArray(triangles);
  if (_mesh == nullptr) return 0;
  const double sine = std::sin(angle * kDegreesToRadians);  // once per call
  VexCldIntList list(vexcld::kListPage);
  vexcld::ForEachTakenTriangle(*_mesh, activeOnly, [&](int t, const int*, const double (*p)[3]) {
    // Edge vectors head to tail: e[k] runs from corner k to corner k + 1.
    double e[3][3];
    double length[3];
    for (int k = 0; k < 3; ++k) {
      const int next = _Next(k);
      for (int axis = 0; axis < 3; ++axis) e[k][axis] = p[next][axis] - p[k][axis];
      length[k] = Length(e[k]);
    }
    // |e[i] x e[j]| = |e[i]| |e[j]| sin of the angle at corner j, the corner between them.
    for (int i = 0; i < 3; ++i) {
      const int j = _Next(i);
      const double* a = e[i];
      const double* b = e[j];
      const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                               a[0] * b[1] - a[1] * b[0]};
      if (length[i] * length[j] * sine >= Length(cross)) {  // not strict; false for NaN
        list.Append(t);
        return;  // the first small corner decides
      }
    }
  });
  return vexcld::HandOut(list, triangles);
}
