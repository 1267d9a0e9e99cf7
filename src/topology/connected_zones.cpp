// Connected zones of the whole mesh.
#include <vector>

#include "neighbour_table.h"
#include "traversal.h"

namespace {

// Scans the ids in increasing order and grows a zone from every taken id that no earlier
// zone claimed; record(zone) files each zone, whose ids the zone vector holds in traversal
// order. Returns false when the marks cannot be had. The marks are released on return.
template <typename Record>
bool ScanZones(vexcld::Mesh& mesh, unsigned char activeOnly, Record record) {
  VexCldBitsArray marks;
  unsigned int count = 0;
  if (!vexcld::SizeMarks(mesh, marks, count)) return false;
  const vexcld::VexCldNeighbourTable table(mesh, count, activeOnly);
  std::vector<int> zone;
  for (unsigned int t = 1; t <= count; ++t) {
    if (marks.IsSet(t)) continue;
    marks.SetInRange(t);
    const int id = static_cast<int>(t);
    if (!table.IsTaken(id)) continue;
    zone.clear();
    zone.push_back(id);
    vexcld::GrowConnectedInTable(table, marks, count, zone);
    record(zone);
  }
  marks.SetSize(0, 0);
  return true;
}

}  // namespace

int VexCldMeshCleaner::GetConnectedZones(int*& zones, unsigned char activeOnly) {
  vexcld::ReleaseArray(zones);
  if (_mesh == nullptr) return 0;
  std::vector<int> output;
  const bool scanned = ScanZones(*_mesh, activeOnly, [&output](const std::vector<int>& zone) {
    output.insert(output.end(), {0, 0, static_cast<int>(zone.size()), zone.front()});
  });
  if (!scanned) return 0;
  return vexcld::HandOut(output, zones) / 4;
}

void VexCldMeshCleaner::GetConnectedZones(int*& zones, int& zoneCount, unsigned char activeOnly) {
  vexcld::ReleaseArray(zones);
  zoneCount = 0;
  if (_mesh == nullptr) return;
  std::vector<int> output;
  int number = 0;
  const bool scanned = ScanZones(*_mesh, activeOnly, [&output, &number](const std::vector<int>& zone) {
    output.insert(output.end(), {0, ++number, static_cast<int>(zone.size())});
    output.insert(output.end(), zone.begin(), zone.end());
  });
  if (!scanned) return;
  vexcld::HandOut(output, zones);
  zoneCount = number;
}
