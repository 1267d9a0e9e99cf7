// Per-component counts, closure, orientability, boundary loops, Euler characteristic,
// area and signed volume, from the labelled components and one pass over each vertex's
// corners.
#include "VexCldRepair/component_analysis.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "component_walk.h"
#include "work_threads.h"

namespace vexcld::repair {

namespace {

using detail::LargeVector;

// What one pass over the links finds per component.
constexpr unsigned char kOpen = 1;           // an edge slot without a link
constexpr unsigned char kNonOrientable = 2;  // a link that the flips from the lowest leave inconsistent
constexpr unsigned char kInconsistent = 4;   // a link that runs its edge one way in both triangles

// The vertices and edges each component uses, counted per vertex range (below).
enum Count { kVertices, kEdges, kFreeEdges, kNonManifoldEdges, kCounts };
using Counts = std::array<int, kCounts>;

// Additions to one component's counts, gathered while the component stays the same and then
// added at once: most vertices of a range belong to one component.
class PendingCounts {
 public:
  explicit PendingCounts(std::vector<Counts>& counts) : _counts(counts) {}
  ~PendingCounts() { Flush(); }
  PendingCounts(const PendingCounts&) = delete;
  PendingCounts& operator=(const PendingCounts&) = delete;

  void Add(int component, Count what) {
    if (component != _component) {
      Flush();
      _component = component;
    }
    ++_add[what];
  }

 private:
  void Flush() {
    if (_component < 0) return;
    for (std::size_t k = 0; k < kCounts; ++k) {
      if (_add[k] == 0) continue;
      std::atomic_ref<int>(_counts[static_cast<std::size_t>(_component)][k]).fetch_add(_add[k], std::memory_order_relaxed);
      _add[k] = 0;
    }
  }

  std::vector<Counts>& _counts;
  int _component = -1;
  Counts _add{};
};

// The corners of the valid triangles are handed out by vertex ranges of this many vertices:
// a range's corners and its vertices' buckets fit in the cache.
constexpr std::size_t kRangeVertices = std::size_t{1} << 14;

// One range's results: its part of the whole mesh's counts, the pairs (vertex, component) of
// its vertices shared by several components (all but the lowest component; by vertex, then
// component), and how many of its free edges were written at the start of its corner part.
struct RangeResult {
  int vertices = 0;
  int edges = 0;
  int freeEdges = 0;
  int nonManifoldEdges = 0;
  std::size_t freeSlots = 0;
  std::vector<std::array<int, 2>> shared;
  bool done = false;
};

// The distinct components of a vertex or an edge, in increasing order: most have one, which
// is kept without a list.
class DistinctComponents {
 public:
  void Clear() {
    _first = -1;
    _others.clear();
  }
  void Add(int c) {
    if (_first < 0) {
      _first = c;
    } else if (c != _first || !_others.empty()) {
      if (_others.empty()) _others.push_back(_first);
      _others.push_back(c);
    }
  }
  // Calls each(c) for every distinct c, lowest first.
  template <typename Each>
  void ForEach(Each&& each) {
    if (_others.empty()) {
      each(_first);
      return;
    }
    std::sort(_others.begin(), _others.end());
    _others.erase(std::unique(_others.begin(), _others.end()), _others.end());
    for (const int c : _others) each(c);
  }

 private:
  int _first = -1;
  std::vector<int> _others;
};

std::uint64_t EndKey(int vertex, int slot) {
  return static_cast<std::uint64_t>(vertex) << 32 | static_cast<std::uint32_t>(slot);
}

// Sorts the few ends of one vertex by insertion; a vertex of many triangles by std::sort.
void SortSmall(std::vector<std::uint64_t>& list) {
  if (list.size() > 32) {
    std::sort(list.begin(), list.end());
    return;
  }
  for (std::size_t i = 1; i < list.size(); ++i) {
    const std::uint64_t x = list[i];
    std::size_t j = i;
    for (; j > 0 && list[j - 1] > x; --j) list[j] = list[j - 1];
    list[j] = x;
  }
}

struct VertexPass {
  const detail::ComponentWalk& w;
  std::vector<Counts>& counts;
  LargeVector<int>& slots;   // corner k of triangle i (0-based) as i * 3 + k, grouped by range
  LargeVector<int>& owner;   // per vertex: the lowest component using it
  std::vector<std::size_t> partStart;  // per range: its corners' part of slots
  std::vector<RangeResult> ranges;

  // Counts range r's vertices and the edges whose smaller vertex lies in it: each corner of
  // vertex v gives the triangle's two edges at v, an edge to a larger vertex being counted
  // from v. A free edge's slot (one of its single triangle's) goes to the start of the part.
  void Run(std::size_t r) {
    RangeResult& result = ranges[r];
    if (result.done) return;  // a range run before a restart keeps its results
    const std::size_t low = 1 + r * kRangeVertices;
    const std::size_t high = std::min(static_cast<std::size_t>(w.vertexCount) + 1, low + kRangeVertices);
    const std::size_t first = partStart[r];
    const std::size_t last = partStart[r + 1];
    auto cornerOf = [this](int slot) {
      return w.corners[static_cast<std::size_t>(slot / 3)][static_cast<std::size_t>(slot % 3)];
    };
    // The part's corners by vertex (a counting sort), each corner's vertex read once.
    static_assert(kRangeVertices <= std::size_t{1} << 16);
    std::vector<std::uint16_t> key(last - first);
    std::vector<int> bucket(high - low + 1, 0);
    for (std::size_t s = first; s < last; ++s) {
      key[s - first] = static_cast<std::uint16_t>(static_cast<std::size_t>(cornerOf(slots[s])) - low);
      ++bucket[key[s - first] + std::size_t{1}];
    }
    for (std::size_t v = 1; v < bucket.size(); ++v) bucket[v] += bucket[v - 1];
    std::vector<int> sorted(last - first);
    {
      std::vector<int> fill(bucket.begin(), bucket.end() - 1);
      for (std::size_t s = first; s < last; ++s) sorted[static_cast<std::size_t>(fill[key[s - first]]++)] = slots[s];
    }
    PendingCounts pending(counts);
    DistinctComponents components;
    DistinctComponents edgeComponents;
    std::vector<std::uint64_t> ends;  // larger vertex << 32 | slot of the edge
    for (std::size_t v = low; v < high; ++v) {
      const auto begin = static_cast<std::size_t>(bucket[v - low]);
      const auto end = static_cast<std::size_t>(bucket[v - low + 1]);
      if (begin == end) continue;
      ++result.vertices;
      const int vertex = static_cast<int>(v);
      components.Clear();
      ends.clear();
      for (std::size_t q = begin; q < end; ++q) {
        const int slot = sorted[q];
        const auto i = static_cast<std::size_t>(slot / 3);
        const int k = slot % 3;
        components.Add(w.componentOf[i]);
        const auto& c = w.corners[i];
        const int next = c[static_cast<std::size_t>((k + 1) % 3)];
        const int previous = c[static_cast<std::size_t>((k + 2) % 3)];
        if (next > vertex) ends.push_back(EndKey(next, slot));                               // slot k
        if (previous > vertex) ends.push_back(EndKey(previous, slot - k + (k + 2) % 3));    // slot k - 1
      }
      bool lowest = true;
      components.ForEach([&](int c) {
        pending.Add(c, kVertices);
        if (lowest) {
          owner[v] = c;
          lowest = false;
        } else {
          result.shared.push_back({vertex, c});
        }
      });
      SortSmall(ends);
      for (std::size_t e = 0; e < ends.size();) {
        std::size_t f = e;
        int triangles = 0;
        edgeComponents.Clear();
        for (; f < ends.size() && ends[f] >> 32 == ends[e] >> 32; ++f) {
          const auto t = static_cast<std::uint32_t>(ends[f]) / 3;  // a triangle's slots on one edge lie together
          if (f > e && static_cast<std::uint32_t>(ends[f - 1]) / 3 == t) continue;
          ++triangles;
          edgeComponents.Add(w.componentOf[t]);
        }
        ++result.edges;
        if (triangles == 1) {
          ++result.freeEdges;
          slots[first + result.freeSlots++] = static_cast<int>(static_cast<std::uint32_t>(ends[e]));
        }
        if (triangles >= 3) ++result.nonManifoldEdges;
        edgeComponents.ForEach([&](int c) {
          pending.Add(c, kEdges);
          if (triangles == 1) pending.Add(c, kFreeEdges);
          if (triangles >= 3) pending.Add(c, kNonManifoldEdges);
        });
        e = f;
      }
    }
    result.done = true;
  }
};

// Hands the corners of the valid triangles to the vertex ranges: blocks of triangles count
// their corners per range, then write them at their place in the range's part, in order.
void GroupCorners(const detail::ComponentWalk& w, std::size_t threads, VertexPass& pass) {
  const auto n = static_cast<std::size_t>(w.triangleCount);
  const std::size_t rangeCount = pass.ranges.size();
  const std::size_t blocks = threads;
  std::vector<std::size_t> count(blocks * rangeCount, 0);
  auto forCorners = [&](std::size_t b, auto&& corner) {
    for (std::size_t i = common::SliceBegin(b, blocks, n); i < common::SliceBegin(b + 1, blocks, n); ++i) {
      if (w.valid[i] == 0) continue;
      for (std::size_t k = 0; k < 3; ++k) {
        corner(static_cast<std::size_t>(w.corners[i][k] - 1) / kRangeVertices, static_cast<int>(i * 3 + k));
      }
    }
  };
  detail::RunSlices(threads, blocks, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) {
      std::fill_n(count.begin() + static_cast<long>(b * rangeCount), rangeCount, 0);
      forCorners(b, [&](std::size_t r, int) { ++count[b * rangeCount + r]; });
    }
  });
  // count becomes each block's first place in each range's part.
  std::size_t at = 0;
  for (std::size_t r = 0; r < rangeCount; ++r) {
    pass.partStart[r] = at;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t size = count[b * rangeCount + r];
      count[b * rangeCount + r] = at;
      at += size;
    }
  }
  pass.partStart[rangeCount] = at;
  pass.slots.resize(at);
  detail::RunSlices(threads, blocks, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t b = begin; b < end; ++b) {
      std::vector<std::size_t> place(count.begin() + static_cast<long>(b * rangeCount),
                                     count.begin() + static_cast<long>((b + 1) * rangeCount));
      forCorners(b, [&](std::size_t r, int slot) { pass.slots[place[r]++] = slot; });
    }
  });
}

// Union-find over the pairs (vertex, component) of free edges' ends: the vertex itself for its
// lowest component, a node past the vertices for another. A node is made when first met.
class BoundaryLoops {
 public:
  BoundaryLoops(const LargeVector<int>& owner, std::vector<std::array<int, 2>> shared, std::size_t components)
      : _owner(owner),
        _shared(std::move(shared)),
        _parent(owner.size() + _shared.size(), -1),
        _pieces(components, 0) {}

  // Joins the two ends of a free edge of component c.
  void Join(int a, int b, int c) {
    const int ra = Find(Node(a, c), c);
    const int rb = Find(Node(b, c), c);
    if (ra != rb) {
      _parent[static_cast<std::size_t>(ra)] = rb;
      --_pieces[static_cast<std::size_t>(c)];
    }
  }
  int Pieces(int c) const { return _pieces[static_cast<std::size_t>(c)]; }

 private:
  int Node(int v, int c) const {
    if (_owner[static_cast<std::size_t>(v)] == c) return v;
    const auto at = std::lower_bound(_shared.begin(), _shared.end(), std::array<int, 2>{v, c});
    return static_cast<int>(_owner.size() + static_cast<std::size_t>(at - _shared.begin()));
  }
  int Find(int node, int c) {
    auto& up = _parent;
    if (up[static_cast<std::size_t>(node)] < 0) {
      up[static_cast<std::size_t>(node)] = node;
      ++_pieces[static_cast<std::size_t>(c)];
      return node;
    }
    while (up[static_cast<std::size_t>(node)] != node) {
      const int above = up[static_cast<std::size_t>(node)];
      up[static_cast<std::size_t>(node)] = up[static_cast<std::size_t>(above)];  // path halving
      node = above;
    }
    return node;
  }

  const LargeVector<int>& _owner;
  std::vector<std::array<int, 2>> _shared;
  std::vector<int> _parent;
  std::vector<int> _pieces;
};

// Sets each component's kOpen, kNonOrientable and kInconsistent from the links and flips.
void CheckLinks(const detail::ComponentWalk& w, std::size_t threads, std::vector<unsigned char>& found) {
  detail::RunSlices(threads, static_cast<std::size_t>(w.triangleCount), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (w.valid[i] == 0) continue;
      unsigned char mine = 0;
      const auto& c = w.corners[i];
      for (std::size_t k = 0; k < 3; ++k) {
        const int u = w.links[i][k];
        if (u == 0 && c[k] != c[(k + 1) % 3]) mine |= kOpen;
        if (w.inconsistent[i][k] != 0) mine |= kInconsistent;
        const auto ui = static_cast<std::size_t>(u - 1);
        if (u > static_cast<int>(i) + 1 && (w.flip[i] ^ w.flip[ui]) != w.inconsistent[i][k]) mine |= kNonOrientable;
      }
      if (mine == 0) continue;
      std::atomic_ref<unsigned char> flags(found[static_cast<std::size_t>(w.componentOf[i])]);
      if ((flags.load(std::memory_order_relaxed) & mine) != mine) flags.fetch_or(mine, std::memory_order_relaxed);
    }
  });
}

template <typename T>
void Release(LargeVector<T>& v) {
  LargeVector<T>().swap(v);
}

}  // namespace

VexCldMeshAnalysis GetComponentAnalysis(VexCldMeshCleaner::T_Mesh& mesh) {
  detail::ComponentWalk w;
  const std::vector<int> lowest = detail::ReadAndLabel(mesh, w);
  const auto n = static_cast<std::size_t>(w.triangleCount);
  const std::size_t components = lowest.size();
  const std::size_t threads = detail::WorkThreads(w.triangleCount);
  const std::size_t readThreads = detail::ReadThreads(mesh, w.triangleCount);

  std::vector<unsigned char> found(components, 0);
  CheckLinks(w, threads, found);
  Release(w.links);
  Release(w.inconsistent);
  Release(w.flip);

  // The areas, then per component in increasing id order their sum and the largest (the
  // first of the largest area); then the volume terms from each one's largest triangle in
  // the same array, summed in the same order.
  auto corner = [&mesh](int v, double p[3]) {
    p[0] = p[1] = p[2] = 0.0;
    mesh.GetVertexCoordinates(v, p);
  };
  LargeVector<double> terms(n);
  detail::RunSlices(readThreads, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    double p[3][3];
    for (std::size_t i = begin; i < end; ++i) {
      terms[i] = 0.0;
      if (w.valid[i] == 0) continue;
      for (std::size_t k = 0; k < 3; ++k) corner(w.corners[i][k], p[k]);
      terms[i] = detail::TriangleArea(p[0], p[1], p[2]);
    }
  });
  std::vector<int> largest = lowest;
  std::vector<double> largestArea(components);
  for (std::size_t c = 0; c < components; ++c) largestArea[c] = terms[static_cast<std::size_t>(lowest[c] - 1)];
  std::vector<int> triangles(components, 0);
  std::vector<double> area(components, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const int c = w.componentOf[i];
    if (c < 0) continue;
    const auto cc = static_cast<std::size_t>(c);
    ++triangles[cc];
    area[cc] += terms[i];
    if (terms[i] > largestArea[cc]) {
      largestArea[cc] = terms[i];
      largest[cc] = static_cast<int>(i) + 1;
    }
  }
  // The volumes, when some component is closed.
  std::vector<double> volume(components, 0.0);
  if (std::any_of(found.begin(), found.end(), [](unsigned char f) { return (f & kOpen) == 0; })) {
    std::vector<std::array<double, 3>> origin(components);
    for (std::size_t c = 0; c < components; ++c) {
      corner(w.corners[static_cast<std::size_t>(largest[c] - 1)][0], origin[c].data());
    }
    detail::RunSlices(readThreads, n, [&](std::size_t, std::size_t begin, std::size_t end) {
      double p[3][3];
      for (std::size_t i = begin; i < end; ++i) {
        terms[i] = 0.0;
        const int c = w.componentOf[i];
        if (c < 0 || (found[static_cast<std::size_t>(c)] & kOpen) != 0) continue;
        for (std::size_t k = 0; k < 3; ++k) corner(w.corners[i][k], p[k]);
        terms[i] = detail::SignedVolumeTerm(p[0], p[1], p[2], origin[static_cast<std::size_t>(c)].data(),
                                            w.reversed[i] != 0);
      }
    });
    for (std::size_t i = 0; i < n; ++i) {
      const int c = w.componentOf[i];
      if (c >= 0) volume[static_cast<std::size_t>(c)] += terms[i];
    }
  }
  Release(terms);
  Release(w.reversed);

  // Vertices, edges and free edges per component, by vertex ranges.
  std::vector<Counts> counts(components, Counts{});
  LargeVector<int> slots;
  LargeVector<int> owner(static_cast<std::size_t>(w.vertexCount) + 1);
  const std::size_t rangeCount =
      std::max<std::size_t>(1, (static_cast<std::size_t>(w.vertexCount) + kRangeVertices - 1) / kRangeVertices);
  VertexPass pass{w, counts, slots, owner, std::vector<std::size_t>(rangeCount + 1, 0),
                  std::vector<RangeResult>(rangeCount)};
  GroupCorners(w, threads, pass);
  detail::RunSlices(threads, rangeCount, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t r = begin; r < end; ++r) pass.Run(r);
  });
  VexCldMeshAnalysis result;
  std::vector<int> freeSlots;
  std::vector<std::array<int, 2>> shared;
  for (std::size_t r = 0; r < rangeCount; ++r) {
    const RangeResult& range = pass.ranges[r];
    result.vertexCount += range.vertices;
    result.edgeCount += range.edges;
    result.freeEdges += range.freeEdges;
    result.nonManifoldEdges += range.nonManifoldEdges;
    const auto from = slots.begin() + static_cast<long>(pass.partStart[r]);
    freeSlots.insert(freeSlots.end(), from, from + static_cast<long>(range.freeSlots));
    shared.insert(shared.end(), range.shared.begin(), range.shared.end());
  }
  Release(slots);
  BoundaryLoops loops(owner, std::move(shared), components);
  for (const int slot : freeSlots) {
    const auto i = static_cast<std::size_t>(slot / 3);
    const auto k = static_cast<std::size_t>(slot % 3);
    loops.Join(w.corners[i][k], w.corners[i][(k + 1) % 3], w.componentOf[i]);
  }

  for (std::size_t c = 0; c < components; ++c) {
    VexCldComponentReport r;
    r.lowestTriangle = lowest[c];
    r.largestTriangle = largest[c];
    r.triangleCount = triangles[c];
    r.vertexCount = counts[c][kVertices];
    r.edgeCount = counts[c][kEdges];
    r.freeEdges = counts[c][kFreeEdges];
    r.nonManifoldEdges = counts[c][kNonManifoldEdges];
    r.eulerCharacteristic = r.vertexCount - r.edgeCount + r.triangleCount;
    r.boundaryLoops = loops.Pieces(static_cast<int>(c));
    r.closed = (found[c] & kOpen) == 0;
    r.orientable = (found[c] & kNonOrientable) == 0;
    r.windingConsistent = (found[c] & kInconsistent) == 0;
    r.area = area[c];
    r.signedVolume = r.closed ? volume[c] : 0.0;

    result.triangleCount += r.triangleCount;
    result.boundaryLoops += r.boundaryLoops;
    result.area += r.area;
    if (r.closed) {
      ++result.closedComponents;
      result.signedVolume += r.signedVolume;
    }
    if (r.orientable) {
      ++result.orientableComponents;
    } else {
      ++result.nonOrientableComponents;
    }
    if (r.windingConsistent) {
      ++result.consistentComponents;
    } else {
      result.windingConsistent = false;
    }
    result.components.push_back(r);
  }
  Release(w.corners);
  Release(owner);
  result.componentOf.assign(w.componentOf.begin(), w.componentOf.end());
  result.eulerCharacteristic = result.vertexCount - result.edgeCount + result.triangleCount;
  return result;
}

}  // namespace vexcld::repair
