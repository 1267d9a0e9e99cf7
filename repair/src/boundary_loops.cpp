// Boundary loops: the rim half-edges of the free edges, chained head to tail and cut into
// simple cycles wherever the walk comes back to a vertex it passed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "VexCldRepair/hole_filling.h"

namespace vexcld::repair {

namespace {

struct HalfEdge {
  int from = 0;
  int to = 0;
  int triangle = 0;
};

std::uint64_t EdgeKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// The free edges as the host reports them, as sorted keys.
std::vector<std::uint64_t> FreeEdgeKeys(VexCldMeshCleaner::T_Mesh& mesh) {
  int count = 0;
  int* list = nullptr;
  mesh.GetFreeEdges(count, list, 0);
  std::vector<std::uint64_t> keys;
  if (list != nullptr) {
    try {
      keys.reserve(static_cast<std::size_t>(count / 2));
      for (int i = 0; i + 1 < count; i += 2) keys.push_back(EdgeKey(list[i], list[i + 1]));
    } catch (...) {
      delete[] list;
      throw;
    }
    delete[] list;
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

void SortRim(std::vector<HalfEdge>& rim) {
  std::sort(rim.begin(), rim.end(), [](const HalfEdge& x, const HalfEdge& y) {
    return std::array<int, 3>{x.from, x.to, x.triangle} < std::array<int, 3>{y.from, y.to, y.triangle};
  });
}

// The same half-edges found from the triangles around each free edge's first end, for the
// project's host, whose corners are always within its vertex range: the cost follows the free
// edges, not the mesh.
std::vector<HalfEdge> RimHalfEdgesAround(VexCldMeshCleaner::T_Mesh& mesh, std::vector<std::uint64_t> free) {
  free.erase(std::unique(free.begin(), free.end()), free.end());
  std::vector<HalfEdge> rim;
  for (const std::uint64_t key : free) {
    const int a = static_cast<int>(key >> 32);
    const int b = static_cast<int>(key & 0xffffffffu);
    int* list = nullptr;
    const int n = mesh.GetVertexTriangles(a, list);
    const std::unique_ptr<int[]> owner(list);
    for (int i = 0; list != nullptr && i < n; ++i) {
      const int t = list[i];
      if (mesh.IsValidTriangle(t) == 0) continue;
      int v[3] = {0, 0, 0};
      int nb[3] = {0, 0, 0};
      unsigned char orientation = 0;
      mesh.GetTriangle(t, v, nb, orientation);
      if (orientation != 0) std::swap(v[1], v[2]);
      for (int k = 0; k < 3; ++k) {
        const int from = v[k];
        const int to = v[(k + 1) % 3];
        if (from != to && ((from == a && to == b) || (from == b && to == a))) rim.push_back({from, to, t});
      }
    }
  }
  SortRim(rim);
  return rim;
}

// Every use of a free edge, run as its triangle winds, sorted by (from, to, triangle).
std::vector<HalfEdge> RimHalfEdges(VexCldMeshCleaner::T_Mesh& mesh) {
  const int vertexCount = mesh.GetVertexCount();
  const int triangleCount = mesh.GetTriangleCount();
  const std::vector<std::uint64_t> free = FreeEdgeKeys(mesh);
  if (dynamic_cast<VexCldIndexedMesh*>(&mesh) != nullptr) return RimHalfEdgesAround(mesh, free);
  std::vector<HalfEdge> rim;
  for (int t = 1; t <= triangleCount; ++t) {
    if (mesh.IsValidTriangle(t) == 0) continue;
    int v[3] = {0, 0, 0};
    int n[3] = {0, 0, 0};
    unsigned char orientation = 0;
    mesh.GetTriangle(t, v, n, orientation);
    for (const int c : v) {
      if (c < 1 || c > vertexCount) {
        throw std::invalid_argument("triangle " + std::to_string(t) + " has corner " + std::to_string(c) +
                                    " outside 1.." + std::to_string(vertexCount));
      }
    }
    if (free.empty()) continue;
    if (orientation != 0) std::swap(v[1], v[2]);
    for (int k = 0; k < 3; ++k) {
      const int a = v[k];
      const int b = v[(k + 1) % 3];
      if (a != b && std::binary_search(free.begin(), free.end(), EdgeKey(a, b))) rim.push_back({a, b, t});
    }
  }
  SortRim(rim);
  return rim;
}

}  // namespace

VexCldBoundaryLoops GetBoundaryLoops(VexCldMeshCleaner::T_Mesh& mesh) {
  const std::vector<HalfEdge> rim = RimHalfEdges(mesh);
  VexCldBoundaryLoops out;
  if (rim.empty()) return out;
  const int vertexCount = mesh.GetVertexCount();
  // first[v - 1]: the position in rim of v's next unused outgoing half-edge.
  std::vector<std::size_t> first(static_cast<std::size_t>(vertexCount) + 1, rim.size());
  for (std::size_t i = rim.size(); i-- > 0;) first[static_cast<std::size_t>(rim[i].from - 1)] = i;
  std::vector<unsigned char> used(rim.size(), 0);
  auto takeFrom = [&](int v) -> std::size_t {  // rim.size() when v has none left
    std::size_t& i = first[static_cast<std::size_t>(v - 1)];
    while (i < rim.size() && rim[i].from == v && used[i] != 0) ++i;
    if (i < rim.size() && rim[i].from == v) {
      used[i] = 1;
      return i;
    }
    return rim.size();
  };
  // pathAt[v - 1]: the position in path of the half-edge that leaves v, -1 when v is not on it.
  std::vector<int> pathAt(static_cast<std::size_t>(vertexCount), -1);
  std::vector<std::size_t> path;
  auto cut = [&](std::size_t from, std::vector<VexCldBoundaryLoop>& into, bool closed) {
    VexCldBoundaryLoop piece;
    for (std::size_t p = from; p < path.size(); ++p) {
      const HalfEdge& h = rim[path[p]];
      piece.vertices.push_back(h.from);
      piece.rimTriangles.push_back(h.triangle);
      pathAt[static_cast<std::size_t>(h.from - 1)] = -1;
    }
    if (!closed) piece.vertices.push_back(rim[path.back()].to);
    into.push_back(std::move(piece));
    path.resize(from);
  };
  for (std::size_t seed = 0; seed < rim.size(); ++seed) {
    if (used[seed] != 0) continue;
    used[seed] = 1;
    path.push_back(seed);
    pathAt[static_cast<std::size_t>(rim[seed].from - 1)] = 0;
    while (!path.empty()) {
      const int end = rim[path.back()].to;
      const int back = pathAt[static_cast<std::size_t>(end - 1)];
      if (back >= 0) {
        cut(static_cast<std::size_t>(back), out.loops, true);
        if (path.empty()) break;
      }
      const std::size_t next = takeFrom(end);
      if (next == rim.size()) {
        cut(0, out.openChains, false);
        break;
      }
      pathAt[static_cast<std::size_t>(end - 1)] = static_cast<int>(path.size());
      path.push_back(next);
    }
  }
  return out;
}

}  // namespace vexcld::repair
