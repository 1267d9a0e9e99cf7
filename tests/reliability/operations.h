// The cleaner's operations as one table, for the tests that drive every one of them the
// same way (faults at every mesh call, memory exhaustion, hostile meshes).
//
// A query entry runs the query with the caller's array reference (which the query must
// release first) and says how many ints the array it handed back must hold. A repair entry
// first prepares its input on the unwrapped mesh (normally with the matching query) and then
// runs on the array it prepared.
#ifndef VEXCLD_TESTS_RELIABILITY_OPERATIONS_H
#define VEXCLD_TESTS_RELIABILITY_OPERATIONS_H

#include <functional>
#include <string>
#include <vector>

#include <VexCldMeshCleaner>

#include "cleaner_test_access.h"

namespace reliability {

using Mesh = VexCldMeshCleaner::T_Mesh;

// Arguments that the seeded operations and the repairs take; the fault test uses the
// defaults, the hostile test draws them.
struct Arguments {
  int seed = 1;
  double normalLimit = 0.5;
  double lengthLimit = 1.5;
  double angle = 20.0;
  int va = 1;
  int vb = 2;
  unsigned char activeOnly = 0;
};

struct QueryResult {
  double value = 0.0;
  long ints = 0;  // ints the handed-out array holds; -1 when the layout says nothing
};

struct Operation {
  std::string name;
  bool repair = false;
  bool takesArray = true;  // false: the caller's array is not the operation's business
  // Query: runs on `array` (released first by the query) and reports what it handed out.
  std::function<QueryResult(VexCldMeshCleaner&, int*&, const Arguments&)> query;
  // Repair: input made on the unwrapped mesh, then the run on it.
  std::function<std::vector<int>(VexCldMeshCleaner&, const Arguments&, int& count)> prepare;
  std::function<double(VexCldMeshCleaner&, int count, int*& array, const Arguments&)> fix;
};

// Walks the variable-length zone records of the void GetConnectedZones and returns the ints
// they span, reading every one of them.
inline long ZoneRecordInts(const int* zones, int zoneCount) {
  long at = 0;
  for (int z = 0; z < zoneCount; ++z) {
    const int n = zones[at + 2];
    if (n < 0) return -1;
    at += 3 + n;
  }
  return at;
}

inline std::vector<int> CopyOut(int*& array, long ints) {
  std::vector<int> out;
  if (array != nullptr && ints > 0) out.assign(array, array + ints);
  delete[] array;
  array = nullptr;
  return out;
}

// Ids 0..n + 1 and -1: every triangle or vertex of a small mesh plus empty and invalid slots.
inline std::vector<int> EveryId(int n) {
  std::vector<int> ids;
  for (int i = 0; i <= n + 1; ++i) ids.push_back(i);
  ids.push_back(-1);
  return ids;
}

inline std::vector<Operation> AllOperations() {
  using A = Arguments;
  using C = VexCldMeshCleaner;
  std::vector<Operation> ops;
  auto query = [&ops](std::string name, std::function<QueryResult(C&, int*&, const A&)> run) {
    Operation op;
    op.name = std::move(name);
    op.query = std::move(run);
    ops.push_back(std::move(op));
  };
  auto records = [](double value, long size) { return QueryResult{value, static_cast<long>(value) * size}; };

  query("GetConnectedTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetConnectedTriangles(x.seed, a, x.activeOnly), 1);
  });
  query("GetConnectedTriangles(limit)", [=](C& c, int*& a, const A& x) {
    return records(c.GetConnectedTriangles(x.seed, x.normalLimit, a, x.activeOnly), 1);
  });
  query("GetConnectedZones", [=](C& c, int*& a, const A& x) {
    return records(c.GetConnectedZones(a, x.activeOnly), 4);
  });
  query("GetConnectedZones(records)", [](C& c, int*& a, const A& x) {
    int zoneCount = -7;
    c.GetConnectedZones(a, zoneCount, x.activeOnly);
    return QueryResult{static_cast<double>(zoneCount), a == nullptr ? 0 : ZoneRecordInts(a, zoneCount)};
  });
  query("GetOrientedTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetOrientedTriangles(x.seed, a, x.activeOnly), 1);
  });
  query("GetOrientedZones", [=](C& c, int*& a, const A& x) {
    return records(c.GetOrientedZones(a, x.activeOnly), 4);
  });
  query("GetNonOrientableTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetNonOrientableTriangles(a, x.activeOnly), 3);
  });
  query("GetDuplicatedTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetDuplicatedTriangles(a, x.activeOnly), 1);
  });
  query("GetMultiLayerTriangles", [](C& c, int*& a, const A& x) {
    int length = -7;
    const int layers = c.GetMultiLayerTriangles(length, a, x.activeOnly);
    return QueryResult{layers * 1000.0 + length, length};
  });
  query("GetCorruptedTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetCorruptedTriangles(a, x.activeOnly), 1);
  });
  query("GetNonManifoldVertices", [=](C& c, int*& a, const A& x) {
    return records(c.GetNonManifoldVertices(a, x.activeOnly), 1);
  });
  query("GetMaxEdgeLength", [](C& c, int*&, const A& x) { return QueryResult{c.GetMaxEdgeLength(x.activeOnly), -1}; });
  ops.back().takesArray = false;
  // Both vertex tests on every id and one past either end, whatever the switch selects.
  query("_IsA...NonManifoldVertex", [](C& c, int*&, const A&) {
    Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
    const int count = mesh == nullptr ? 0 : mesh->GetVertexCount();
    int found = 0;
    for (int v = 0; v <= count + 1; ++v) {
      found += VexCldMeshCleanerTestAccess::IsATopologicalNonManifoldVertex(c, v);
      found += 2 * VexCldMeshCleanerTestAccess::IsAGeometricalNonManifoldVertex(c, v);
    }
    return QueryResult{static_cast<double>(found), -1};
  });
  ops.back().takesArray = false;
  query("GetLongEdgesTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetLongEdgesTriangles(x.lengthLimit, a, x.activeOnly), 1);
  });
  query("GetSmallAnglesTriangles", [=](C& c, int*& a, const A& x) {
    return records(c.GetSmallAnglesTriangles(x.angle, a, x.activeOnly), 1);
  });
  query("GetConfusedPoints", [=](C& c, int*& a, const A& x) {
    return records(c.GetConfusedPoints(a, x.activeOnly), 2);
  });
  // The forwarded lists are the mesh's: their length is the count, whatever it encodes.
  query("GetFreeEdges", [=](C& c, int*& a, const A& x) { return records(c.GetFreeEdges(a, x.activeOnly), 1); });
  query("GetFreeVertices", [=](C& c, int*& a, const A& x) {
    return records(c.GetFreeVertices(a, x.activeOnly), 1);
  });
  query("GetNonManifoldEdges", [=](C& c, int*& a, const A& x) {
    return records(c.GetNonManifoldEdges(a, x.activeOnly), 1);
  });
  query("GetNonReferencedVertices", [=](C& c, int*& a, const A& x) {
    return records(c.GetNonReferencedVertices(a, x.activeOnly), 1);
  });

  auto repair = [&ops](std::string name, std::function<std::vector<int>(C&, const A&, int&)> prepare,
                       std::function<double(C&, int, int*&, const A&)> fix) {
    Operation op;
    op.name = std::move(name);
    op.repair = true;
    op.prepare = std::move(prepare);
    op.fix = std::move(fix);
    ops.push_back(std::move(op));
  };
  // Input of an id-list repair: the query's answer, or every id when it finds nothing, so
  // that the repair always has work.
  auto idList = [](int (C::*get)(int*&, unsigned char)) {
    return [get](C& c, const A& x, int& count) {
      int* a = nullptr;
      count = (c.*get)(a, x.activeOnly);
      std::vector<int> ids = CopyOut(a, count);
      if (ids.empty()) {
        Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
        ids = EveryId(mesh == nullptr ? 3 : mesh->GetTriangleCount());
      }
      count = static_cast<int>(ids.size());
      return ids;
    };
  };
  repair("FixCorruptedTriangles", idList(&C::GetCorruptedTriangles),
         [](C& c, int n, int*& a, const A&) { return c.FixCorruptedTriangles(n, a); });
  repair("FixDuplicatedTriangles", idList(&C::GetDuplicatedTriangles),
         [](C& c, int n, int*& a, const A&) { return c.FixDuplicatedTriangles(n, a); });
  repair(
      "FixMultiLayerTriangles",
      [](C& c, const A& x, int& count) {
        int* a = nullptr;
        int length = 0;
        c.GetMultiLayerTriangles(length, a, x.activeOnly);
        std::vector<int> ids = CopyOut(a, length);
        if (ids.empty()) ids = EveryId(VexCldMeshCleanerTestAccess::Mesh(c)->GetTriangleCount());
        count = static_cast<int>(ids.size());
        return ids;
      },
      [](C& c, int n, int*& a, const A&) { return c.FixMultiLayerTriangles(n, a); });
  repair(
      "FixNonOrientableTriangles",
      [](C& c, const A& x, int& count) {
        int* a = nullptr;
        count = c.GetNonOrientableTriangles(a, x.activeOnly);
        std::vector<int> pairs = CopyOut(a, 3L * count);
        if (pairs.empty()) {
          // A pair to remove, a record passed over, and a pair with an empty slot.
          pairs = {0, 1, 2, 1, 3, 4, 0, 0, VexCldMeshCleanerTestAccess::Mesh(c)->GetTriangleCount()};
        }
        count = static_cast<int>(pairs.size() / 3);
        return pairs;
      },
      [](C& c, int n, int*& a, const A&) { return c.FixNonOrientableTriangles(n, a); });
  repair(
      "FixConfusedPoints",
      [](C& c, const A& x, int& count) {
        int* a = nullptr;
        count = c.GetConfusedPoints(a, x.activeOnly);
        std::vector<int> pairs = CopyOut(a, 2L * count);
        if (pairs.empty()) pairs = {2, 1, 4, 3, 1, 1, 0, 2, -1, 1};
        count = static_cast<int>(pairs.size() / 2);
        return pairs;
      },
      [](C& c, int n, int*& a, const A&) { return c.FixConfusedPoints(n, a); });
  repair(
      "CollapseSmallAngles",
      [](C& c, const A& x, int& count) {
        int* a = nullptr;
        count = c.GetSmallAnglesTriangles(x.angle, a, x.activeOnly);
        std::vector<int> ids = CopyOut(a, count);
        // Every triangle as well, so that every branch (free edges, needle, cap) is taken.
        for (int t : EveryId(VexCldMeshCleanerTestAccess::Mesh(c)->GetTriangleCount())) ids.push_back(t);
        count = static_cast<int>(ids.size());
        return ids;
      },
      [](C& c, int n, int*& a, const A&) { return c.CollapseSmallAngles(n, a); });
  repair(
      "_EdgeCollapse", [](C&, const A&, int& count) { count = 0; return std::vector<int>(); },
      [](C& c, int, int*&, const A& x) {
        VexCldMeshCleanerTestAccess::EdgeCollapse(c, x.va, x.vb);
        return 0.0;
      });
  repair(
      "_VertexCollapse", [](C&, const A&, int& count) { count = 0; return std::vector<int>(); },
      [](C& c, int, int*&, const A& x) {
        VexCldMeshCleanerTestAccess::VertexCollapse(c, x.va);
        return 0.0;
      });
  return ops;
}

}  // namespace reliability

#endif
