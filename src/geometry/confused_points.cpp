// Distinct used vertices at exactly equal coordinates.
//
// The vertices are taken in triangle and corner order, each once, and looked up by their
// point in a hash table of the points met so far: a point already there makes the vertex a
// duplicate of the vertex first taken at it. This gives the records that ordered maps of
// points would give, at linear cost. Coordinates compare as doubles, so 0.0 and -0.0 are
// one point; a coordinate that is not a number equals nothing, so such a vertex never pairs.
#include "../mesh/result_array.h"

#include <VexFoundation/VexCldBitsArray.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Bits of a coordinate with -0.0 folded onto 0.0, so that equal numbers have equal bits.
std::uint64_t CoordinateBits(double c) {
  if (c == 0.0) c = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &c, sizeof bits);
  return bits;
}

std::uint64_t Rotate(std::uint64_t h, int by) { return (h << by) | (h >> (64 - by)); }

std::uint64_t PointHash(const double xyz[3]) {
  std::uint64_t h = CoordinateBits(xyz[0]) * 0x9E3779B97F4A7C15ull;
  h ^= Rotate(CoordinateBits(xyz[1]) * 0xC2B2AE3D27D4EB4Full, 21);
  h ^= Rotate(CoordinateBits(xyz[2]) * 0x165667B19E3779F9ull, 42);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

bool IsPoint(const double xyz[3]) {
  return xyz[0] == xyz[0] && xyz[1] == xyz[1] && xyz[2] == xyz[2];  // false for NaN
}

// Open addressing with linear probing over the points met so far, kept at most half full.
class PointTable {
 public:
  explicit PointTable(std::size_t expectedPoints) {
    std::size_t slots = 1024;
    while (slots < 2 * expectedPoints) slots *= 2;
    Resize(slots);
    _points.reserve(expectedPoints);
  }

  // The vertex first taken at xyz; 0 when the point is new, which files vertex there.
  int Take(const double xyz[3], int vertex) {
    std::size_t slot = static_cast<std::size_t>(PointHash(xyz) >> _shift);
    for (;;) {
      const std::uint32_t entry = _slots[slot];
      if (entry == 0) break;
      const Point& p = _points[entry - 1];
      if (p.xyz[0] == xyz[0] && p.xyz[1] == xyz[1] && p.xyz[2] == xyz[2]) return p.vertex;
      slot = (slot + 1) & _mask;
    }
    _points.push_back({{xyz[0], xyz[1], xyz[2]}, vertex});
    _slots[slot] = static_cast<std::uint32_t>(_points.size());
    if (2 * _points.size() > _slots.size()) Rehash();
    return 0;
  }

 private:
  struct Point {
    double xyz[3];
    int vertex;  // the first vertex taken at this point
  };

  void Resize(std::size_t slots) {
    _slots.assign(slots, 0u);
    _mask = slots - 1;
    _shift = 64;
    for (std::size_t s = slots; s > 1; s >>= 1) --_shift;
  }

  void Rehash() {
    Resize(2 * _slots.size());
    for (std::size_t i = 0; i < _points.size(); ++i) {
      std::size_t slot = static_cast<std::size_t>(PointHash(_points[i].xyz) >> _shift);
      while (_slots[slot] != 0) slot = (slot + 1) & _mask;
      _slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::vector<Point> _points;
  std::vector<std::uint32_t> _slots;  // 1 + index into _points, 0 for an empty slot
  std::size_t _mask = 0;
  int _shift = 64;
};

using Record = std::pair<int, int>;  // duplicate, kept

// Takes every used vertex once, in triangle and corner order, and files a record for each
// one whose point was met before. Corner ids outside 1..vertex count are passed over.
void CollectRecords(vexcld::Mesh& mesh, unsigned char activeOnly, int vertexCount,
                    VexCldBitsArray& visited, std::vector<Record>& records) {
  const int triangleCount = mesh.GetTriangleCount();
  // Upper bound on the vertices taken; a soup of separate triangles has a sixth as many
  // points when closed, a shared-vertex mesh as many, and the table grows to fit either.
  const std::size_t taken =
      std::min<std::size_t>(static_cast<std::size_t>(vertexCount),
                            3 * static_cast<std::size_t>(triangleCount > 0 ? triangleCount : 0));
  PointTable table(taken / 6);
  for (int t = 1; t <= triangleCount; ++t) {
    int vertices[3];
    int neighbours[3];
    unsigned char orientation = 0;
    mesh.GetTriangle(t, vertices, neighbours, orientation);  // removed triangles count too
    for (int k = 0; k < 3; ++k) {
      const int v = vertices[k];
      if (v < 1 || v > vertexCount) continue;
      if (activeOnly != 0 && mesh.IsActiveVertex(v) == 0) continue;  // not marked: asked again
      if (visited.IsSet(static_cast<unsigned int>(v))) continue;
      visited.SetInRange(static_cast<unsigned int>(v));
      double xyz[3];
      mesh.GetVertexCoordinates(v, xyz);
      if (!IsPoint(xyz)) continue;
      const int kept = table.Take(xyz, v);
      if (kept != 0) records.emplace_back(v, kept);
    }
  }
}

}  // namespace

int VexCldMeshCleaner::GetConfusedPoints(int*& pairs, unsigned char activeOnly) {
  vexcld::ReleaseArray(pairs);
  if (_mesh == nullptr) return 0;
  const int vertexCount = _mesh->GetVertexCount();
  if (vertexCount < 1) return 0;  // no corner id can be taken
  VexCldBitsArray visited;
  if (visited.SetSize(static_cast<unsigned int>(vertexCount), 0) == 0) return 0;
  std::vector<Record> records;
  CollectRecords(*_mesh, activeOnly, vertexCount, visited, records);
  if (records.empty()) return 0;
  // Each vertex is taken once, so duplicates are unique; in a soup they already ascend.
  if (!std::is_sorted(records.begin(), records.end())) std::sort(records.begin(), records.end());

  int* array = new int[2 * records.size()];
  for (std::size_t i = 0; i < records.size(); ++i) {
    array[2 * i] = records[i].first;
    array[2 * i + 1] = records[i].second;
  }
  pairs = array;
  return static_cast<int>(records.size());
}
