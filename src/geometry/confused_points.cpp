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
inline std::uint64_t CoordinateBits(double c) {
  if (c == 0.0) c = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &c, sizeof bits);
  return bits;
}

inline std::uint64_t Rotate(std::uint64_t h, int by) { return (h << by) | (h >> (64 - by)); }

inline std::uint64_t PointHash(const double xyz[3]) {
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

// A taken vertex and its point.
struct Taken {
  double xyz[3];
  int vertex;
};

// Open addressing with linear probing over the points met so far, kept at most half full.
// A slot holds the point's index in the upper half and a tag from the hash in the lower
// (never 0, so 0 marks an empty slot): most probes that meet another point stop at the tag
// without reading that point.
class PointTable {
 public:
  explicit PointTable(std::size_t expectedPoints) {
    std::size_t slots = 1024;
    while (slots < 2 * expectedPoints) slots *= 2;
    Resize(slots);
    // A little headroom: meshes with slightly more points than expected (an open surface, a
    // few defects) would otherwise double the array at the very end and hold both copies.
    _points.reserve(expectedPoints + expectedPoints / 32 + 1024);
  }

  void Prefetch(std::uint64_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(&_slots[static_cast<std::size_t>(hash >> _shift)]);
#else
    (void)hash;
#endif
  }

  // The vertex first taken at the point; 0 when the point is new, which files it there.
  int Take(const Taken& taken, std::uint64_t hash) {
    const std::uint32_t tag = static_cast<std::uint32_t>(hash) | 1u;
    std::size_t slot = static_cast<std::size_t>(hash >> _shift);
    for (;;) {
      const std::uint64_t entry = _slots[slot];
      if (entry == 0) break;
      if (static_cast<std::uint32_t>(entry) == tag) {
        const Taken& p = _points[static_cast<std::size_t>(entry >> 32)];
        if (p.xyz[0] == taken.xyz[0] && p.xyz[1] == taken.xyz[1] && p.xyz[2] == taken.xyz[2]) {
          return p.vertex;
        }
      }
      slot = (slot + 1) & _mask;
    }
    _slots[slot] = (static_cast<std::uint64_t>(_points.size()) << 32) | tag;
    _points.push_back(taken);
    if (2 * _points.size() > _slots.size()) Rehash();
    return 0;
  }

 private:
  void Resize(std::size_t slots) {
    _slots.assign(slots, 0u);
    _mask = slots - 1;
    _shift = 64;
    for (std::size_t s = slots; s > 1; s >>= 1) --_shift;
  }

  void Rehash() {
    Resize(2 * _slots.size());
    for (std::size_t i = 0; i < _points.size(); ++i) {
      const std::uint64_t hash = PointHash(_points[i].xyz);
      std::size_t slot = static_cast<std::size_t>(hash >> _shift);
      while (_slots[slot] != 0) slot = (slot + 1) & _mask;
      _slots[slot] = (static_cast<std::uint64_t>(i) << 32) | (static_cast<std::uint32_t>(hash) | 1u);
    }
  }

  std::vector<Taken> _points;         // in the order they were met
  std::vector<std::uint64_t> _slots;  // index << 32 | tag, 0 for an empty slot
  std::size_t _mask = 0;
  int _shift = 64;
};

using Record = std::pair<int, int>;  // duplicate, kept

// Vertices are looked up in batches, in the order they were taken: the hashes of a batch
// are computed and their slots prefetched first, so that the cache misses of the table
// overlap instead of following one another.
constexpr int kBatch = 256;

class RecordCollector {
 public:
  RecordCollector(std::size_t expectedPoints, std::vector<Record>& records)
      : _table(expectedPoints), _records(records) {}

  // The slot of the next taken vertex; Add() files it.
  Taken& Next() { return _batch[_filled]; }
  void Add() {
    if (++_filled == kBatch) Flush();
  }

  void Flush() {
    std::uint64_t hashes[kBatch];
    for (int i = 0; i < _filled; ++i) {
      hashes[i] = PointHash(_batch[i].xyz);
      _table.Prefetch(hashes[i]);
    }
    for (int i = 0; i < _filled; ++i) {
      const int kept = _table.Take(_batch[i], hashes[i]);
      if (kept != 0) _records.emplace_back(_batch[i].vertex, kept);
    }
    _filled = 0;
  }

 private:
  PointTable _table;
  std::vector<Record>& _records;
  Taken _batch[kBatch];
  int _filled = 0;
};

// Takes every used vertex once, in triangle and corner order, and files a record for each
// one whose point was met before. Corner ids outside 1..vertex count are passed over.
void CollectRecords(vexcld::Mesh& mesh, unsigned char activeOnly, int vertexCount,
                    VexCldBitsArray& visited, std::vector<Record>& records) {
  const int triangleCount = mesh.GetTriangleCount();
  const std::size_t triangles = static_cast<std::size_t>(triangleCount > 0 ? triangleCount : 0);
  const std::size_t taken = std::min(static_cast<std::size_t>(vertexCount), 3 * triangles);
  // A closed surface has about half as many points as triangles, whether its triangles
  // share vertices or arrive as a soup; the table grows when there are more.
  RecordCollector collector(std::min(taken, triangles / 2), records);
  records.reserve(taken);  // address space only: pages are touched as records arrive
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
      Taken& next = collector.Next();
      mesh.GetVertexCoordinates(v, next.xyz);
      if (!IsPoint(next.xyz)) continue;
      next.vertex = v;
      collector.Add();
    }
  }
  collector.Flush();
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
