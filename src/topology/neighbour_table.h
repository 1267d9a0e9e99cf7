// The neighbour slots, visiting rule and orientation byte of triangles 1..count, read once in
// id order for the whole-mesh zone scans. Their growth meets triangles far from id order;
// from the table each one met costs one record (one cache line) instead of calls into the
// mesh that each touch several of its arrays.
#ifndef VEXCLD_SRC_TOPOLOGY_NEIGHBOUR_TABLE_H
#define VEXCLD_SRC_TOPOLOGY_NEIGHBOUR_TABLE_H

#include <cstddef>
#include <memory>
#include <vector>

#include <VexFoundation/VexCldBitsArray.h>

#include "traversal.h"

namespace vexcld {

class VexCldNeighbourTable {
 public:
  // One IsActiveTriangle or IsValidTriangle per triangle, and one GetTriangle per taken one:
  // the growth reads only taken triangles, and of the others only that they are not taken.
  VexCldNeighbourTable(Mesh& mesh, unsigned int count, unsigned char activeOnly)
      : _records(new Record[static_cast<std::size_t>(count) + 1u]) {
    int vertices[3];
    for (unsigned int t = 1; t <= count; ++t) {
      Record& r = _records[t];
      const int id = static_cast<int>(t);
      r.taken = IsTakenTriangle(mesh, id, activeOnly) ? 1 : 0;
      r.byte = 0;
      r.neighbours[0] = r.neighbours[1] = r.neighbours[2] = 0;
      if (r.taken != 0) mesh.GetTriangle(id, vertices, r.neighbours, r.byte);
    }
  }

  // For t in 1..count: its neighbour slots and byte as GetTriangle answers them (taken t
  // only), and whether the visiting rule takes it.
  const int* Neighbours(int t) const { return _records[static_cast<std::size_t>(t)].neighbours; }
  unsigned char Byte(int t) const { return _records[static_cast<std::size_t>(t)].byte; }
  bool IsTaken(int t) const { return _records[static_cast<std::size_t>(t)].taken != 0; }

 private:
  struct Record {
    int neighbours[3];
    unsigned char byte;
    unsigned char taken;
  };
  // Entry 0 unused; written in full by the constructor, so never zero-filled first.
  std::unique_ptr<Record[]> _records;
};

// The plain connected growth over the table: breadth first, each neighbour met is marked and
// joins when taken, as GrowConnected does over the mesh.
inline void GrowConnectedInTable(const VexCldNeighbourTable& table, VexCldBitsArray& marks,
                                 unsigned int count, std::vector<int>& zone) {
  for (std::size_t i = 0; i < zone.size(); ++i) {
    const int* n = table.Neighbours(zone[i]);
    for (int k = 0; k < 3; ++k) {
      const int u = n[k];
      if (u == 0 || marks.IsSet(static_cast<unsigned int>(u))) continue;
      if (!InMarkRange(u, count)) continue;  // never joins, and the marks cannot hold it
      marks.SetInRange(static_cast<unsigned int>(u));
      if (table.IsTaken(u)) zone.push_back(u);
    }
  }
}

}  // namespace vexcld

#endif
