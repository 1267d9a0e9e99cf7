// Visited marks over triangle ids and the plain breadth-first growth across neighbour links,
// shared by the connectivity and orientation queries.
#ifndef VEXCLD_SRC_TOPOLOGY_TRAVERSAL_H
#define VEXCLD_SRC_TOPOLOGY_TRAVERSAL_H

#include <VexFoundation/VexCldBitsArray.h>

#include "../mesh/result_array.h"

namespace vexcld {

// Whether t lies in 1..count, the ids that the marks can hold.
inline bool InMarkRange(int t, unsigned int count) {
  return static_cast<unsigned int>(t) - 1u < count;
}

// Reads GetTriangleCount() into count and sizes the marks to it, all clear. False when the
// marks cannot be had. A negative count is taken as no triangles.
inline bool SizeMarks(Mesh& mesh, VexCldBitsArray& marks, unsigned int& count) {
  const int triangles = mesh.GetTriangleCount();
  count = triangles > 0 ? static_cast<unsigned int>(triangles) : 0u;
  return marks.SetSize(count, 0) != 0;
}

// Marks t; ids outside 1..count cannot be held and are left alone.
inline void Mark(VexCldBitsArray& marks, int t, unsigned int count) {
  if (InMarkRange(t, count)) marks.SetInRange(static_cast<unsigned int>(t));
}

// Grows the zone whose first entries the list holds: every entry in turn is read and each of
// its neighbours, in slot order, is marked when first met and appended when it is taken.
// An id outside 1..count is never appended, whatever the mesh says of it: the marks could not
// stop it from being queued again and again.
inline void GrowConnected(Mesh& mesh, VexCldBitsArray& marks, unsigned int count,
                          VexCldIntList& list, unsigned char activeOnly) {
  int vertices[3];
  int neighbours[3];
  unsigned char orientation = 0;
  for (int i = 1; i <= list.Size(); ++i) {
    mesh.GetTriangle(list.Get(i), vertices, neighbours, orientation);
    for (int k = 0; k < 3; ++k) {
      const int u = neighbours[k];
      if (u == 0 || marks.IsSet(static_cast<unsigned int>(u))) continue;
      Mark(marks, u, count);
      if (IsTakenTriangle(mesh, u, activeOnly) && InMarkRange(u, count)) list.Append(u);
    }
  }
}

}  // namespace vexcld

#endif
