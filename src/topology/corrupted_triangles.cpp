// Triangles that name one vertex at two or three corners.
#include "../mesh/result_array.h"

unsigned char VexCldMeshCleaner::_IsACorruptedTriangle(int t) {
  if (_mesh == nullptr || t < 1 || t > _mesh->GetTriangleCount()) return 0;
  int v[3];
  int neighbours[3];
  unsigned char orientation = 0;
  _mesh->GetTriangle(t, v, neighbours, orientation);
  // Ids alone decide: equal ids out of range (0 included) make a corrupted triangle too.
  return (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) ? 1 : 0;
}

int VexCldMeshCleaner::GetCorruptedTriangles(int*& triangles, unsigned char activeOnly) {
  vexcld::ReleaseArray(triangles);
  if (_mesh == nullptr) return 0;
  const int count = _mesh->GetTriangleCount();
  VexCldIntList list(vexcld::kListPage);
  for (int t = 1; t <= count; ++t) {
    if (vexcld::IsTakenTriangle(*_mesh, t, activeOnly) && _IsACorruptedTriangle(t) != 0) {
      list.Append(t);
    }
  }
  return vexcld::HandOut(list, triangles);
}
