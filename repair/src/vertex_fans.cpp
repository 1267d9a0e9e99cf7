// The fans around a vertex, walked breadth first over the neighbour links of its edges.
#include "vertex_fans.h"

#include <algorithm>
#include <memory>

#include "mesh_snapshot.h"

namespace vexcld::repair::detail {

using T_Mesh = VexCldMeshCleaner::T_Mesh;

VexCldRepairTriangle GetTriangleCorners(T_Mesh& mesh, int t) {
  VexCldRepairTriangle triangle;
  unsigned char orientation = 0;
  mesh.GetTriangle(t, triangle.vertices, triangle.neighbours, orientation);
  return triangle;
}

void ReadVertexStar(T_Mesh& mesh, int v, std::vector<int>& star) {
  star.clear();
  if (v < 1 || v > mesh.GetVertexCount()) return;
  int* list = nullptr;
  const int count = mesh.GetVertexTriangles(v, list);
  const std::unique_ptr<int[]> owner(list);
  if (list == nullptr || count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (mesh.IsValidTriangle(list[i])) star.push_back(list[i]);
  }
  if (!std::is_sorted(star.begin(), star.end())) std::sort(star.begin(), star.end());
  star.erase(std::unique(star.begin(), star.end()), star.end());
}

std::vector<int> GetVertexStar(T_Mesh& mesh, int v) {
  std::vector<int> star;
  ReadVertexStar(mesh, v, star);
  return star;
}

namespace {

// Position of t in the sorted star, or -1.
int StarIndex(const std::vector<int>& star, int t) {
  const auto it = std::lower_bound(star.begin(), star.end(), t);
  return it != star.end() && *it == t ? static_cast<int>(it - star.begin()) : -1;
}

// Whether other names t across one of its edges at v: a link that only one side states (a
// host that breaks the symmetry of its links) joins no fans.
template <typename Triangle>
bool LinksBack(const Triangle& other, int v, int t) {
  for (int k = 0; k < 3; ++k) {
    if (other.neighbours[k] == t && (other.vertices[k] == v || other.vertices[(k + 1) % 3] == v)) return true;
  }
  return false;
}

}  // namespace

bool HasAtMostOneFan(const MeshSnapshot& s, int v) {
  constexpr int kMostTriangles = 32;
  const int size = s.starSize[static_cast<std::size_t>(v)];
  if (size == 0) return true;
  if (size > kMostTriangles) return false;
  // Breadth first from one of its triangles over the links both sides state across edges at v,
  // as the walker goes: one fan exactly when every triangle of the star is reached.
  int reached[kMostTriangles];
  int count = 1;
  reached[0] = s.someTriangle[static_cast<std::size_t>(v)];
  for (int head = 0; head < count; ++head) {
    const SnapshotTriangle& t = s.triangles[static_cast<std::size_t>(reached[head] - 1)];
    int atV = 0;
    for (int k = 0; k < 3; ++k) atV += t.vertices[k] == v ? 1 : 0;
    if (atV != 1) return false;  // names v twice: the walker decides
    for (int k = 0; k < 3; ++k) {
      if (t.vertices[k] != v && t.vertices[(k + 1) % 3] != v) continue;
      const int u = t.neighbours[k];
      if (u < 1 || u > s.triangleCount || s.valid[static_cast<std::size_t>(u - 1)] == 0 || !s.NamesVertex(u, v)) {
        continue;
      }
      bool seen = false;
      for (int i = 0; i < count && !seen; ++i) seen = reached[i] == u;
      if (seen || !LinksBack(s.triangles[static_cast<std::size_t>(u - 1)], v, reached[head])) continue;
      if (count == kMostTriangles) return false;
      reached[count++] = u;
    }
  }
  return count == size;
}

void VexCldRepairFanWalker::ReadStar(T_Mesh& mesh, int v) {
  ReadVertexStar(mesh, v, _star);
  // A triangle listed for v that does not name it (a host whose vertex lists are off) is no
  // part of any fan of v.
  _triangles.clear();
  std::size_t kept = 0;
  for (const int t : _star) {
    const VexCldRepairTriangle triangle = GetTriangleCorners(mesh, t);
    if (triangle.vertices[0] != v && triangle.vertices[1] != v && triangle.vertices[2] != v) continue;
    _star[kept++] = t;
    _triangles.push_back(triangle);
  }
  _star.resize(kept);
  _fanOf.assign(_star.size(), -1);
}

void VexCldRepairFanWalker::Walk(int v, int start, int fan) {
  _fanOf[static_cast<std::size_t>(start)] = fan;
  _queue.assign(1, start);
  for (std::size_t head = 0; head < _queue.size(); ++head) {
    const auto at = static_cast<std::size_t>(_queue[head]);
    const VexCldRepairTriangle& t = _triangles[at];
    for (int k = 0; k < 3; ++k) {
      if (t.vertices[k] != v && t.vertices[(k + 1) % 3] != v) continue;
      const int index = StarIndex(_star, t.neighbours[k]);
      if (index < 0 || _fanOf[static_cast<std::size_t>(index)] >= 0) continue;
      if (!LinksBack(_triangles[static_cast<std::size_t>(index)], v, _star[at])) continue;
      _fanOf[static_cast<std::size_t>(index)] = fan;
      _queue.push_back(index);
    }
  }
}

int VexCldRepairFanWalker::GetVertexFans(T_Mesh& mesh, int v) {
  ReadStar(mesh, v);
  int fans = 0;
  for (std::size_t i = 0; i < _star.size(); ++i) {
    if (_fanOf[i] < 0) Walk(v, static_cast<int>(i), fans++);
  }
  if (_fans.size() < static_cast<std::size_t>(fans)) _fans.resize(static_cast<std::size_t>(fans));
  for (int f = 0; f < fans; ++f) _fans[static_cast<std::size_t>(f)].clear();
  for (std::size_t i = 0; i < _star.size(); ++i) _fans[static_cast<std::size_t>(_fanOf[i])].push_back(_star[i]);
  return fans;
}

std::vector<int> VexCldRepairFanWalker::GetVertexFan(T_Mesh& mesh, int v, const std::vector<int>& seeds) {
  ReadStar(mesh, v);
  for (const int seed : seeds) {
    const int index = StarIndex(_star, seed);
    if (index >= 0 && _fanOf[static_cast<std::size_t>(index)] < 0) Walk(v, index, 0);
  }
  std::vector<int> fan;
  for (std::size_t i = 0; i < _star.size(); ++i) {
    if (_fanOf[i] == 0) fan.push_back(_star[i]);
  }
  return fan;
}

void MoveToCopy(T_Mesh& mesh, int source, const std::vector<int>& triangles,
                VexCldRepairDetachment& report) {
  double xyz[3] = {0.0, 0.0, 0.0};
  mesh.GetVertexCoordinates(source, xyz);
  int added = 0;
  mesh.AddVertex(xyz, added);
  report.addedVertices.push_back({added, source});
  for (const int t : triangles) {
    VexCldRepairTriangle triangle = GetTriangleCorners(mesh, t);
    for (int& corner : triangle.vertices) {
      if (corner == source) corner = added;
    }
    mesh.SetTriangle(t, triangle.vertices);
    report.repointedTriangles.push_back(t);
  }
}

void FinishDetachment(VexCldRepairDetachment& report) {
  std::vector<int>& ids = report.repointedTriangles;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace vexcld::repair::detail
