// Oriented zones: triangles connected through neighbours with the same orientation byte.
#include <cstddef>
#include <vector>

#include "neighbour_table.h"
#include "traversal.h"

namespace {

// Grows the zone of byte `byte` whose first entry the list holds, breadth first in slot order,
// for the seed query. A taken neighbour is read for its byte; one with the zone's byte joins
// and is marked. Others are left unmarked, to be looked at again from another side. Ids
// outside 1..count are never queued: the marks could not hold them.
void GrowOriented(vexcld::Mesh& mesh, VexCldBitsArray& marks, unsigned int count,
                  VexCldIntList& zone, unsigned char byte, unsigned char activeOnly) {
  int candidateVertices[3];
  int candidateNeighbours[3];
  unsigned char candidateByte = 0;
  vexcld::Grow(mesh, marks, zone, [&mesh, &marks, &candidateVertices, &candidateNeighbours,
                                    &candidateByte, count, byte, activeOnly](int n) {
    if (!vexcld::IsTakenTriangle(mesh, n, activeOnly)) return false;
    if (!vexcld::InMarkRange(n, count)) return false;
    mesh.GetTriangle(n, candidateVertices, candidateNeighbours, candidateByte);
    if (candidateByte == byte) {
      marks.SetInRange(static_cast<unsigned int>(n));
      return true;
    }
    return false;
  });
}

// The zone scan's growth over the table: a neighbour that is not taken is marked, one with
// the zone's byte joins and is marked, and one of another byte is filed in pending as a seed
// of a later zone of the component, unmarked, possibly more than once.
void GrowOrientedInTable(const vexcld::VexCldNeighbourTable& table, VexCldBitsArray& marks,
                         unsigned int count, std::vector<int>& zone, unsigned char byte,
                         std::vector<int>& pending) {
  for (std::size_t i = 0; i < zone.size(); ++i) {
    const int* n = table.Neighbours(zone[i]);
    for (int k = 0; k < 3; ++k) {
      const int u = n[k];
      if (u == 0 || marks.IsSet(static_cast<unsigned int>(u))) continue;
      if (!vexcld::InMarkRange(u, count)) continue;  // never joins nor waits
      if (!table.IsTaken(u)) {
        marks.SetInRange(static_cast<unsigned int>(u));
      } else if (table.Byte(u) == byte) {
        marks.SetInRange(static_cast<unsigned int>(u));
        zone.push_back(u);
      } else {
        pending.push_back(u);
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
  return vexcld::WalkFromSeed(
      _mesh, seed, triangles, activeOnly, [seed, activeOnly](vexcld::Mesh& mesh) {
        const unsigned char byte = ReadOrientation(mesh, seed);  // read before the marks are sized
        return [&mesh, byte, activeOnly](VexCldBitsArray& marks, unsigned int count,
                                         VexCldIntList& list) {
          GrowOriented(mesh, marks, count, list, byte, activeOnly);
        };
      });
}

int VexCldMeshCleaner::GetOrientedZones(int*& zones, unsigned char activeOnly) {
  vexcld::ReleaseArray(zones);
  if (_mesh == nullptr) return 0;
  VexCldBitsArray marks;
  unsigned int count = 0;
  if (!vexcld::SizeMarks(*_mesh, marks, count)) return 0;
  std::vector<int> output;
  {
    const vexcld::VexCldNeighbourTable table(*_mesh, count, activeOnly);
    std::vector<int> pending;
    std::vector<int> zone;
    int component = 0;
    for (unsigned int t = 1; t <= count; ++t) {
      const int id = static_cast<int>(t);
      if (marks.IsSet(t) || !table.IsTaken(id)) continue;
      ++component;
      pending.assign(1, id);
      // The component's zones, in the order their seeds were met; repeated seeds are passed
      // over once their zone has claimed them. Pending entries all lie in 1..count.
      for (std::size_t p = 0; p < pending.size(); ++p) {
        const int s = pending[p];
        if (marks.IsSet(static_cast<unsigned int>(s))) continue;
        marks.SetInRange(static_cast<unsigned int>(s));
        if (!table.IsTaken(s)) continue;
        zone.assign(1, s);
        const unsigned char byte = table.Byte(s);
        GrowOrientedInTable(table, marks, count, zone, byte, pending);
        output.insert(output.end(), {byte, component, static_cast<int>(zone.size()), s});
      }
    }
  }
  marks.SetSize(0, 0);
  return vexcld::HandOut(output, zones) / 4;
}
