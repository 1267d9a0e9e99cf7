// Distinct used vertices at exactly equal coordinates.
//
// The vertices are taken in triangle and corner order, each once. The vertex first taken at
// a point is the kept vertex of every later one at it. Points are equal under the rule of
// equal_points.h: 0.0 and -0.0 are one coordinate, and a coordinate that is not a number
// equals nothing, so such a vertex never pairs and is set aside at once.
//
// The grouping runs in two steps, both linear:
// - While the vertices are taken, a small direct-mapped table of the points met last, which
//   stays in the cache, answers the repeats of a point that come soon after it (a mesh is
//   written in an order that keeps neighbours close: in a soup, the other corners at a point
//   follow within a row or two of triangles). A vertex it answers is noted against the
//   candidate found there; every other vertex becomes a candidate itself.
// - The candidates are then grouped by WeldPoints, which splits them into cache-sized parts
//   instead of probing one large table at random, and gives each the first candidate equal
//   to it, in taking order.
// The first vertex taken at a point misses the recent table (nothing before it was at that
// point), so it is the first candidate there; every vertex at the point, candidate or not,
// resolves to it. The records are those that ordered maps of points would give.
#include "../mesh/result_array.h"
#include "../mesh/visiting_rule.h"

#include <VexCldCommon/equal_points.h>
#include <VexCldCommon/point_weld.h>
#include <VexFoundation/VexCldBitsArray.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using vexcld::common::CoordinateBits;
using vexcld::common::PointHash;

// The points of the candidates met last, each under its hash, in a table of 256 KiB.
class RecentPoints {
 public:
  RecentPoints() : _slots(new Slot[kSlots]) {
    for (std::size_t i = 0; i < kSlots; ++i) _slots[i].candidate = kNone;
  }

  // The candidate filed at the point, or kNone when it is not among the recent ones.
  std::uint32_t Find(const std::uint64_t (&bits)[3], std::uint64_t hash) const {
    const Slot& s = _slots[hash & (kSlots - 1)];
    const bool same = s.bits[0] == bits[0] && s.bits[1] == bits[1] && s.bits[2] == bits[2];
    return same ? s.candidate : kNone;
  }

  void Note(const std::uint64_t (&bits)[3], std::uint64_t hash, std::uint32_t candidate) {
    Slot& s = _slots[hash & (kSlots - 1)];
    s.bits[0] = bits[0];
    s.bits[1] = bits[1];
    s.bits[2] = bits[2];
    s.candidate = candidate;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

 private:
  static constexpr std::size_t kSlots = 8192;

  // A point as the bits of its coordinates (-0.0 folded onto 0.0, so that equal points
  // have equal bits) and its candidate; kNone marks an empty slot.
  struct alignas(32) Slot {
    std::uint64_t bits[3];
    std::uint32_t candidate;
  };

  std::unique_ptr<Slot[]> _slots;
};

// The taken vertices, as (vertex, candidate) pairs in taking order, and the candidates.
class TakenVertices {
 public:
  // Room for `taken` vertices (address space: pages are touched as vertices arrive), and
  // for about `expectedPoints` candidates before their arrays grow.
  TakenVertices(std::size_t taken, std::size_t expectedPoints)
      : _pairs(new int[2 * std::max<std::size_t>(taken, 1)]) {
    // A little headroom: meshes with slightly more points than expected (an open surface, a
    // few defects, repeats the recent table missed) would otherwise double the arrays at the
    // very end and hold both copies.
    const std::size_t room = expectedPoints + expectedPoints / 8 + 1024;
    _xyz.reserve(3 * room);
    _vertices.reserve(room);
  }

  void Add(int vertex, const double (&xyz)[3]) {
    if (std::isnan(xyz[0]) || std::isnan(xyz[1]) || std::isnan(xyz[2])) return;
    std::uint64_t bits[3];
    for (int k = 0; k < 3; ++k) bits[k] = CoordinateBits(xyz[k]);
    const std::uint64_t hash = PointHash(xyz);
    std::uint32_t candidate = _recent.Find(bits, hash);
    if (candidate == RecentPoints::kNone) {
      candidate = static_cast<std::uint32_t>(_vertices.size());
      _xyz.insert(_xyz.end(), xyz, xyz + 3);
      _vertices.push_back(vertex);
      _recent.Note(bits, hash, candidate);
    }
    _pairs[2 * _count] = vertex;
    _pairs[2 * _count + 1] = static_cast<int>(candidate);
    ++_count;
  }

  // Turns the pairs into the records (duplicate, kept), in taking order, and returns their
  // number; the pairs array then holds them.
  std::size_t Resolve() {
    if (_count == 0) return 0;
    std::unique_ptr<std::uint32_t[]> first =
        vexcld::common::WeldPoints(_xyz.data(), _vertices.size(), 1);
    std::size_t records = 0;
    for (std::size_t i = 0; i < _count; ++i) {
      const int vertex = _pairs[2 * i];
      const int kept = _vertices[first[static_cast<std::uint32_t>(_pairs[2 * i + 1])]];
      if (kept == vertex) continue;  // the first vertex taken at its point
      _pairs[2 * records] = vertex;
      _pairs[2 * records + 1] = kept;
      ++records;
    }
    return records;
  }

  // The pairs array, for the caller to keep or copy.
  std::unique_ptr<int[]>& Pairs() { return _pairs; }
  std::size_t Count() const { return _count; }

 private:
  std::unique_ptr<int[]> _pairs;
  std::size_t _count = 0;
  std::vector<double> _xyz;   // the candidates' points, in taking order
  std::vector<int> _vertices; // the candidates' vertices
  RecentPoints _recent;
};

// Takes every used vertex once, in triangle and corner order. Corner ids outside 1..vertex
// count are passed over. The triangle count is the one the taken array was sized for.
void TakeVertices(vexcld::Mesh& mesh, unsigned char activeOnly, int vertexCount,
                  int triangleCount, VexCldBitsArray& visited, TakenVertices& taken) {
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
      taken.Add(v, xyz);
    }
  }
}

// Sorts the records by duplicate (each duplicate occurs once).
void SortRecords(int* records, std::size_t count) {
  bool ascending = true;
  for (std::size_t i = 1; i < count && ascending; ++i) {
    ascending = records[2 * (i - 1)] < records[2 * i];
  }
  if (ascending) return;  // a soup's duplicates ascend already
  std::vector<std::pair<int, int>> sorted(count);
  for (std::size_t i = 0; i < count; ++i) sorted[i] = {records[2 * i], records[2 * i + 1]};
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < count; ++i) {
    records[2 * i] = sorted[i].first;
    records[2 * i + 1] = sorted[i].second;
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
  const int triangleCount = _mesh->GetTriangleCount();
  const std::size_t triangles = static_cast<std::size_t>(triangleCount > 0 ? triangleCount : 0);
  const std::size_t most = std::min(static_cast<std::size_t>(vertexCount), 3 * triangles);
  // A closed surface has about half as many points as triangles, whether its triangles
  // share vertices or arrive as a soup.
  TakenVertices taken(most, std::min(most, triangles / 2));
  TakeVertices(*_mesh, activeOnly, vertexCount, triangleCount, visited, taken);
  const std::size_t records = taken.Resolve();
  if (records == 0) return 0;
  std::unique_ptr<int[]>& array = taken.Pairs();
  SortRecords(array.get(), records);
  // The pairs array becomes the result when the records fill most of what was touched;
  // otherwise the records are copied into an array of their size.
  if (2 * records < taken.Count()) {
    std::unique_ptr<int[]> exact(new int[2 * records]);
    std::copy(array.get(), array.get() + 2 * records, exact.get());
    array.swap(exact);
  }
  pairs = array.release();
  return static_cast<int>(records);
}
