// One read of the mesh, its edge table and the breadth-first walk of its components.
#include "component_walk.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "VexCldCommon/vector_math.h"
#include "mesh_snapshot.h"
#include "work_threads.h"

namespace vexcld::repair::detail {

namespace {

using vexcld::common::Cross;
using vexcld::common::Difference;
using vexcld::common::Dot;
using vexcld::common::Length;

std::size_t Index(int t) { return static_cast<std::size_t>(t - 1); }

// A valid triangle with a corner outside the vertex range, the first of its slice.
struct BadCorner {
  int triangle = 0;
  int corner = 0;
};

// Reads triangles [begin, end) (0-based); stops at the first one with a corner out of range.
// The neighbours the mesh gives go to links, which LinkSlice keeps only where they hold.
BadCorner ReadSlice(VexCldMeshCleaner::T_Mesh& mesh, ComponentWalk& w, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const int t = static_cast<int>(i) + 1;
    w.corners[i] = {0, 0, 0};
    w.links[i] = {0, 0, 0};
    w.reversed[i] = 0;
    w.valid[i] = 0;
    if (mesh.IsValidTriangle(t) == 0) continue;
    unsigned char orientation = 0;
    mesh.GetTriangle(t, w.corners[i].data(), w.links[i].data(), orientation);
    for (const int v : w.corners[i]) {
      if (v < 1 || v > w.vertexCount) return {t, v};
    }
    w.valid[i] = 1;
    w.reversed[i] = orientation != 0 ? 1 : 0;
  }
  return {};
}

// Which of the neighbours that the mesh gave to triangles [begin, end) (0-based, still in
// links) are links: bit k of held[i] for slot k. The links themselves are left as given for
// the other slices to read.
void LinkSlice(ComponentWalk& w, LargeVector<unsigned char>& held, std::size_t begin, std::size_t end) {
  const auto& given = w.links;
  for (std::size_t i = begin; i < end; ++i) {
    held[i] = 0;
    w.inconsistent[i] = {0, 0, 0};
    if (w.valid[i] == 0) continue;
    const int t = static_cast<int>(i) + 1;
    const auto& c = w.corners[i];
    for (int k = 0; k < 3; ++k) {
      const int u = given[i][static_cast<std::size_t>(k)];
      if (u < 1 || u > w.triangleCount || u == t || w.valid[Index(u)] == 0) continue;
      const int a = c[static_cast<std::size_t>(k)];
      const int b = c[static_cast<std::size_t>((k + 1) % 3)];
      if (a == b) continue;
      const auto& d = w.corners[Index(u)];
      for (int j = 0; j < 3; ++j) {
        if (given[Index(u)][static_cast<std::size_t>(j)] != t) continue;
        const int x = d[static_cast<std::size_t>(j)];
        const int y = d[static_cast<std::size_t>((j + 1) % 3)];
        const bool same = x == a && y == b;
        if (!same && !(x == b && y == a)) continue;
        held[i] = static_cast<unsigned char>(held[i] | 1u << k);
        const bool sameBytes = w.reversed[i] == w.reversed[Index(u)];
        w.inconsistent[i][static_cast<std::size_t>(k)] = sameBytes == same ? 1 : 0;
        break;
      }
    }
  }
}

void ReadTriangles(VexCldMeshCleaner::T_Mesh& mesh, ComponentWalk& w) {
  const MeshCounts counts = GetMeshCounts(mesh);
  w.triangleCount = counts.triangles;
  w.vertexCount = counts.vertices;
  const auto n = static_cast<std::size_t>(w.triangleCount);
  // Every entry is written by its slice: the pages are first touched there.
  w.corners.resize(n);
  w.valid.resize(n);
  w.reversed.resize(n);
  w.links.resize(n);
  const std::size_t threads = ReadThreads(mesh, w.triangleCount);
  std::vector<BadCorner> bad(threads);
  RunSlices(
      threads, n,
      [&](std::size_t slice, std::size_t begin, std::size_t end) { bad[slice] = ReadSlice(mesh, w, begin, end); },
      [&] { bad.assign(threads, BadCorner{}); });
  for (const BadCorner& b : bad) {  // slices in order: the first is the lowest id
    if (b.triangle == 0) continue;
    throw std::invalid_argument("triangle " + std::to_string(b.triangle) + " has corner " +
                                std::to_string(b.corner) + " outside 1.." + std::to_string(w.vertexCount));
  }
  // A link counts only when it is returned across the same undirected edge: all slices find
  // theirs from the neighbours as given, then the others are cleared.
  w.inconsistent.resize(n);
  LargeVector<unsigned char> held(n);
  const std::size_t workers = WorkThreads(w.triangleCount);
  RunSlices(workers, n, [&](std::size_t, std::size_t begin, std::size_t end) { LinkSlice(w, held, begin, end); });
  RunSlices(workers, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        if ((held[i] >> k & 1u) == 0) w.links[i][k] = 0;
      }
    }
  });
}

void ReadGeometry(VexCldMeshCleaner::T_Mesh& mesh, ComponentWalk& w) {
  w.points.resize(static_cast<std::size_t>(w.vertexCount));
  RunSlices(ReadThreads(mesh, w.vertexCount), w.points.size(),
                      [&](std::size_t, std::size_t begin, std::size_t end) {
                        for (std::size_t i = begin; i < end; ++i) {
                          w.points[i] = {0.0, 0.0, 0.0};
                          mesh.GetVertexCoordinates(static_cast<int>(i) + 1, w.points[i].data());
                        }
                      });
  w.area.resize(static_cast<std::size_t>(w.triangleCount));
  RunSlices(WorkThreads(w.triangleCount), w.area.size(),
                      [&](std::size_t, std::size_t begin, std::size_t end) {
                        for (std::size_t i = begin; i < end; ++i) {
                          w.area[i] = 0.0;
                          if (w.valid[i] == 0) continue;
                          const auto& c = w.corners[i];
                          w.area[i] = TriangleArea(w.points[Index(c[0])].data(), w.points[Index(c[1])].data(),
                                                   w.points[Index(c[2])].data());
                        }
                      });
}

// The queue of a breadth-first walk: the triangles met and not yet left. Those left are
// dropped from the front once they are half of it, so that it holds about the walk's front
// rather than its whole component (a component of millions of triangles has a front of a few
// thousand); the order is that of a plain queue.
class WalkQueue {
 public:
  void Reset(int seed) {
    _items.assign(1, seed);
    _head = 0;
  }
  bool Empty() const { return _head == _items.size(); }
  void Push(int t) { _items.push_back(t); }
  int Pop() {
    const int t = _items[_head++];
    if (_head >= kDropAt && 2 * _head >= _items.size()) {
      _items.erase(_items.begin(), _items.begin() + static_cast<long>(_head));
      _head = 0;
    }
    return t;
  }

 private:
  static constexpr std::size_t kDropAt = 1 << 12;
  std::vector<int> _items;
  std::size_t _head = 0;
};

// Walks breadth first from seed, over triangles whose label is `from`, relabelling them
// `to` and setting each one's flip from the link it is reached by; the seed keeps its
// winding.
void Walk(ComponentWalk& w, int seed, int from, int to, WalkQueue& queue) {
  queue.Reset(seed);
  w.componentOf[Index(seed)] = to;
  w.flip[Index(seed)] = 0;
  while (!queue.Empty()) {
    const int t = queue.Pop();
    for (int k = 0; k < 3; ++k) {
      const int u = w.links[Index(t)][static_cast<std::size_t>(k)];
      if (u == 0 || w.componentOf[Index(u)] != from) continue;
      w.componentOf[Index(u)] = to;
      w.flip[Index(u)] = w.flip[Index(t)] ^ w.inconsistent[Index(t)][static_cast<std::size_t>(k)];
      queue.Push(u);
    }
  }
}

// Labels the components by a walk from their lowest id and finds each one's largest
// triangle. An orientable component's flips from its largest triangle are those from its
// lowest id, all turned when the largest one's flip is set; a non-orientable one is walked
// again from its largest triangle. Then the links left inconsistent are collected and the
// components' triangles grouped in increasing id order.
// The root of triangle i in the forest of LabelComponents (seeds only are linked among
// themselves) and the flip parity of i relative to it; halves the seeds' paths on the way.
std::pair<int, unsigned char> FindRoot(ComponentWalk& w, const LargeVector<unsigned char>& isSeed, int i) {
  unsigned char parity = 0;
  if (isSeed[static_cast<std::size_t>(i)] == 0) {
    parity = w.flip[static_cast<std::size_t>(i)];
    i = w.componentOf[static_cast<std::size_t>(i)];
  }
  while (w.componentOf[static_cast<std::size_t>(i)] != i) {
    const int up = w.componentOf[static_cast<std::size_t>(i)];
    const int upper = w.componentOf[static_cast<std::size_t>(up)];
    if (upper != up) {  // path halving: i skips to its grandparent, parities joined
      w.flip[static_cast<std::size_t>(i)] ^= w.flip[static_cast<std::size_t>(up)];
      w.componentOf[static_cast<std::size_t>(i)] = upper;
    }
    parity ^= w.flip[static_cast<std::size_t>(i)];
    i = w.componentOf[static_cast<std::size_t>(i)];
  }
  return {i, parity};
}

// Labels the components, numbered in increasing order of their lowest id, and sets each
// triangle's flip relative to that lowest triangle along the links: for an orientable
// component the flips of a walk from it (they do not depend on the path), for another some
// flips the caller walks again. Each slice of ids is walked on a thread of its own over the
// links within it, its walks' first triangles (seeds) then joined across the links between
// slices, the lower seed the root; the labels do not depend on the slices. Returns the lowest
// id of each component.
std::vector<int> LabelComponents(ComponentWalk& w) {
  const auto n = static_cast<std::size_t>(w.triangleCount);
  w.componentOf.resize(n);
  w.flip.resize(n);
  LargeVector<unsigned char> isSeed(n);
  const std::size_t threads = WorkThreads(w.triangleCount);
  std::vector<std::vector<int>> seeds(threads);               // per slice, increasing
  std::vector<std::vector<std::array<int, 2>>> across(threads);  // (i, slot), u beyond the slice
  auto walkSlice = [&](std::size_t slice, std::size_t begin, std::size_t end) {
    std::vector<int> mine;
    std::vector<std::array<int, 2>> out;
    for (std::size_t i = begin; i < end; ++i) {
      w.componentOf[i] = -1;
      w.flip[i] = 0;
      isSeed[i] = 0;
    }
    WalkQueue queue;
    for (std::size_t s = begin; s < end; ++s) {
      if (w.valid[s] == 0 || w.componentOf[s] >= 0) continue;
      const int seed = static_cast<int>(s);
      mine.push_back(seed);
      isSeed[s] = 1;
      w.componentOf[s] = seed;
      queue.Reset(seed);
      while (!queue.Empty()) {
        const auto t = static_cast<std::size_t>(queue.Pop());
        for (int k = 0; k < 3; ++k) {
          const int u = w.links[t][static_cast<std::size_t>(k)] - 1;
          if (u < 0) continue;
          const auto uu = static_cast<std::size_t>(u);
          if (uu < begin || uu >= end) {
            if (uu > t) out.push_back({static_cast<int>(t), k});
            continue;
          }
          if (w.componentOf[uu] >= 0) continue;
          w.componentOf[uu] = seed;
          w.flip[uu] = w.flip[t] ^ w.inconsistent[t][static_cast<std::size_t>(k)];
          queue.Push(u);
        }
      }
    }
    seeds[slice] = std::move(mine);
    across[slice] = std::move(out);
  };
  RunSlices(threads, n, walkSlice, [&] {
    seeds.assign(threads, {});
    across.assign(threads, {});
  });
  // The links between slices join the seeds' trees, the larger root under the smaller.
  for (const auto& links : across) {
    for (const auto& [i, k] : links) {
      const int u = w.links[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] - 1;
      const auto [ri, pi] = FindRoot(w, isSeed, i);
      const auto [ru, pu] = FindRoot(w, isSeed, u);
      if (ri == ru) continue;
      const int low = std::min(ri, ru);
      const int high = std::max(ri, ru);
      w.componentOf[static_cast<std::size_t>(high)] = low;
      w.flip[static_cast<std::size_t>(high)] =
          pi ^ pu ^ w.inconsistent[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    }
  }
  // Every seed straight under its root; the roots, in increasing order, are the components.
  std::vector<int> roots;
  for (const auto& mine : seeds) {
    for (const int seed : mine) {
      const auto [root, parity] = FindRoot(w, isSeed, seed);
      if (root == seed) roots.push_back(seed);
      w.componentOf[static_cast<std::size_t>(seed)] = root;
      w.flip[static_cast<std::size_t>(seed)] = parity;
    }
  }
  auto number = [&roots](int root) {
    return static_cast<int>(std::lower_bound(roots.begin(), roots.end(), root) - roots.begin());
  };
  // Each triangle but the seeds takes its seed's root and parity; then the seeds.
  // Runs of triangles share a seed: its number is looked up once a run.
  RunSlices(threads, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    std::size_t lastSeed = n;
    int lastNumber = -1;
    for (std::size_t i = begin; i < end; ++i) {
      if (w.valid[i] == 0 || isSeed[i] != 0) continue;
      const auto seed = static_cast<std::size_t>(w.componentOf[i]);
      w.flip[i] ^= w.flip[seed];
      if (seed != lastSeed) {
        lastSeed = seed;
        lastNumber = number(w.componentOf[seed]);
      }
      w.componentOf[i] = lastNumber;
    }
  });
  RunSlices(threads, seeds.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t slice = begin; slice < end; ++slice) {
      for (const int seed : seeds[slice]) {
        w.componentOf[static_cast<std::size_t>(seed)] = number(w.componentOf[static_cast<std::size_t>(seed)]);
      }
    }
  });
  return roots;
}

void WalkFromLargest(ComponentWalk& w, std::vector<int> largest) {
  const auto n = static_cast<std::size_t>(w.triangleCount);
  WalkQueue queue;
  const auto components = largest.size();
  std::vector<unsigned char> orientable(components, 1);
  for (int t = 1; t <= w.triangleCount; ++t) {
    if (w.valid[Index(t)] == 0) continue;
    int& best = largest[static_cast<std::size_t>(w.componentOf[Index(t)])];
    if (w.area[Index(t)] > w.area[Index(best)]) best = t;  // in id order: a tie keeps the lower
    for (int k = 0; k < 3; ++k) {
      const int u = w.links[Index(t)][static_cast<std::size_t>(k)];
      if (u > t && (w.flip[Index(t)] ^ w.flip[Index(u)]) !=
                       w.inconsistent[Index(t)][static_cast<std::size_t>(k)]) {
        orientable[static_cast<std::size_t>(w.componentOf[Index(t)])] = 0;
      }
    }
  }
  // The triangles of a non-orientable component c are labelled -2 - c, a label no
  // component has, to be walked again.
  for (std::size_t i = 0; i < n; ++i) {
    const int c = w.componentOf[i];
    if (c >= 0 && orientable[static_cast<std::size_t>(c)] == 0) w.componentOf[i] = -2 - c;
  }
  std::vector<unsigned char> turn(components, 0);
  for (std::size_t c = 0; c < components; ++c) {
    if (orientable[c] != 0) {
      turn[c] = w.flip[Index(largest[c])];
    } else {
      Walk(w, largest[c], -2 - static_cast<int>(c), static_cast<int>(c), queue);
    }
  }
  w.contradictions.assign(components, {});
  w.closed.assign(components, 1);
  w.start.assign(components + 1, 0);
  for (int t = 1; t <= w.triangleCount; ++t) {
    const int c = w.componentOf[Index(t)];
    if (c < 0) continue;
    const auto cc = static_cast<std::size_t>(c);
    w.flip[Index(t)] ^= turn[cc];
    ++w.start[cc + 1];
    for (int k = 0; k < 3; ++k) {
      const auto slot = static_cast<std::size_t>(k);
      const int u = w.links[Index(t)][slot];
      const auto& c = w.corners[Index(t)];
      if (u == 0 && c[slot] != c[(slot + 1) % 3]) w.closed[cc] = 0;  // an edge slot not linked
      if (orientable[cc] != 0 || u <= t) continue;
      if ((w.flip[Index(t)] ^ w.flip[Index(u)]) != w.inconsistent[Index(t)][slot]) {
        w.contradictions[cc].push_back({t, k});
      }
    }
  }
  for (std::size_t c = 0; c < components; ++c) w.start[c + 1] += w.start[c];
  w.order.assign(static_cast<std::size_t>(w.start[components]), 0);
  std::vector<int> fill(w.start.begin(), w.start.end() - 1);
  for (int t = 1; t <= w.triangleCount; ++t) {
    const int c = w.componentOf[Index(t)];
    if (c >= 0) w.order[static_cast<std::size_t>(fill[static_cast<std::size_t>(c)]++)] = t;
  }
  w.largest = std::move(largest);
}

}  // namespace

std::vector<int> ReadAndLabel(VexCldMeshCleaner::T_Mesh& mesh, ComponentWalk& w) {
  ReadTriangles(mesh, w);
  std::vector<int> lowest = LabelComponents(w);
  for (int& first : lowest) ++first;  // 1-based ids
  return lowest;
}

ComponentWalk WalkComponents(VexCldMeshCleaner::T_Mesh& mesh) {
  ComponentWalk w;
  std::vector<int> lowest = ReadAndLabel(mesh, w);
  ReadGeometry(mesh, w);
  WalkFromLargest(w, std::move(lowest));
  return w;
}

double TriangleArea(const double a[3], const double b[3], const double c[3]) {
  double ab[3];
  double ac[3];
  double n[3];
  Difference(b, a, ab);
  Difference(c, a, ac);
  Cross(ab, ac, n);
  return 0.5 * Length(n);
}

double SignedVolumeTerm(const double a[3], const double b[3], const double c[3], const double origin[3],
                        bool reversed) {
  double oa[3];
  double ob[3];
  double oc[3];
  double bc[3];
  Difference(a, origin, oa);
  Difference(b, origin, ob);
  Difference(c, origin, oc);
  Cross(ob, oc, bc);
  const double term = Dot(oa, bc) / 6.0;
  return reversed ? -term : term;
}

double SignedVolumeTerm(const ComponentWalk& walk, int t, const double origin[3]) {
  const auto& c = walk.corners[Index(t)];
  return SignedVolumeTerm(walk.points[Index(c[0])].data(), walk.points[Index(c[1])].data(),
                          walk.points[Index(c[2])].data(), origin, walk.reversed[Index(t)] != 0);
}

}  // namespace vexcld::repair::detail
