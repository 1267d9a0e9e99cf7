// Oriented zones: triangles connected through neighbours with the same orientation byte.
#include "traversal.h"

namespace {

// Grows the zone of byte `byte` whose first entry the list holds, breadth first in slot order.
// A taken neighbour is read for its byte; one with the zone's byte joins and is marked.
// Without pending (the seed query) others are left unmarked, to be looked at again from
// another side. With pending (the zone scan) a neighbour that is not taken is marked, and one
// of another byte is filed as a seed of a later zone of the component, unmarked, possibly
// more than once. Ids outside 1..count are never queued: the marks could not hold them.
void GrowOriented(vexcld::Mesh& mesh, VexCldBitsArray& marks, unsigned int count,
                  VexCldIntList& zone, unsigned char byte, VexCldIntList* pending,
                  unsigned char activeOnly) {
  int vertices[3];
  int neighbours[3];
  int candidateVertices[3];
  int candidateNeighbours[3];
  unsigned char orientation = 0;
  unsigned char candidateByte = 0;
  for (int i = 1; i <= zone.Size(); ++i) {
    mesh.GetTriangle(zone.Get(i), vertices, neighbours, orientation);
    for (int k = 0; k < 3; ++k) {
      const int n = neighbours[k];
      if (n == 0 || marks.IsSet(static_cast<unsigned int>(n))) continue;
      if (!vexcld::IsTakenTriangle(mesh, n, activeOnly)) {
        if (pending != nullptr) vexcld::Mark(marks, n, count);
        continue;
      }
      if (!vexcld::InMarkRange(n, count)) continue;
      mesh.GetTriangle(n, candidateVertices, candidateNeighbours, candidateByte);
      if (candidateByte == byte) {
        zone.Append(n);
        marks.SetInRange(static_cast<unsigned int>(n));
      } else if (pending != nullptr) {
        pending->Append(n);
      }
    }
  }
}

// Reads the orientation byte of t.
unsigned char ReadOrientation(vexcld::Mesh& mesh, int t) {
  int vertices[3];
  int neighbours[3];
  unsigned char orientation = 0;
  mesh.GetTriangle(t, vertices, neighbours, orientation);
  return orientation;
}

}  // namespace

int VexCldMeshCleaner::GetOrientedTriangles(int seed, int*& triangles, unsigned char activeOnly) {
  vexcld::ReleaseArray(triangles);
  if (_mesh == nullptr || !vexcld::IsTakenTriangle(*_mesh, seed, activeOnly)) return 0;
  const unsigned char byte = ReadOrientation(*_mesh, seed);
  VexCldBitsArray marks;
  unsigned int count = 0;
  if (!vexcld::SizeMarks(*_mesh, marks, count) || !vexcld::InMarkRange(seed, count)) return 0;
  VexCldIntList list(vexcld::kListPage);
  list.Append(seed);
  marks.SetInRange(static_cast<unsigned int>(seed));
  GrowOriented(*_mesh, marks, count, list, byte, nullptr, activeOnly);
  marks.SetSize(0, 0);
  return vexcld::HandOut(list, triangles);
}

int VexCldMeshCleaner::GetOrientedZones(int*& zones, unsigned char activeOnly) {
  vexcld::ReleaseArray(zones);
  if (_mesh == nullptr) return 0;
  VexCldBitsArray marks;
  unsigned int count = 0;
  if (!vexcld::SizeMarks(*_mesh, marks, count)) return 0;
  VexCldIntList output(vexcld::kZoneListPage);
  VexCldIntList pending(vexcld::kZoneListPage);
  VexCldIntList zone(vexcld::kZoneListPage);
  int component = 0;
  for (unsigned int t = 1; t <= count; ++t) {
    const int id = static_cast<int>(t);
    if (marks.IsSet(t) || !vexcld::IsTakenTriangle(*_mesh, id, activeOnly)) continue;
    ++component;
    pending.Clear();
    pending.Append(id);
    // The component's zones, in the order their seeds were met; repeated seeds are passed
    // over once their zone has claimed them.
    for (int p = 1; p <= pending.Size(); ++p) {
      const int s = pending.Get(p);
      if (marks.IsSet(static_cast<unsigned int>(s))) continue;
      marks.SetInRange(static_cast<unsigned int>(s));
      if (!vexcld::IsTakenTriangle(*_mesh, s, activeOnly)) continue;
      zone.Clear();
      zone.Append(s);
      const unsigned char byte = ReadOrientation(*_mesh, s);
      GrowOriented(*_mesh, marks, count, zone, byte, &pending, activeOnly);
      output.Append(byte);
      output.Append(component);
      output.Append(zone.Size());
      output.Append(zone.Get(1));
    }
  }
  marks.SetSize(0, 0);
  return vexcld::HandOut(output, zones) / 4;
}
