// Connected zones of the whole mesh.
#include "traversal.h"

namespace {

// Scans the ids in increasing order and grows a zone from every taken id that no earlier
// zone claimed; record(zone) files each zone, whose ids the zone list holds in traversal
// order. Returns false when the marks cannot be had. The marks are released on return.
template <typename Record>
bool ScanZones(vexcld::Mesh& mesh, unsigned char activeOnly, Record record) {
  VexCldBitsArray marks;
  unsigned int count = 0;
  if (!vexcld::SizeMarks(mesh, marks, count)) return false;
  VexCldIntList zone(vexcld::kZoneListPage);
  for (unsigned int t = 1; t <= count; ++t) {
    if (marks.IsSet(t)) continue;
    marks.SetInRange(t);
    const int id = static_cast<int>(t);
    if (!vexcld::IsTakenTriangle(mesh, id, activeOnly)) continue;
    zone.Clear();
    zone.Append(id);
    vexcld::GrowConnected(mesh, marks, count, zone, activeOnly);
    record(zone);
  }
  marks.SetSize(0, 0);
  return true;
}

}  // namespace

int VexCldMeshCleaner::GetConnectedZones(int*& zones, unsigned char activeOnly) {
  vexcld::ReleaseArray(zones);
  if (_mesh == nullptr) return 0;
  VexCldIntList output(vexcld::kZoneListPage);
  const bool scanned = ScanZones(*_mesh, activeOnly, [&output](const VexCldIntList& zone) {
    output.Append(0);
    output.Append(0);
    output.Append(zone.Size());
    output.Append(zone.Get(1));
  });
  if (!scanned) return 0;
  return vexcld::HandOut(output, zones) / 4;
}

void VexCldMeshCleaner::GetConnectedZones(int*& zones, int& zoneCount, unsigned char activeOnly) {
  vexcld::ReleaseArray(zones);
  zoneCount = 0;
  if (_mesh == nullptr) return;
  VexCldIntList output(vexcld::kZoneListPage);
  int number = 0;
  const bool scanned = ScanZones(*_mesh, activeOnly, [&output, &number](const VexCldIntList& zone) {
    output.Append(0);
    output.Append(++number);
    output.Append(zone.Size());
    for (int i = 1; i <= zone.Size(); ++i) output.Append(zone.Get(i));
  });
  if (!scanned) return;
  vexcld::HandOut(output, zones);
  zoneCount = number;
}
