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
BadCorner ReadSlice(VexCldMeshCleaner::T_Mesh& mesh, ComponentWalk& w, LargeVector<std::array<int, 3>>& given,
                    std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const int t = static_cast<int>(i) + 1;
    w.corners[i] = {0, 0, 0};
    given[i] = {0, 0, 0};
    w.reversed[i] = 0;
    w.valid[i] = 0;
    if (mesh.IsValidTriangle(t) == 0) continue;
    unsigned char orientation = 0;
    mesh.GetTriangle(t, w.corners[i].data(), given[i].data(), orientation);
    for (const int v : w.corners[i]) {
      if (v < 1 || v > w.vertexCount) return {t, v};
    }
    w.valid[i] = 1;
    w.reversed[i] = orientation != 0 ? 1 : 0;
  }
  return {};
}

// The links of triangles [begin, end) (0-based) from the neighbours the mesh gave.
void LinkSlice(ComponentWalk& w, const LargeVector<std::array<int, 3>>& given, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    w.links[i] = {0, 0, 0};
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
        w.links[i][static_cast<std::size_t>(k)] = u;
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
  LargeVector<std::array<int, 3>> given(n);
  const std::size_t threads = ReadThreads(mesh, w.triangleCount);
  std::vector<BadCorner> bad(threads);
  RunSlices(
      threads, n,
      [&](std::size_t slice, std::size_t begin, std::size_t end) { bad[slice] = ReadSlice(mesh, w, given, begin, end); },
      [&] { bad.assign(threads, BadCorner{}); });
  for (const BadCorner& b : bad) {  // slices in order: the first is the lowest id
    if (b.triangle == 0) continue;
    throw std::invalid_argument("triangle " + std::to_string(b.triangle) + " has corner " +
                                std::to_string(b.corner) + " outside 1.." + std::to_string(w.vertexCount));
  }
  // A link counts only when it is returned across the same undirected edge.
  w.links.resize(n);
  w.inconsistent.resize(n);
  RunSlices(WorkThreads(w.triangleCount), n, [&](std::size_t, std::size_t begin, std::size_t end) {
    LinkSlice(w, given, begin, end);
  });
}

// The edge slots of a valid triangle: slot i * 3 + k of triangle i (0-based), its two
// corners distinct. Calls slot(s, smaller vertex, larger vertex).
template <typename Slot>
void ForEachEdgeSlot(const ComponentWalk& w, std::size_t i, Slot&& slot) {
  if (w.valid[i] == 0) return;
  const auto& c = w.corners[i];
  for (int k = 0; k < 3; ++k) {
    const int a = c[static_cast<std::size_t>(k)];
    const int b = c[static_cast<std::size_t>((k + 1) % 3)];
    if (a != b) slot(static_cast<int>(i) * 3 + k, a < b ? a : b, a < b ? b : a);
  }
}

// The edges whose smaller vertex lies in one range of vertex ids: numbered from 0 in
// increasing order of that vertex, and within one vertex in the order of their first slot.
struct EdgeRange {
  LargeVector<int> slots;          // the range's slots, by smaller vertex, in slot order
  LargeVector<int> edgeTriangles;  // per edge of the range: distinct triangles using it
};

// Numbers the edges of the slots of range (bucketed by smaller vertex from low), writing
// each slot's edge number within the range to w.edges.
void NumberRangeEdges(ComponentWalk& w, EdgeRange& range, const LargeVector<int>& bucketStart) {
  LargeVector<int> lastTriangle;
  std::vector<std::array<int, 2>> seen;  // (larger vertex, edge) of the bucket's edges
  for (std::size_t m = 0; m + 1 < bucketStart.size(); ++m) {
    const auto first = static_cast<std::size_t>(bucketStart[m]);
    const auto last = static_cast<std::size_t>(bucketStart[m + 1]);
    seen.clear();
    // A bucket holds a vertex's edges to larger vertices, a handful on most meshes: one
    // look along the bucket's edges so far; a large one is looked up in order of vertices.
    const bool large = last - first > 64;
    for (std::size_t s = first; s < last; ++s) {
      const int slot = range.slots[s];
      const auto i = static_cast<std::size_t>(slot / 3);
      const int k = slot % 3;
      const int a = w.corners[i][static_cast<std::size_t>(k)];
      const int b = w.corners[i][static_cast<std::size_t>((k + 1) % 3)];
      const int other = a < b ? b : a;
      int e = -1;
      if (large) {
        const auto at = std::lower_bound(seen.begin(), seen.end(), std::array<int, 2>{other, -1});
        if (at != seen.end() && (*at)[0] == other) {
          e = (*at)[1];
        } else {
          e = static_cast<int>(range.edgeTriangles.size());
          seen.insert(at, {other, e});
        }
      } else {
        for (const auto& [v, edge] : seen) {
          if (v == other) e = edge;
        }
        if (e < 0) {
          e = static_cast<int>(range.edgeTriangles.size());
          seen.push_back({other, e});
        }
      }
      if (e == static_cast<int>(range.edgeTriangles.size())) {
        range.edgeTriangles.push_back(0);
        lastTriangle.push_back(-1);
      }
      w.edges[i][static_cast<std::size_t>(k)] = e;
      if (lastTriangle[static_cast<std::size_t>(e)] != static_cast<int>(i)) {  // a folded triangle counts once
        lastTriangle[static_cast<std::size_t>(e)] = static_cast<int>(i);
        ++range.edgeTriangles[static_cast<std::size_t>(e)];
      }
    }
  }
}

// The undirected edges, bucketed by their smaller vertex: linear in the slots. The vertex
// ids are cut into one range per thread; each slice of triangles hands its slots to the
// ranges in slot order, each range numbers its edges, and the ranges' edges follow one
// another: the numbering is that of one thread.
void BuildEdgesOn(ComponentWalk& w, std::size_t threads) {
  const auto n = static_cast<std::size_t>(w.triangleCount);
  const auto vn = static_cast<std::size_t>(w.vertexCount);
  const std::size_t width = std::max<std::size_t>(1, (vn + threads - 1) / threads);
  auto rangeOf = [width](int v) { return static_cast<std::size_t>(v - 1) / width; };
  // handed[slice][range]: the slice's slots whose smaller vertex lies in the range.
  std::vector<std::vector<LargeVector<int>>> handed(threads, std::vector<LargeVector<int>>(threads));
  w.edges.resize(n);  // each slice is the first to touch its part
  common::RunOnSlices(threads, n, [&](std::size_t slice, std::size_t begin, std::size_t end) {
    auto& mine = handed[slice];
    std::vector<std::size_t> count(threads, 0);
    for (std::size_t i = begin; i < end; ++i) {
      w.edges[i] = {-1, -1, -1};
      ForEachEdgeSlot(w, i, [&](int, int low, int) { ++count[rangeOf(low)]; });
    }
    for (std::size_t r = 0; r < threads; ++r) mine[r].resize(count[r]);
    count.assign(threads, 0);
    for (std::size_t i = begin; i < end; ++i) {
      ForEachEdgeSlot(w, i, [&](int slot, int low, int) {
        const std::size_t r = rangeOf(low);
        mine[r][count[r]++] = slot;
      });
    }
  });
  std::vector<EdgeRange> ranges(threads);
  common::RunOnThreads(threads, [&](std::size_t r) {
    const std::size_t low = 1 + r * width;
    const std::size_t high = std::min(vn + 1, low + width);  // vertices [low, high)
    if (low >= high) return;
    LargeVector<int> bucketStart(high - low + 1, 0);
    std::size_t count = 0;
    for (std::size_t slice = 0; slice < threads; ++slice) count += handed[slice][r].size();
    auto smaller = [&w](int slot) {
      const auto& c = w.corners[static_cast<std::size_t>(slot / 3)];
      const int a = c[static_cast<std::size_t>(slot % 3)];
      const int b = c[static_cast<std::size_t>((slot % 3 + 1) % 3)];
      return static_cast<std::size_t>(a < b ? a : b);
    };
    for (std::size_t slice = 0; slice < threads; ++slice) {
      for (const int slot : handed[slice][r]) ++bucketStart[smaller(slot) - low + 1];
    }
    for (std::size_t v = 1; v < bucketStart.size(); ++v) bucketStart[v] += bucketStart[v - 1];
    EdgeRange& range = ranges[r];
    range.slots.resize(count);
    LargeVector<int> fill(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t slice = 0; slice < threads; ++slice) {
      for (const int slot : handed[slice][r]) {
        range.slots[static_cast<std::size_t>(fill[smaller(slot) - low]++)] = slot;
      }
      handed[slice][r] = {};
    }
    NumberRangeEdges(w, range, bucketStart);
  });
  std::vector<std::size_t> offset(threads + 1, 0);
  for (std::size_t r = 0; r < threads; ++r) offset[r + 1] = offset[r] + ranges[r].edgeTriangles.size();
  w.edgeTriangles.resize(offset[threads]);
  common::RunOnThreads(threads, [&](std::size_t r) {
    const EdgeRange& range = ranges[r];
    const int shift = static_cast<int>(offset[r]);
    for (const int slot : range.slots) w.edges[static_cast<std::size_t>(slot / 3)][static_cast<std::size_t>(slot % 3)] += shift;
    std::copy(range.edgeTriangles.begin(), range.edgeTriangles.end(), w.edgeTriangles.begin() + static_cast<long>(offset[r]));
  });
}

void BuildEdges(ComponentWalk& w) {
  const std::size_t threads = WorkThreads(w.triangleCount);
  if (threads > 1) {
    try {
      BuildEdgesOn(w, threads);
      return;
    } catch (const std::system_error&) {
      // No thread could be started: the whole table on the calling thread.
    }
  }
  BuildEdgesOn(w, 1);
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
                          const double* a = w.points[Index(c[0])].data();
                          double ab[3];
                          double ac[3];
                          double n[3];
                          Difference(w.points[Index(c[1])].data(), a, ab);
                          Difference(w.points[Index(c[2])].data(), a, ac);
                          Cross(ab, ac, n);
                          w.area[i] = 0.5 * Length(n);
                        }
                      });
}

// Walks breadth first from seed, over triangles whose label is `from`, relabelling them
// `to` and setting each one's flip from the link it is reached by; the seed keeps its
// winding. Appends the triangles to queue in the order met.
void Walk(ComponentWalk& w, int seed, int from, int to, std::vector<int>& queue) {
  const auto first = queue.size();
  queue.push_back(seed);
  w.componentOf[Index(seed)] = to;
  w.flip[Index(seed)] = 0;
  for (std::size_t q = first; q < queue.size(); ++q) {
    const int t = queue[q];
    for (int k = 0; k < 3; ++k) {
      const int u = w.links[Index(t)][static_cast<std::size_t>(k)];
      if (u == 0 || w.componentOf[Index(u)] != from) continue;
      w.componentOf[Index(u)] = to;
      w.flip[Index(u)] = w.flip[Index(t)] ^ w.inconsistent[Index(t)][static_cast<std::size_t>(k)];
      queue.push_back(u);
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
    std::vector<int> queue;
    for (std::size_t s = begin; s < end; ++s) {
      if (w.valid[s] == 0 || w.componentOf[s] >= 0) continue;
      const int seed = static_cast<int>(s);
      mine.push_back(seed);
      isSeed[s] = 1;
      w.componentOf[s] = seed;
      queue.assign(1, seed);
      for (std::size_t q = 0; q < queue.size(); ++q) {
        const auto t = static_cast<std::size_t>(queue[q]);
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
          queue.push_back(u);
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
  RunSlices(threads, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (w.valid[i] == 0 || isSeed[i] != 0) continue;
      const auto seed = static_cast<std::size_t>(w.componentOf[i]);
      w.flip[i] ^= w.flip[seed];
      w.componentOf[i] = number(w.componentOf[seed]);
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

void WalkFromLargest(ComponentWalk& w) {
  const auto n = static_cast<std::size_t>(w.triangleCount);
  std::vector<int> largest = LabelComponents(w);
  for (int& first : largest) ++first;  // 1-based ids
  std::vector<int> queue;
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
      queue.clear();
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

ComponentWalk WalkComponents(VexCldMeshCleaner::T_Mesh& mesh, bool withEdges) {
  ComponentWalk w;
  ReadTriangles(mesh, w);
  if (withEdges) BuildEdges(w);
  ReadGeometry(mesh, w);
  WalkFromLargest(w);
  return w;
}

double SignedVolumeTerm(const ComponentWalk& walk, int t, const double origin[3]) {
  const auto& c = walk.corners[Index(t)];
  double a[3];
  double b[3];
  double d[3];
  double bd[3];
  Difference(walk.points[Index(c[0])].data(), origin, a);
  Difference(walk.points[Index(c[1])].data(), origin, b);
  Difference(walk.points[Index(c[2])].data(), origin, d);
  Cross(b, d, bd);
  const double term = Dot(a, bd) / 6.0;
  return walk.reversed[Index(t)] != 0 ? -term : term;
}

}  // namespace vexcld::repair::detail
