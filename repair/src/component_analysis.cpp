// Per-component counts, closure, orientability, boundary loops, Euler characteristic,
// area and signed volume, from one walk of the mesh.
#include "VexCldRepair/component_analysis.h"

#include "component_walk.h"

namespace vexcld::repair {

namespace {

std::size_t Index(int id) { return static_cast<std::size_t>(id - 1); }

// Union-find over vertex ids whose entries are fresh for each component: an entry whose
// stamp is not the current component's counts as a root of its own.
class BoundaryLoops {
 public:
  explicit BoundaryLoops(int vertexCount)
      : _parent(static_cast<std::size_t>(vertexCount) + 1, 0),
        _stamp(static_cast<std::size_t>(vertexCount) + 1, -1) {}

  void Begin(int component) {
    _component = component;
    _pieces = 0;
  }
  // Joins the two ends of a free edge.
  void Join(int a, int b) {
    const int ra = Find(a);
    const int rb = Find(b);
    if (ra != rb) {
      _parent[static_cast<std::size_t>(ra)] = rb;
      --_pieces;
    }
  }
  int Pieces() const { return _pieces; }

 private:
  int Find(int v) {
    if (_stamp[static_cast<std::size_t>(v)] != _component) {
      _stamp[static_cast<std::size_t>(v)] = _component;
      _parent[static_cast<std::size_t>(v)] = v;
      ++_pieces;
      return v;
    }
    int root = v;
    while (_parent[static_cast<std::size_t>(root)] != root) root = _parent[static_cast<std::size_t>(root)];
    while (_parent[static_cast<std::size_t>(v)] != root) {
      const int next = _parent[static_cast<std::size_t>(v)];
      _parent[static_cast<std::size_t>(v)] = root;
      v = next;
    }
    return root;
  }

  std::vector<int> _parent;
  std::vector<int> _stamp;
  int _component = -1;
  int _pieces = 0;
};

}  // namespace

VexCldMeshAnalysis GetComponentAnalysis(VexCldMeshCleaner::T_Mesh& mesh) {
  const detail::ComponentWalk w = detail::WalkComponents(mesh, true);
  VexCldMeshAnalysis result;
  result.componentOf.assign(w.componentOf.begin(), w.componentOf.end());
  result.edgeCount = static_cast<int>(w.edgeTriangles.size());
  for (const int n : w.edgeTriangles) {
    if (n == 1) ++result.freeEdges;
    if (n >= 3) ++result.nonManifoldEdges;
  }
  std::vector<int> vertexStamp(static_cast<std::size_t>(w.vertexCount) + 1, -1);
  std::vector<int> edgeStamp(w.edgeTriangles.size(), -1);
  std::vector<unsigned char> vertexUsed(static_cast<std::size_t>(w.vertexCount) + 1, 0);
  BoundaryLoops loops(w.vertexCount);
  for (int c = 0; c < w.ComponentCount(); ++c) {
    VexCldComponentReport r;
    r.largestTriangle = w.largest[static_cast<std::size_t>(c)];
    r.lowestTriangle = r.largestTriangle;
    const auto& seed = w.corners[Index(r.largestTriangle)];
    const double* origin = w.points[Index(seed[0])].data();
    bool consistent = true;
    double volume = 0.0;
    loops.Begin(c);
    for (int q = w.start[static_cast<std::size_t>(c)]; q < w.start[static_cast<std::size_t>(c) + 1]; ++q) {
      const int t = w.order[static_cast<std::size_t>(q)];
      if (t < r.lowestTriangle) r.lowestTriangle = t;
      ++r.triangleCount;
      r.area += w.area[Index(t)];
      volume += detail::SignedVolumeTerm(w, t, origin);
      const auto& corners = w.corners[Index(t)];
      for (int k = 0; k < 3; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const auto v = static_cast<std::size_t>(corners[slot]);
        if (vertexStamp[v] != c) {
          vertexStamp[v] = c;
          ++r.vertexCount;
        }
        vertexUsed[v] = 1;
        const int e = w.edges[Index(t)][slot];
        if (e < 0) continue;
        if (w.inconsistent[Index(t)][slot] != 0) consistent = false;
        const auto edge = static_cast<std::size_t>(e);
        if (w.edgeTriangles[edge] == 1) loops.Join(corners[slot], corners[(slot + 1) % 3]);
        if (edgeStamp[edge] == c) continue;
        edgeStamp[edge] = c;
        ++r.edgeCount;
        if (w.edgeTriangles[edge] == 1) ++r.freeEdges;
        if (w.edgeTriangles[edge] >= 3) ++r.nonManifoldEdges;
      }
    }
    r.eulerCharacteristic = r.vertexCount - r.edgeCount + r.triangleCount;
    r.boundaryLoops = loops.Pieces();
    r.closed = w.closed[static_cast<std::size_t>(c)] != 0;
    r.orientable = w.contradictions[static_cast<std::size_t>(c)].empty();
    r.windingConsistent = consistent;
    r.signedVolume = r.closed ? volume : 0.0;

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
  for (const unsigned char used : vertexUsed) result.vertexCount += used;
  result.eulerCharacteristic = result.vertexCount - result.edgeCount + result.triangleCount;
  return result;
}

}  // namespace vexcld::repair
