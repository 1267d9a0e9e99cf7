// The plan of a weld that keeps every joined vertex one fan.
#include "VexCldRepair/manifold_weld.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <utility>

namespace vexcld::repair {

namespace {

using Mesh = VexCldMeshCleaner::T_Mesh;

int FindRoot(std::vector<int>& parent, int x) {
  while (parent[static_cast<std::size_t>(x)] != x) {
    int& up = parent[static_cast<std::size_t>(x)];
    up = parent[static_cast<std::size_t>(up)];  // path halving
    x = up;
  }
  return x;
}

void Unite(std::vector<int>& parent, int a, int b) {
  a = FindRoot(parent, a);
  b = FindRoot(parent, b);
  if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
}

// A triangle of a class's star: the two other corners under the plan (a < b), and as stored.
struct Face {
  int a, b;
  int member;  // index of the member it uses in its class
  int rawA, rawB;
};

struct Class {
  int vertex;                // the vertex its members are joined onto
  int root;                  // the root of its group
  std::vector<int> members;  // by increasing id
  bool queued = false;
};

class Planner {
 public:
  explicit Planner(Mesh& mesh)
      : _mesh(mesh), _vertexCount(std::max(mesh.GetVertexCount(), 0)),
        _triangleCount(mesh.GetTriangleCount()) {}

  VexCldManifoldWeld Plan(const int* records, int recordCount) {
    VexCldManifoldWeld plan;
    Group(records, recordCount, plan);
    for (std::size_t c = 0; c < _classes.size(); ++c) Queue(static_cast<int>(c));
    while (!_queue.empty()) {
      const int c = _queue.front();
      _queue.pop_front();
      _classes[static_cast<std::size_t>(c)].queued = false;
      Look(c);
    }
    for (const Class& c : _classes) {
      for (const int member : c.members) {
        if (member != c.vertex) {
          plan.joins.push_back(member);
          plan.joins.push_back(c.vertex);
        }
      }
      if (c.vertex != c.root) plan.keptApart.push_back(c.vertex);
    }
    // Pairs by increasing duplicate id.
    std::vector<std::pair<int, int>> pairs(plan.joins.size() / 2);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      pairs[p] = {plan.joins[2 * p], plan.joins[2 * p + 1]};
    }
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      plan.joins[2 * p] = pairs[p].first;
      plan.joins[2 * p + 1] = pairs[p].second;
    }
    std::sort(plan.keptApart.begin(), plan.keptApart.end());
    return plan;
  }

 private:
  bool InRange(int v) const { return v >= 1 && v <= _vertexCount; }

  // The vertex that v names under the plan.
  int Named(int v) const {
    if (!InRange(v)) return v;
    const int c = _classOf[static_cast<std::size_t>(v)];
    return c < 0 ? v : _classes[static_cast<std::size_t>(c)].vertex;
  }

  // One class per group of the records, its members in increasing order.
  void Group(const int* records, int recordCount, VexCldManifoldWeld& plan) {
    const std::size_t size = static_cast<std::size_t>(_vertexCount) + 1;
    std::vector<int> parent(size);
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<char> duplicate(size, 0);
    std::vector<char> member(size, 0);
    for (int r = 0; r < recordCount; ++r) {
      const int d = records[2 * r];
      const int k = records[2 * r + 1];
      if (!InRange(d) || !InRange(k) || d == k) {
        ++plan.passedOver;
        continue;
      }
      Unite(parent, d, k);
      duplicate[static_cast<std::size_t>(d)] = 1;
      member[static_cast<std::size_t>(d)] = 1;
      member[static_cast<std::size_t>(k)] = 1;
    }
    _classOf.assign(size, -1);
    // The group's class by the lowest member, which Unite makes the set's root.
    for (int v = 1; v <= _vertexCount; ++v) {
      if (member[static_cast<std::size_t>(v)] == 0) continue;
      const int first = FindRoot(parent, v);
      int& c = _classOf[static_cast<std::size_t>(first)];
      if (c < 0) {
        c = static_cast<int>(_classes.size());
        _classes.push_back({0, 0, {}, false});
      }
      _classOf[static_cast<std::size_t>(v)] = c;
      _classes[static_cast<std::size_t>(c)].members.push_back(v);
    }
    plan.points = static_cast<int>(_classes.size());
    for (Class& c : _classes) {
      c.root = c.members.front();
      for (const int v : c.members) {
        if (duplicate[static_cast<std::size_t>(v)] == 0) {
          c.root = v;
          break;
        }
      }
      c.vertex = c.root;
    }
  }

  void Queue(int c) {
    Class& entry = _classes[static_cast<std::size_t>(c)];
    if (entry.queued || entry.members.size() < 2) return;
    entry.queued = true;
    _queue.push_back(c);
  }

  // The faces of class c's star.
  void CollectStar(const Class& c) {
    _faces.clear();
    for (std::size_t m = 0; m < c.members.size(); ++m) {
      const int v = c.members[m];
      int* list = nullptr;
      const int n = _mesh.GetVertexTriangles(v, list);
      const std::unique_ptr<int[]> owner(list);
      for (int i = 0; list != nullptr && i < n; ++i) {
        const int t = list[i];
        if (t < 1 || t > _triangleCount || _mesh.IsValidTriangle(t) == 0) continue;
        int corners[3];
        int neighbours[3];
        unsigned char orientation = 0;
        _mesh.GetTriangle(t, corners, neighbours, orientation);
        const int slot = static_cast<int>(std::find(corners, corners + 3, v) - corners);
        if (slot == 3) continue;
        const int named[3] = {Named(corners[0]), Named(corners[1]), Named(corners[2])};
        if (named[0] == named[1] || named[1] == named[2] || named[0] == named[2]) continue;
        const int next = (slot + 1) % 3;
        const int last = (slot + 2) % 3;
        _faces.push_back({std::min(named[next], named[last]), std::max(named[next], named[last]),
                          static_cast<int>(m), corners[next], corners[last]});
      }
    }
  }

  // Splits class c into the members of its star's fans; looks again at what that touches.
  void Look(int c) {
    CollectStar(_classes[static_cast<std::size_t>(c)]);
    std::sort(_faces.begin(), _faces.end(), [](const Face& x, const Face& y) {
      return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    // Faces of one corner pair are one node.
    std::vector<int> node(_faces.size());
    int nodes = 0;
    for (std::size_t f = 0; f < _faces.size(); ++f) {
      const bool same = f > 0 && _faces[f].a == _faces[f - 1].a && _faces[f].b == _faces[f - 1].b;
      node[f] = same ? node[f - 1] : nodes++;
    }
    std::vector<int> parent(static_cast<std::size_t>(nodes));
    std::iota(parent.begin(), parent.end(), 0);
    // A corner that exactly two nodes share links them.
    _incidence.clear();
    for (std::size_t f = 0; f < _faces.size(); ++f) {
      if (f > 0 && node[f] == node[f - 1]) continue;
      _incidence.emplace_back(_faces[f].a, node[f]);
      _incidence.emplace_back(_faces[f].b, node[f]);
    }
    std::sort(_incidence.begin(), _incidence.end());
    for (std::size_t i = 0; i < _incidence.size();) {
      std::size_t j = i;
      while (j < _incidence.size() && _incidence[j].first == _incidence[i].first) ++j;
      if (j - i == 2) Unite(parent, _incidence[i].second, _incidence[i + 1].second);
      i = j;
    }
    // A member holds its faces together.
    const std::size_t memberCount = _classes[static_cast<std::size_t>(c)].members.size();
    std::vector<int> firstNode(memberCount, -1);
    for (std::size_t f = 0; f < _faces.size(); ++f) {
      int& first = firstNode[static_cast<std::size_t>(_faces[f].member)];
      if (first < 0) {
        first = node[f];
      } else {
        Unite(parent, first, node[f]);
      }
    }
    // The fan of each member; unused members go with the lowest used one.
    std::vector<int> fan(memberCount, -1);
    int lowestUsedFan = -1;
    bool several = false;
    for (std::size_t m = 0; m < memberCount; ++m) {
      if (firstNode[m] < 0) continue;
      fan[m] = FindRoot(parent, firstNode[m]);
      if (lowestUsedFan < 0) lowestUsedFan = fan[m];
      several = several || fan[m] != lowestUsedFan;
    }
    if (!several) return;
    for (int& f : fan) {
      if (f < 0) f = lowestUsedFan;
    }
    Split(c, fan);
  }

  // Parts class c by fan; the part of its vertex keeps the class.
  void Split(int c, const std::vector<int>& fan) {
    const std::vector<int> members = _classes[static_cast<std::size_t>(c)].members;
    const int vertex = _classes[static_cast<std::size_t>(c)].vertex;
    const int root = _classes[static_cast<std::size_t>(c)].root;
    const std::size_t at = static_cast<std::size_t>(
        std::find(members.begin(), members.end(), vertex) - members.begin());
    const int kept = fan[at];
    std::vector<std::pair<int, int>> partOfFan;  // fan, class
    _classes[static_cast<std::size_t>(c)].members.clear();
    std::vector<int> touched{c};
    for (std::size_t m = 0; m < members.size(); ++m) {
      int part = c;
      if (fan[m] != kept) {
        const auto found = std::find_if(partOfFan.begin(), partOfFan.end(),
                                        [&](const auto& entry) { return entry.first == fan[m]; });
        if (found != partOfFan.end()) {
          part = found->second;
        } else {
          part = static_cast<int>(_classes.size());
          // Members come in increasing order: the first is the part's lowest.
          _classes.push_back({members[m], root, {}, false});
          partOfFan.emplace_back(fan[m], part);
          touched.push_back(part);
        }
      }
      _classes[static_cast<std::size_t>(part)].members.push_back(members[m]);
      _classOf[static_cast<std::size_t>(members[m])] = part;
    }
    for (const int part : touched) Queue(part);
    // The classes whose stars may name the members.
    for (const Face& face : _faces) {
      for (const int raw : {face.rawA, face.rawB}) {
        if (InRange(raw) && _classOf[static_cast<std::size_t>(raw)] >= 0) {
          Queue(_classOf[static_cast<std::size_t>(raw)]);
        }
      }
    }
  }

  Mesh& _mesh;
  const int _vertexCount;
  const int _triangleCount;
  std::vector<int> _classOf;  // per vertex id: its class, -1 in none
  std::vector<Class> _classes;
  std::deque<int> _queue;
  std::vector<Face> _faces;
  std::vector<std::pair<int, int>> _incidence;
};

}  // namespace

VexCldManifoldWeld GetManifoldWeld(Mesh& mesh, const int* records, int recordCount) {
  if (records == nullptr) recordCount = 0;
  return Planner(mesh).Plan(records, std::max(recordCount, 0));
}

}  // namespace vexcld::repair
