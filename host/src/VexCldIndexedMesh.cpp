// VexCldIndexedMesh: corner-based adjacency over an indexed triangle set.
//
// Layout, per corner c (0-based; corner c % 3 of triangle c / 3 + 1):
//   _corner[c]      the vertex id at the corner (1-based; 0 once the triangle is removed)
//   _neighbour[c]   the triangle across edge slot c, the edge from corner c to the next
//                   corner of its triangle (1-based; 0 for none)
//   _nextCorner[c]  the next corner of the same vertex in increasing corner order (-1 ends)
// and per vertex the first (_head) and last (_tail) corner of its list. Lists hold the
// corners of valid triangles only and stay sorted, so a vertex's triangles come out in
// increasing id order and the corners of one triangle sit next to each other.
//
// Every use of an undirected edge {a, b} (a != b) has exactly one end corner at a and one
// at b, so walking either vertex's list finds all its uses, each once: at a corner c the
// outgoing slot is c (when the next corner holds b) and the incoming slot is the previous
// corner of c (when that corner holds b).
#include "VexCldIndexedMesh.h"
#include "attribute_store.h"
#include "corner_keys.h"
#include "host_passes.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

using namespace vexcld::host;

namespace {

[[noreturn]] void Refuse(const std::string& what) {
  throw std::invalid_argument("VexCldIndexedMesh: " + what);
}

std::string Str(long long value) { return std::to_string(value); }

// Refuses an array of `size` values that does not hold whole triples (a vertex's coordinates,
// a triangle's corners) or holds more elements than ids reach.
void CheckTriples(std::size_t size, const char* array, const char* values, const char* element,
                  const char* elements, int maxCount) {
  const long long count = static_cast<long long>(size / 3);
  if (size % 3 != 0) {
    Refuse(std::string(array) + " hold " + Str(static_cast<long long>(size)) + " " + values +
           ", not a multiple of 3 (" + element + " " + Str(count + 1) + " is incomplete)");
  }
  if (count > maxCount) {
    Refuse(std::string(element) + " " + Str(static_cast<long long>(maxCount) + 1) +
           " exceeds the id range (at most " + Str(maxCount) + " " + elements + ")");
  }
}

// The forwarded-query hand-out: count ints, a new int[] only when there are some.
unsigned char HandOut(const std::vector<int>& values, int& count, int*& list) {
  if (values.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("VexCldIndexedMesh: result longer than the int range");
  }
  int* out = nullptr;
  if (!values.empty()) {
    out = new int[values.size()];
    std::copy(values.begin(), values.end(), out);
  }
  list = out;
  count = static_cast<int>(values.size());
  return 1;
}

// Refuses corner ids outside 1..vertexCount; "<edit>: <element> <id>" names the edit and its
// triangle. The message is made only on refusal: edits come by the million.
void CheckCornerIds(const int vertices[3], int vertexCount, const char* edit, const char* element,
                    long long id) {
  for (int k = 0; k < 3; ++k) {
    if (vertices[k] < 1 || vertices[k] > vertexCount) {
      Refuse(std::string(edit) + ": " + element + " " + Str(id) + " corner " + Str(k) + " = vertex " +
             Str(vertices[k]) + ", outside 1.." + Str(vertexCount));
    }
  }
}

// Makes room for `extra` more elements without a throw afterwards (AddVertex stays atomic).
template <typename Vector>
void Room(Vector& v, std::size_t extra) {
  if (v.size() + extra > v.capacity()) v.reserve(std::max(v.capacity() * 2, v.size() + extra));
}

// A copy of n values, its pages advised onto huge pages before the copy writes them.
template <typename T>
std::vector<T> CopyAdvised(const T* values, std::size_t n) {
  std::vector<T> copy;
  if (n == 0) return copy;
  copy.reserve(n);
  AdviseHugePages(copy.data(), n * sizeof(T));
  copy.insert(copy.end(), values, values + n);
  return copy;
}

std::vector<double> CopyCoordinates(const double* coordinates, int vertexCount) {
  if (vertexCount < 0) Refuse("vertex count " + Str(vertexCount) + " is negative");
  if (vertexCount > 0 && coordinates == nullptr) {
    Refuse("coordinates are null for " + Str(vertexCount) + " vertices");
  }
  return CopyAdvised(coordinates, 3 * static_cast<std::size_t>(vertexCount));
}

std::vector<int> CopyCorners(const int* corners, int triangleCount) {
  if (triangleCount < 0) Refuse("triangle count " + Str(triangleCount) + " is negative");
  if (triangleCount > VexCldIndexedMesh::kMaxTriangleCount) {
    Refuse("triangle " + Str(static_cast<long long>(VexCldIndexedMesh::kMaxTriangleCount) + 1) +
           " exceeds the id range (at most " + Str(VexCldIndexedMesh::kMaxTriangleCount) +
           " triangles)");
  }
  if (triangleCount > 0 && corners == nullptr) {
    Refuse("corners are null for " + Str(triangleCount) + " triangles");
  }
  return CopyAdvised(corners, 3 * static_cast<std::size_t>(triangleCount));
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

VexCldIndexedMesh::VexCldIndexedMesh(std::vector<double> coordinates, std::vector<int> corners,
                                     int threads)
    : _threads(threads > 0 ? threads : 0), _xyz(std::move(coordinates)), _corner(std::move(corners)) {
  Build();
}

VexCldIndexedMesh::VexCldIndexedMesh(const double* coordinates, int vertexCount, const int* corners,
                                     int triangleCount, int threads)
    : VexCldIndexedMesh(CopyCoordinates(coordinates, vertexCount),
                        CopyCorners(corners, triangleCount), threads) {}

VexCldIndexedMesh::~VexCldIndexedMesh() = default;

void VexCldIndexedMesh::Build() {
  const std::size_t doubles = _xyz.size();
  const std::size_t ints = _corner.size();
  CheckTriples(doubles, "coordinates", "doubles", "vertex", "vertices", kMaxVertexCount);
  CheckTriples(ints, "corners", "ints", "triangle", "triangles", kMaxTriangleCount);
  _vertexCount = static_cast<int>(doubles / 3);
  _triangleCount = static_cast<int>(ints / 3);
  _liveCount = _triangleCount;
  _inputVertexCount = _vertexCount;
  _inputTriangleCount = _triangleCount;
  const int threads = PassThreads();
  ConvertCorners(threads);  // throws on a corner outside the vertex array
  if (_xyz.capacity() != _xyz.size()) _xyz.shrink_to_fit();
  if (_corner.capacity() != _corner.size()) _corner.shrink_to_fit();
  BuildVertexLists(threads);
  MatchAllEdges(threads);
}

// ---- Vertex lists and local re-matching ------------------------------------------------------

void VexCldIndexedMesh::ListInsert(int v, int c) {
  int* next = _nextCorner.data();
  int& head = _head[static_cast<std::size_t>(v)];
  int& tail = _tail[static_cast<std::size_t>(v)];
  if (head < 0) {
    head = tail = c;
    next[c] = -1;
  } else if (c > tail) {  // the common case of rewiring in increasing order: O(1)
    next[tail] = c;
    next[c] = -1;
    tail = c;
  } else if (c < head) {
    next[c] = head;
    head = c;
  } else {
    int p = head;
    while (next[p] >= 0 && next[p] < c) p = next[p];
    next[c] = next[p];
    next[p] = c;
  }
}

void VexCldIndexedMesh::ListRemove(int v, int c) {
  int* next = _nextCorner.data();
  int& head = _head[static_cast<std::size_t>(v)];
  int& tail = _tail[static_cast<std::size_t>(v)];
  if (head == c) {
    head = next[c];
    if (tail == c) tail = -1;
  } else {
    int p = head;
    while (p >= 0 && next[p] != c) p = next[p];
    if (p < 0) return;  // not listed: nothing to unlink
    next[p] = next[c];
    if (tail == c) tail = p;
  }
  next[c] = -1;
}

void VexCldIndexedMesh::Rematch(int a, int b) {
  const int* next = _nextCorner.data();
  const int* corner = _corner.data();
  int* neighbour = _neighbour.data();
  // Walk the shorter of the two lists: step both until one ends (cost 2 x the shorter).
  int pa = _head[static_cast<std::size_t>(a - 1)];
  int pb = _head[static_cast<std::size_t>(b - 1)];
  while (pa >= 0 && pb >= 0) {
    pa = next[pa];
    pb = next[pb];
  }
  const int walked = pa < 0 ? a : b;
  const int other = pa < 0 ? b : a;
  int uses = 0;
  int e1 = -1;
  int e2 = -1;
  auto use = [&](int e) {
    neighbour[e] = 0;
    if (uses == 0) {
      e1 = e;
    } else if (uses == 1) {
      e2 = e;
    }
    ++uses;
  };
  for (int c = _head[static_cast<std::size_t>(walked - 1)]; c >= 0; c = next[c]) {
    if (corner[NextCorner(c)] == other) use(c);
    const int p = PrevCorner(c);
    if (corner[p] == other) use(p);
  }
  if (uses == 2 && TriangleOf(e1) != TriangleOf(e2)) {
    neighbour[e1] = TriangleOf(e2) + 1;
    neighbour[e2] = TriangleOf(e1) + 1;
  }
}

void VexCldIndexedMesh::RematchEdges(int base, const int (&oldCorners)[3], const int (&newCorners)[3]) {
  // The undirected edge of each slot before and after (0 for a degenerate edge or a removed
  // triangle). An edge used by the same slots before and after has the same uses as before,
  // so its links stand; every other edge is matched again. A slot keeps its link only when
  // its edge is one that stands. Plain scalar code: six keys at most.
  std::uint64_t before[3];
  std::uint64_t after[3];
  for (int k = 0; k < 3; ++k) {
    const int k1 = k == 2 ? 0 : k + 1;
    before[k] = EdgeKeyOf(oldCorners[k], oldCorners[k1]);
    after[k] = EdgeKeyOf(newCorners[k], newCorners[k1]);
  }
  const auto slots = [](const std::uint64_t (&keys)[3], std::uint64_t e) {
    return static_cast<int>(keys[0] == e) | static_cast<int>(keys[1] == e) << 1 |
           static_cast<int>(keys[2] == e) << 2;
  };
  int* neighbour = _neighbour.data() + base;
  for (int k = 0; k < 3; ++k) {
    if (before[k] == 0 || slots(before, before[k]) != slots(after, before[k])) neighbour[k] = 0;
  }
  const std::uint64_t all[6] = {before[0], before[1], before[2], after[0], after[1], after[2]};
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t e = all[i];
    if (e == 0) continue;
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || all[j] == e;
    if (!seen && slots(before, e) != slots(after, e)) RematchOrDefer(KeyOther(e), KeyPayload(e));
  }
}

// ---- Host setters -----------------------------------------------------------------------------

void VexCldIndexedMesh::SetOrientation(int t, unsigned char orientation) {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  if (i >= static_cast<unsigned>(_triangleCount) || (_triangleFlags[i] & kValid) == 0) return;
  _orientation[i] = orientation;
}

void VexCldIndexedMesh::SetTriangleActive(int t, bool active) {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  if (i >= static_cast<unsigned>(_triangleCount)) return;
  if (active) {
    _triangleFlags[i] = static_cast<std::uint8_t>(_triangleFlags[i] | kActive);
  } else {
    _triangleFlags[i] = static_cast<std::uint8_t>(_triangleFlags[i] & ~kActive);
  }
}

void VexCldIndexedMesh::SetVertexActive(int v, bool active) {
  const unsigned i = static_cast<unsigned>(v) - 1u;
  if (i >= static_cast<unsigned>(_vertexCount)) return;
  _vertexActive[i] = static_cast<std::uint8_t>(active ? _vertexActive[i] | kVertexActive
                                                      : _vertexActive[i] & ~kVertexActive);
}

int VexCldIndexedMesh::GetLiveTriangleCount() const { return _liveCount; }

bool VexCldIndexedMesh::IsEditedTriangle(int t) const {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  return i < static_cast<unsigned>(_triangleCount) && (_triangleFlags[i] & kEdited) != 0;
}

// ---- Whole-mesh reads -------------------------------------------------------------------------

VexCldIndexedMesh::Compacted VexCldIndexedMesh::GetCompacted() const {
  Compacted out;
  std::vector<int> newIndex(static_cast<std::size_t>(_vertexCount), -1);
  out.triangleIds.reserve(static_cast<std::size_t>(_liveCount));
  for (int i = 0; i < _triangleCount; ++i) {
    if ((_triangleFlags[static_cast<std::size_t>(i)] & kValid) == 0) continue;
    out.triangleIds.push_back(i + 1);
    for (int k = 0; k < 3; ++k)
      newIndex[static_cast<std::size_t>(_corner[3 * static_cast<std::size_t>(i) + k] - 1)] = 0;
  }
  int kept = 0;
  for (int v = 0; v < _vertexCount; ++v) {
    if (newIndex[static_cast<std::size_t>(v)] == 0) {
      newIndex[static_cast<std::size_t>(v)] = kept++;
      out.vertexIds.push_back(v + 1);
    }
  }
  out.coordinates.reserve(3 * static_cast<std::size_t>(kept));
  for (const int id : out.vertexIds) {
    const double* p = _xyz.data() + 3 * static_cast<std::size_t>(id - 1);
    out.coordinates.insert(out.coordinates.end(), p, p + 3);
  }
  out.corners.reserve(3 * out.triangleIds.size());
  for (const int id : out.triangleIds) {
    for (int k = 0; k < 3; ++k) {
      out.corners.push_back(newIndex[static_cast<std::size_t>(
          _corner[3 * static_cast<std::size_t>(id - 1) + k] - 1)]);
    }
  }
  if (_attributes == nullptr) return out;
  const auto keep = [](const std::vector<VexCldMeshAttribute>& columns, const std::vector<int>& ids, int per,
                       std::vector<VexCldMeshAttribute>& kept) {
    for (const VexCldMeshAttribute& column : columns) {
      VexCldMeshAttribute copy{column.name, column.type, column.components, column.parts, column.labels, {}};
      copy.Resize(ids.size() * static_cast<std::size_t>(per));
      std::size_t r = 0;
      for (const int id : ids) {
        for (int k = 0; k < per; ++k) copy.CopyRecord(r++, column, static_cast<std::size_t>(per * (id - 1) + k));
      }
      kept.push_back(std::move(copy));
    }
  };
  keep(GetVertexAttributes(), out.vertexIds, 1, out.vertexAttributes);
  keep(GetCornerAttributes(), out.triangleIds, 3, out.cornerAttributes);
  keep(GetTriangleAttributes(), out.triangleIds, 1, out.triangleAttributes);
  return out;
}

std::uint64_t VexCldIndexedMesh::GetMemoryBytes() const {
  return _xyz.capacity() * sizeof(double) + _corner.capacity() * sizeof(int) +
         _neighbour.capacity() * sizeof(int) + _nextCorner.capacity() * sizeof(int) +
         _head.capacity() * sizeof(int) + _tail.capacity() * sizeof(int) +
         _triangleFlags.capacity() + _orientation.capacity() + _vertexActive.capacity() +
         (_openSources.capacity() + _addedInput.capacity()) * sizeof(int) +
         _pendingEdges.capacity() * sizeof(std::uint64_t) + GetAttributeBytes();
}

unsigned char VexCldIndexedMesh::IsOriented() {
  if (_deferred.load(std::memory_order_acquire)) {
    const std::lock_guard<SpinLock> lock(_matchLock);
    if (_pendingMatched != _pendingEdges.size()) MatchPending();
  }
  const int* corner = _corner.data();
  const int* neighbour = _neighbour.data();
  for (int i = 0; i < _triangleCount; ++i) {
    if ((_triangleFlags[static_cast<std::size_t>(i)] & kValid) == 0) continue;
    const int t = i + 1;
    for (int k = 0; k < 3; ++k) {
      const int c = 3 * i + k;
      const int u = neighbour[c];
      if (u <= t) continue;  // each pair from its lower id, as the cleaner examines it
      const int ub = 3 * (u - 1);
      int j = 0;
      while (j < 3 && neighbour[ub + j] != t) ++j;
      if (j == 3) continue;  // cannot happen: links are symmetric
      const bool sameDirection = corner[c] == corner[ub + j];
      const bool bytesEqual = _orientation[static_cast<std::size_t>(i)] ==
                              _orientation[static_cast<std::size_t>(u - 1)];
      if (sameDirection == bytesEqual) return 0;
    }
  }
  return 1;
}

// ---- Vertices ---------------------------------------------------------------------------------

int VexCldIndexedMesh::GetVertexCount() { return _vertexCount; }

void VexCldIndexedMesh::AddVertex(const double xyz[3], int& newVertex) {
  if (_vertexCount >= kMaxVertexCount) {
    throw std::length_error("VexCldIndexedMesh::AddVertex: vertex count at its limit " +
                            Str(kMaxVertexCount));
  }
  Room(_xyz, 3);
  Room(_head, 1);
  Room(_tail, 1);
  Room(_vertexActive, 1);
  PrepareAddedVertex();
  // Nothing below throws: the mesh gains the vertex whole or not at all.
  _xyz.insert(_xyz.end(), xyz, xyz + 3);
  _head.push_back(-1);
  _tail.push_back(-1);
  _vertexActive.push_back(kVertexActive);
  newVertex = ++_vertexCount;
  FollowAddedVertex(newVertex);
}

unsigned char VexCldIndexedMesh::IsActiveVertex(int v) {
  const unsigned i = static_cast<unsigned>(v) - 1u;
  return i < static_cast<unsigned>(_vertexCount) && (_vertexActive[i] & kVertexActive) != 0;
}

void VexCldIndexedMesh::GetVertexCoordinates(int v, double xyz[3]) {
  const unsigned i = static_cast<unsigned>(v) - 1u;
  if (i >= static_cast<unsigned>(_vertexCount)) {
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    return;
  }
  const double* p = _xyz.data() + 3 * static_cast<std::size_t>(i);
  xyz[0] = p[0];
  xyz[1] = p[1];
  xyz[2] = p[2];
}

// ---- Forwarded queries ------------------------------------------------------------------------

std::vector<int> VexCldIndexedMesh::CollectEdges(int kind, unsigned char activeOnly) const {
  const int* corner = _corner.data();
  const int* next = _nextCorner.data();
  std::vector<int> out;
  std::vector<std::uint64_t> keys;  // (other end, triangle index)
  keys.reserve(64);
  for (int a = 0; a < _vertexCount; ++a) {
    if (activeOnly != 0 && (_vertexActive[static_cast<std::size_t>(a)] & kVertexActive) == 0) continue;
    const int aId = a + 1;
    keys.clear();
    for (int c = _head[static_cast<std::size_t>(a)]; c >= 0; c = next[c]) {
      const int t = TriangleOf(c);
      if (activeOnly != 0 && (_triangleFlags[static_cast<std::size_t>(t)] & kActive) == 0) continue;
      const int bn = corner[NextCorner(c)];
      const int bp = corner[PrevCorner(c)];
      if (bn > aId && (activeOnly == 0 || (_vertexActive[static_cast<std::size_t>(bn - 1)] & kVertexActive) != 0)) {
        keys.push_back(Key(bn, t));
      }
      if (bp > aId && (activeOnly == 0 || (_vertexActive[static_cast<std::size_t>(bp - 1)] & kVertexActive) != 0)) {
        keys.push_back(Key(bp, t));
      }
    }
    SortKeys(keys);
    ForEachGroup(keys, [&](std::size_t i, std::size_t j) {
      const std::size_t uses = j - i;
      // A folded triangle (a, b, a) uses its edge twice and alone: free, not non-manifold.
      const bool isFree = uses == 1 || (uses == 2 && keys[i] == keys[i + 1]);
      if (kind == 0 ? isFree : uses >= 3) {
        out.push_back(aId);
        out.push_back(KeyOther(keys[i]));
      }
    });
  }
  return out;
}

unsigned char VexCldIndexedMesh::GetFreeEdges(int& count, int*& list, unsigned char activeOnly) {
  return HandOut(CollectEdges(0, activeOnly), count, list);
}

unsigned char VexCldIndexedMesh::GetNonManifoldEdges(int& count, int*& list,
                                                     unsigned char activeOnly) {
  return HandOut(CollectEdges(1, activeOnly), count, list);
}

unsigned char VexCldIndexedMesh::GetFreeVertices(int& count, int*& list, unsigned char activeOnly) {
  std::vector<int> ids;
  {
    const std::vector<int> edges = CollectEdges(0, activeOnly);
    std::vector<std::uint8_t> onFreeEdge(static_cast<std::size_t>(_vertexCount), 0);
    for (const int v : edges) onFreeEdge[static_cast<std::size_t>(v - 1)] = 1;
    for (int v = 0; v < _vertexCount; ++v) {
      if (onFreeEdge[static_cast<std::size_t>(v)] != 0) ids.push_back(v + 1);
    }
  }
  return HandOut(ids, count, list);
}

unsigned char VexCldIndexedMesh::GetNonReferencedVertices(int& count, int*& list,
                                                          unsigned char activeOnly) {
  std::vector<int> ids;
  const int* next = _nextCorner.data();
  for (int v = 0; v < _vertexCount; ++v) {
    const int first = _head[static_cast<std::size_t>(v)];
    bool referenced = first >= 0;
    if (activeOnly != 0) {
      if ((_vertexActive[static_cast<std::size_t>(v)] & kVertexActive) == 0) continue;
      referenced = false;
      for (int c = first; c >= 0 && !referenced; c = next[c]) {
        referenced = (_triangleFlags[static_cast<std::size_t>(TriangleOf(c))] & kActive) != 0;
      }
    }
    if (!referenced) ids.push_back(v + 1);
  }
  return HandOut(ids, count, list);
}

// ---- Triangles --------------------------------------------------------------------------------

int VexCldIndexedMesh::GetTriangleCount() { return _triangleCount; }

unsigned char VexCldIndexedMesh::IsActiveTriangle(int t) {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  return i < static_cast<unsigned>(_triangleCount) &&
         (_triangleFlags[i] & (kValid | kActive)) == (kValid | kActive);
}

unsigned char VexCldIndexedMesh::IsValidTriangle(int t) {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  return i < static_cast<unsigned>(_triangleCount) && (_triangleFlags[i] & kValid) != 0;
}

void VexCldIndexedMesh::GetTriangle(int t, int vertices[3], int neighbours[3],
                                    unsigned char& orientation) {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  if (i >= static_cast<unsigned>(_triangleCount)) {
    vertices[0] = vertices[1] = vertices[2] = 0;
    neighbours[0] = neighbours[1] = neighbours[2] = 0;
    orientation = 0;
    return;
  }
  // A removed triangle holds zero corners, zero slots and byte 0: no branch needed.
  const std::size_t base = 3 * static_cast<std::size_t>(i);
  std::unique_lock<SpinLock> lock(_matchLock, std::defer_lock);
  if (_deferred.load(std::memory_order_acquire)) {
    lock.lock();  // held until the slots are copied out
    MatchForRead(static_cast<int>(base));
  }
  const int* c = _corner.data() + base;
  const int* n = _neighbour.data() + base;
  vertices[0] = c[0];
  vertices[1] = c[1];
  vertices[2] = c[2];
  neighbours[0] = n[0];
  neighbours[1] = n[1];
  neighbours[2] = n[2];
  orientation = _orientation[i];
}

int VexCldIndexedMesh::GetVertexTriangles(int v, int*& triangles) {
  triangles = nullptr;
  const unsigned i = static_cast<unsigned>(v) - 1u;
  if (i >= static_cast<unsigned>(_vertexCount)) return 0;
  const int* next = _nextCorner.data();
  const int first = _head[i];
  // Sorted corners: the corners of one triangle are adjacent, so a repeat is the last id.
  int count = 0;
  int last = -1;
  for (int c = first; c >= 0; c = next[c]) {
    const int t = TriangleOf(c);
    count += t != last;
    last = t;
  }
  if (count == 0) return 0;
  int* out = new int[static_cast<std::size_t>(count)];
  int n = 0;
  last = -1;
  for (int c = first; c >= 0; c = next[c]) {
    const int t = TriangleOf(c);
    if (t != last) out[n++] = t + 1;
    last = t;
  }
  triangles = out;
  return count;
}

void VexCldIndexedMesh::SetTriangle(int t, const int vertices[3]) {
  if (t < 1 || t > _triangleCount) {
    Refuse("SetTriangle: triangle " + Str(t) + " is outside 1.." + Str(_triangleCount));
  }
  const std::size_t i = static_cast<std::size_t>(t - 1);
  if ((_triangleFlags[i] & kValid) == 0) {
    Refuse("SetTriangle: triangle " + Str(t) + " has been removed");
  }
  CheckCornerIds(vertices, _vertexCount, "SetTriangle", "triangle", t);
  PrepareEdit();
  const int base = 3 * (t - 1);
  int oldCorners[3];
  int newCorners[3];
  for (int k = 0; k < 3; ++k) {
    oldCorners[k] = _corner[static_cast<std::size_t>(base + k)];
    newCorners[k] = vertices[k];
  }
  FollowSetTriangle(t, oldCorners, newCorners);
  if (oldCorners[0] == newCorners[0] && oldCorners[1] == newCorners[1] &&
      oldCorners[2] == newCorners[2]) {
    return;  // same corners: the links are already exact
  }
  // Nothing below throws.
  _triangleFlags[i] = static_cast<std::uint8_t>(_triangleFlags[i] | kEdited);
  for (int k = 0; k < 3; ++k) {
    if (oldCorners[k] == newCorners[k]) continue;  // the corner stays in its vertex's list
    ListRemove(oldCorners[k] - 1, base + k);
    _corner[static_cast<std::size_t>(base + k)] = newCorners[k];
    ListInsert(newCorners[k] - 1, base + k);
  }
  RematchEdges(base, oldCorners, newCorners);
}

void VexCldIndexedMesh::RemoveTriangle(int t) {
  const unsigned i = static_cast<unsigned>(t) - 1u;
  if (i >= static_cast<unsigned>(_triangleCount) || (_triangleFlags[i] & kValid) == 0) return;
  PrepareEdit();
  const int base = 3 * static_cast<int>(i);
  int oldCorners[3];
  for (int k = 0; k < 3; ++k) {
    oldCorners[k] = _corner[static_cast<std::size_t>(base + k)];
    ListRemove(oldCorners[k] - 1, base + k);
    _corner[static_cast<std::size_t>(base + k)] = 0;
    _neighbour[static_cast<std::size_t>(base + k)] = 0;
  }
  _triangleFlags[i] = static_cast<std::uint8_t>(_triangleFlags[i] & ~kValid);
  _orientation[i] = 0;
  --_liveCount;
  const int gone[3] = {0, 0, 0};
  RematchEdges(base, oldCorners, gone);
}

void VexCldIndexedMesh::AddTriangle(const int vertices[3], int& newTriangle) {
  CheckCornerIds(vertices, _vertexCount, "AddTriangle", "new triangle", _triangleCount + 1LL);
  if (_triangleCount >= kMaxTriangleCount) {
    throw std::length_error("VexCldIndexedMesh::AddTriangle: triangle count at its limit " +
                            Str(kMaxTriangleCount));
  }
  Room(_corner, 3);
  Room(_neighbour, 3);
  Room(_nextCorner, 3);
  Room(_triangleFlags, 1);
  Room(_orientation, 1);
  PrepareEdit();
  PrepareAddedTriangle();
  // Nothing below throws or allocates: the mesh gains the triangle whole or not at all.
  const int base = 3 * _triangleCount;
  const int none[3] = {0, 0, 0};
  const int corners[3] = {vertices[0], vertices[1], vertices[2]};
  for (int k = 0; k < 3; ++k) {
    _corner.push_back(corners[k]);
    _neighbour.push_back(0);
    _nextCorner.push_back(-1);
  }
  _triangleFlags.push_back(kValid | kActive);
  _orientation.push_back(0);
  ++_triangleCount;
  ++_liveCount;
  // The highest corners so far: each goes at the tail of its vertex's list in O(1).
  for (int k = 0; k < 3; ++k) ListInsert(corners[k] - 1, base + k);
  RematchEdges(base, none, corners);
  if (_attributes != nullptr && _deferred.load(std::memory_order_relaxed)) {
    MatchPendingOfTriangle(base);  // FollowAddedTriangle reads its slots
  }
  newTriangle = _triangleCount;
  FollowAddedTriangle(newTriangle);
}
