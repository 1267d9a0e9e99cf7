// The longest edge of the mesh.
#include "taken_triangles.h"

#include <cmath>

double VexCldMeshCleaner::GetMaxEdgeLength(unsigned char activeOnly) {
  if (_mesh == nullptr) return 0.0;
  double longest = 0.0;  // squared: only the order matters until the end
  vexcld::ForEachTakenTriangle(
      *_mesh, activeOnly, [&](int t, const int* neighbours, const double (*p)[3]) {
        for (int k = 0; k < 3; ++k) {
          // A shared edge belongs to the lower id across it, taken or not.
          if (neighbours[k] != 0 && neighbours[k] < t) continue;
          const double* a = p[k];
          const double* b = p[_Next(k)];
          const double dx = b[0] - a[0];
          const double dy = b[1] - a[1];
          const double dz = b[2] - a[2];
          const double squared = dx * dx + dy * dy + dz * dz;
          if (squared > longest) longest = squared;  // false for a value that is not a number
        }
      });
  return std::sqrt(longest);
}
