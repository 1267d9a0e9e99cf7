// VexCldIndexedMesh: the build's passes over the whole mesh (corner check, vertex lists,
// edge matching), each split over threads by ranges that give the same arrays whatever the
// thread count, and the deferred re-matching of the edges that edits changed.
#include "VexCldIndexedMesh.h"
#include "corner_keys.h"
#include "host_passes.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace vexcld::host;

namespace {

// Below this many triangles a pass runs on one thread: starting threads would cost more.
constexpr int kTrianglesPerThread = 65536;
// A run of this many neighbour reads without an edit matches every pending edge at once.
constexpr int kReadsBeforeFullMatch = 64;
// Deferral is judged over this many notes: when reads matched at least a quarter as many
// edges one by one, the next kEagerEdits edits match their edges at once, twice as many
// after each such verdict in a row, up to kEagerEditsMost.
constexpr int kTrialNotes = 256;
constexpr int kEagerEdits = 4096;
constexpr int kEagerEditsMost = 1 << 20;

}  // namespace

int VexCldIndexedMesh::GetDefaultThreadCount() {
  unsigned hardware = std::thread::hardware_concurrency();
#if defined(__linux__)
  // The processors this process may run on (a container or taskset may allow fewer).
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    hardware = std::min(hardware == 0 ? 8u : hardware, static_cast<unsigned>(CPU_COUNT(&allowed)));
  }
#endif
  return hardware == 0 ? 1 : static_cast<int>(std::min(hardware, 8u));
}

void VexCldIndexedMesh::SetThreadCount(int threads) { _threads = threads > 0 ? threads : 0; }

int VexCldIndexedMesh::GetThreadCount() const {
  return _threads > 0 ? _threads : GetDefaultThreadCount();
}

int VexCldIndexedMesh::PassThreads() const {
  const int useful = std::max(1, _triangleCount / kTrianglesPerThread);
  return std::min(GetThreadCount(), useful);
}

// ---- The build's passes ---------------------------------------------------------------------

void VexCldIndexedMesh::ConvertCorners(int threads) {
  // Each part checks its range of corners and makes them 1-based; the first bad corner of
  // the whole array is named, as a single pass would find it.
  const std::size_t corners = _corner.size();
  const int vertexCount = _vertexCount;
  const std::size_t none = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> firstBad(static_cast<std::size_t>(threads), none);
  SizeUntouched(_triangleFlags, static_cast<std::size_t>(_triangleCount));
  SizeUntouched(_orientation, static_cast<std::size_t>(_triangleCount));
  SizeUntouched(_neighbour, corners);  // written by the matching, whose pages follow the vertices
  SizeUntouched(_nextCorner, corners);
  int* corner = _corner.data();
  RunParts(threads, [&](int p) {
    const std::size_t begin = PartBegin(static_cast<std::size_t>(_triangleCount), p, threads);
    const std::size_t end = PartBegin(static_cast<std::size_t>(_triangleCount), p + 1, threads);
    std::fill(_triangleFlags.begin() + static_cast<std::ptrdiff_t>(begin),
              _triangleFlags.begin() + static_cast<std::ptrdiff_t>(end), kValid | kActive);
    std::fill(_orientation.begin() + static_cast<std::ptrdiff_t>(begin),
              _orientation.begin() + static_cast<std::ptrdiff_t>(end), 0);
    for (std::size_t c = 3 * begin; c < 3 * end; ++c) {
      const int index = corner[c];
      if (index < 0 || index >= vertexCount) {
        if (firstBad[static_cast<std::size_t>(p)] == none) firstBad[static_cast<std::size_t>(p)] = c;
        continue;
      }
      corner[c] = index + 1;
    }
  });
  const std::size_t bad = *std::min_element(firstBad.begin(), firstBad.end());
  if (bad == none) return;
  // The bad corner was left as it came; report it as the input had it.
  const long long t = static_cast<long long>(bad / 3);
  throw std::invalid_argument(
      "VexCldIndexedMesh: triangle " + std::to_string(t + 1) + " (index " + std::to_string(t) +
      ") has corner " + std::to_string(bad % 3) + " = vertex index " + std::to_string(corner[bad]) +
      ", outside " +
      (vertexCount == 0 ? std::string("an empty vertex array")
                        : "0.." + std::to_string(vertexCount - 1)));
}

void VexCldIndexedMesh::BuildVertexLists(int threads) {
  // Each part owns a range of vertices and takes their corners in increasing order, so every
  // list is sorted; a part reads all corners but writes only its own vertices' links.
  SizeUntouched(_head, static_cast<std::size_t>(_vertexCount));
  SizeUntouched(_tail, static_cast<std::size_t>(_vertexCount));
  SizeUntouched(_vertexActive, static_cast<std::size_t>(_vertexCount));
  const int* corner = _corner.data();
  int* next = _nextCorner.data();
  int* head = _head.data();
  int* tail = _tail.data();
  const std::size_t corners = _corner.size();
  RunParts(threads, [&](int p) {
    const int lo = static_cast<int>(PartBegin(static_cast<std::size_t>(_vertexCount), p, threads));
    const int hi = static_cast<int>(PartBegin(static_cast<std::size_t>(_vertexCount), p + 1, threads));
    std::fill(head + lo, head + hi, -1);
    std::fill(tail + lo, tail + hi, -1);
    std::fill(_vertexActive.begin() + lo, _vertexActive.begin() + hi, kVertexActive);
    // Ids lo + 1 .. hi: one unsigned compare per corner.
    const unsigned span = static_cast<unsigned>(hi - lo);
    for (std::size_t c = 0; c < corners; ++c) {
      const int v = corner[c] - 1;
      if (static_cast<unsigned>(v - lo) >= span) continue;
      const int ci = static_cast<int>(c);
      if (tail[v] < 0) {
        head[v] = ci;
      } else {
        next[tail[v]] = ci;
      }
      tail[v] = ci;
    }
    for (int v = lo; v < hi; ++v) {
      if (tail[v] >= 0) next[tail[v]] = -1;
    }
  });
}

void VexCldIndexedMesh::MatchAllEdges(int threads) {
  // Every use of {a, b}, a < b, is filed at a; sorting a's keys by b groups the uses of each
  // edge. A group of two uses from two triangles is a link; every other slot filed at a is 0,
  // and so is a degenerate slot (both ends at a) found on a's list: so every slot of a valid
  // triangle is written once, by the part that owns the smaller end of its edge.
  const int* corner = _corner.data();
  const int* next = _nextCorner.data();
  const int* head = _head.data();
  int* neighbour = _neighbour.data();
  std::atomic<bool> failed{false};
  RunParts(threads, [&](int p) {
    const int lo = static_cast<int>(PartBegin(static_cast<std::size_t>(_vertexCount), p, threads));
    const int hi = static_cast<int>(PartBegin(static_cast<std::size_t>(_vertexCount), p + 1, threads));
    try {
      std::vector<std::uint64_t> keys;
      keys.reserve(64);
      for (int a = lo; a < hi; ++a) {
        const int aId = a + 1;
        keys.clear();
        for (int c = head[a]; c >= 0; c = next[c]) {
          const int n = NextCorner(c);
          const int pc = PrevCorner(c);
          if (corner[n] > aId) {
            keys.push_back(Key(corner[n], c));
          } else if (corner[n] == aId) {
            neighbour[c] = 0;  // degenerate edge
          }
          if (corner[pc] > aId) keys.push_back(Key(corner[pc], pc));
        }
        SortKeys(keys);
        ForEachGroup(keys, [&](std::size_t i, std::size_t j) {
          const int e1 = KeyPayload(keys[i]);
          const int e2 = j - i == 2 ? KeyPayload(keys[i + 1]) : e1;
          if (j - i == 2 && TriangleOf(e1) != TriangleOf(e2)) {
            neighbour[e1] = TriangleOf(e2) + 1;
            neighbour[e2] = TriangleOf(e1) + 1;
          } else {
            for (std::size_t k = i; k < j; ++k) neighbour[KeyPayload(keys[k])] = 0;
          }
        });
      }
    } catch (const std::bad_alloc&) {
      failed.store(true);  // the slots written are exact; the caller matches again
    }
  });
  if (failed.load()) throw std::bad_alloc();
}

// ---- Deferred re-matching -------------------------------------------------------------------

void VexCldIndexedMesh::RematchOrDefer(int a, int b) {
  // Matching now costs a walk of the shorter list; with an end of at most one corner that is
  // no more than noting the edge. While reads come between the edits, notes are matched one
  // by one by those reads anyway: then every edge is matched at once.
  const int* next = _nextCorner.data();
  const int ha = _head[static_cast<std::size_t>(a - 1)];
  const int hb = _head[static_cast<std::size_t>(b - 1)];
  if (_eagerEdits > 0 || ha < 0 || hb < 0 || next[ha] < 0 || next[hb] < 0) {
    Rematch(a, b);
    return;
  }
  ++_trialNotes;
  const std::uint64_t key = EdgeKeyOf(a, b);
  if (_pendingEdges.empty() || _pendingEdges.back() != key) _pendingEdges.push_back(key);  // room made by the edit
  _vertexActive[static_cast<std::size_t>(a - 1)] |= kVertexPending;
  _vertexActive[static_cast<std::size_t>(b - 1)] |= kVertexPending;
  _deferred.store(true, std::memory_order_relaxed);
}

void VexCldIndexedMesh::MatchPendingOfTriangle(int base) {
  // An edge whose two ends both carry the mark may be pending: match it (matching an exact
  // edge again changes nothing).
  for (int k = 0; k < 3; ++k) {
    const int a = _corner[static_cast<std::size_t>(base + k)];
    const int b = _corner[static_cast<std::size_t>(NextCorner(base + k))];
    if (a == b || a == 0 || b == 0) continue;
    if ((_vertexActive[static_cast<std::size_t>(a - 1)] & kVertexPending) != 0 &&
        (_vertexActive[static_cast<std::size_t>(b - 1)] & kVertexPending) != 0) {
      Rematch(a, b);
      ++_readMatches;
    }
  }
}

void VexCldIndexedMesh::MatchPending() {
  // The marks stay: a read may run this while other threads read the vertex bytes, so only
  // the next edit (which has the mesh to itself) clears them, in ForgetMatchedEdges.
  const std::size_t unmatched = _pendingEdges.size() - _pendingMatched;
  bool done = false;
  if (unmatched > static_cast<std::size_t>(_triangleCount) / 8) {
    try {
      MatchAllEdges(PassThreads());
      done = true;
    } catch (const std::bad_alloc&) {
      // matched edge by edge below, which allocates nothing
    }
  }
  if (!done) {
    std::sort(_pendingEdges.begin() + static_cast<std::ptrdiff_t>(_pendingMatched), _pendingEdges.end());
    std::uint64_t last = 0;
    for (std::size_t i = _pendingMatched; i < _pendingEdges.size(); ++i) {
      const std::uint64_t key = _pendingEdges[i];
      if (key != last) Rematch(KeyOther(key), KeyPayload(key));
      last = key;
    }
  }
  _pendingMatched = _pendingEdges.size();
  _neighbourReads = 0;
  _deferred.store(false, std::memory_order_release);
}

void VexCldIndexedMesh::ForgetMatchedEdges() {
  for (const std::uint64_t key : _pendingEdges) {
    for (const int v : {KeyOther(key), KeyPayload(key)}) {
      std::uint8_t& byte = _vertexActive[static_cast<std::size_t>(v - 1)];
      byte = static_cast<std::uint8_t>(byte & ~kVertexPending);
    }
  }
  _pendingMatched = 0;
  if (_pendingEdges.capacity() > 65536) {
    std::vector<std::uint64_t>().swap(_pendingEdges);  // transient: given back
  } else {
    _pendingEdges.clear();
  }
}

void VexCldIndexedMesh::MatchForRead(int base) {
  if (_pendingMatched == _pendingEdges.size()) return;
  if (++_neighbourReads > kReadsBeforeFullMatch) {
    MatchPending();
    return;
  }
  MatchPendingOfTriangle(base);
}

void VexCldIndexedMesh::PrepareEdit() {
  // Called before an edit changes anything: room for its notes, so that it cannot throw
  // once begun; past the bound the notes are matched first.
  _neighbourReads = 0;
  if (_eagerEdits > 0) {
    --_eagerEdits;
  } else if (_trialNotes >= kTrialNotes) {
    if (4 * _readMatches >= _trialNotes) {
      // Each verdict in a row for matching at once doubles the run before the next trial.
      _eagerRun = std::min(2 * std::max(_eagerRun, kEagerEdits / 2), kEagerEditsMost);
      _eagerEdits = _eagerRun;
      MatchPending();  // so that the reads in between take the plain path again
      ForgetMatchedEdges();
    } else {
      _eagerRun = 0;
    }
    _trialNotes = 0;
    _readMatches = 0;
  }
  if (_pendingMatched > 0 && _pendingMatched == _pendingEdges.size()) ForgetMatchedEdges();
  const std::size_t bound = 2 * static_cast<std::size_t>(_triangleCount) + 65536;
  if (_pendingEdges.size() + 6 > bound) {
    MatchPending();
    ForgetMatchedEdges();
  }
  if (_pendingEdges.size() + 6 > _pendingEdges.capacity()) {
    // Steps of four times: each growth copies the notes so far.
    _pendingEdges.reserve(std::min(bound, std::max<std::size_t>(4 * _pendingEdges.capacity(), 1024)));
  }
}
