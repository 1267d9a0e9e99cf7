// The cleaner's operations as one table, for the tests that drive every one of them the
// same way (faults at every mesh call, memory exhaustion, hostile meshes): every entry of the
// operation catalogue, and the private members that the tests reach through the test access.
//
// A query entry runs the query with the caller's array reference (which the query must
// release first) and says how many ints the array it handed back must hold. A repair entry
// first prepares its input on the unwrapped mesh (normally with the matching query) and then
// runs on the array it prepared.
#ifndef VEXCLD_TESTS_CLEANER_OPERATIONS_H
#define VEXCLD_TESTS_CLEANER_OPERATIONS_H

#include <functional>
#include <string>
#include <vector>

#include <VexCldMeshCleaner>

#include "cleaner_test_access.h"
#include "operation_catalogue.h"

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
  int minZone = 3;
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

inline vexcld::command::VexCldOperationArguments ForCatalogue(const Arguments& x) {
  vexcld::command::VexCldOperationArguments arguments;
  arguments.seed = x.seed;
  arguments.normalLimit = x.normalLimit;
  arguments.angleDeg = x.angle;
  arguments.longEdge = x.lengthLimit;
  arguments.minZone = x.minZone;
  arguments.activeOnly = x.activeOnly;
  return arguments;
}

// One number for an answer, so that two runs can be compared.
inline double AnswerValue(const vexcld::command::VexCldOperation& entry,
                          const vexcld::command::VexCldQueryAnswer& answer) {
  switch (entry.value) {
    case vexcld::command::VexCldReportValue::kLayers: return answer.count * 1000.0 + answer.extra;
    case vexcld::command::VexCldReportValue::kLength: return answer.length;
    default: return static_cast<double>(answer.count);
  }
}

// Input of a repair: the answer of the query it takes, made on the unwrapped mesh. Id lists get
// every id as well, so that every branch (removed slots, invalid ids, free edges, needles and
// caps) is taken; record lists that came back empty get records that exercise each case.
inline std::vector<int> RepairInput(const vexcld::command::VexCldOperation& query,
                                    VexCldMeshCleaner& c, const Arguments& x, int& count) {
  int* a = nullptr;
  const vexcld::command::VexCldQueryAnswer answer = query.query(c, a, ForCatalogue(x));
  std::vector<int> input = CopyOut(a, static_cast<long>(answer.ints));
  Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
  const int triangles = mesh == nullptr ? 3 : mesh->GetTriangleCount();
  const int width = query.layout.ints;
  if (width == 1) {
    for (int t : EveryId(triangles)) input.push_back(t);
  } else if (input.empty() && width == 3) {
    // A pair to remove, a record passed over, and a pair with an empty slot.
    input = {0, 1, 2, 1, 3, 4, 0, 0, triangles};
  } else if (input.empty() && width == 2) {
    input = {2, 1, 4, 3, 1, 1, 0, 2, -1, 1};
  }
  count = static_cast<int>(input.size()) / (width > 0 ? width : 1);
  return input;
}

inline std::vector<Operation> AllOperations() {
  using A = Arguments;
  using C = VexCldMeshCleaner;
  using vexcld::command::VexCldOperation;
  std::vector<Operation> ops;
  for (const VexCldOperation& entry : vexcld::command::Catalogue()) {
    // A row read from the shape, which runs below, or from another row's answer.
    if (entry.figure != nullptr || entry.apartOf != nullptr) continue;
    Operation op;
    op.name = entry.name;
    if (entry.shape != nullptr) {
      // The mesh-wide analysis, on the mesh as it stands: its figures as one number.
      op.takesArray = false;
      op.query = [&entry](C& c, int*&, const A& x) {
        Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
        if (mesh == nullptr) return QueryResult{0.0, -1};
        const vexcld::command::VexCldShape s = entry.shape(c, *mesh, ForCatalogue(x));
        const double value = s.components * 1e6 + s.nonOrientableComponents * 1e4 +
                             s.boundaryLoops * 1e2 + s.eulerNumber + (s.watertight ? 0.5 : 0.0) +
                             s.volume + s.low[0] + s.high[2];
        return QueryResult{value, -1};
      };
    } else if (entry.query != nullptr) {
      op.takesArray = entry.layout.array;
      op.query = [&entry](C& c, int*& a, const A& x) {
        vexcld::command::VexCldQueryAnswer answer = entry.query(c, a, ForCatalogue(x));
        Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
        if (entry.refine != nullptr && mesh != nullptr) {
          try {
            entry.refine(*mesh, a, answer);
          } catch (...) {
            // As the command's owner of the array does: released when the reading throws.
            delete[] a;
            a = nullptr;
            throw;
          }
        }
        return QueryResult{AnswerValue(entry, answer) + answer.apart * 1e-3,
                           entry.layout.array ? static_cast<long>(answer.ints) : -1};
      };
    } else if (entry.fix != nullptr) {
      op.repair = true;
      const VexCldOperation* query = vexcld::command::FindOperation(entry.answers);
      op.prepare = [query](C& c, const A& x, int& count) { return RepairInput(*query, c, x, count); };
      op.fix = [&entry](C& c, int n, int*& a, const A&) { return static_cast<double>(entry.fix(c, n, a)); };
    } else {
      // A step of the command's own, on the mesh as it stands.
      op.repair = true;
      op.prepare = [](C&, const A&, int& count) { count = 0; return std::vector<int>(); };
      op.fix = [&entry](C& c, int, int*&, const A& x) {
        Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
        if (mesh == nullptr) return 0.0;
        const auto outcome = vexcld::command::RunRepairStep(entry, c, *mesh, ForCatalogue(x));
        return outcome.found * 2.0 + (outcome.acted ? 1.0 : 0.0);
      };
    }
    ops.push_back(std::move(op));
    if (entry.fix != nullptr && entry.run != nullptr) {
      // The step of the command's own beside the cleaner's repair, as a clean that also
      // splits runs it, with equal points and within a distance.
      for (const double tolerance : {0.0, 0.75}) {
        Operation step;
        step.name = std::string(entry.step) + (tolerance > 0.0 ? " (step, within)" : " (step)");
        step.repair = true;
        step.prepare = [](C&, const A&, int& count) { count = 0; return std::vector<int>(); };
        step.fix = [&entry, tolerance](C& c, int, int*&, const A& x) {
          Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
          if (mesh == nullptr) return 0.0;
          vexcld::command::VexCldOperationArguments arguments = ForCatalogue(x);
          arguments.weldKeepsFansApart = true;
          arguments.weldTolerance = tolerance;
          const auto outcome = vexcld::command::RunRepairStep(entry, c, *mesh, arguments);
          return outcome.found * 2.0 + (outcome.acted ? 1.0 : 0.0) + outcome.keptApart * 1e-3;
        };
        ops.push_back(std::move(step));
      }
    }
  }

  // Private members, reached through the test access.
  Operation vertexTests;
  vertexTests.name = "_IsA...NonManifoldVertex";
  vertexTests.takesArray = false;
  // Both vertex tests on every id and one past either end, whatever the switch selects.
  vertexTests.query = [](C& c, int*&, const A&) {
    Mesh* mesh = VexCldMeshCleanerTestAccess::Mesh(c);
    const int count = mesh == nullptr ? 0 : mesh->GetVertexCount();
    int found = 0;
    for (int v = 0; v <= count + 1; ++v) {
      found += VexCldMeshCleanerTestAccess::IsATopologicalNonManifoldVertex(c, v);
      found += 2 * VexCldMeshCleanerTestAccess::IsAGeometricalNonManifoldVertex(c, v);
    }
    return QueryResult{static_cast<double>(found), -1};
  };
  ops.push_back(std::move(vertexTests));
  auto collapse = [&ops](std::string name, void (*run)(C&, const A&)) {
    Operation op;
    op.name = std::move(name);
    op.repair = true;
    op.prepare = [](C&, const A&, int& count) { count = 0; return std::vector<int>(); };
    op.fix = [run](C& c, int, int*&, const A& x) { run(c, x); return 0.0; };
    ops.push_back(std::move(op));
  };
  collapse("_EdgeCollapse", [](C& c, const A& x) { VexCldMeshCleanerTestAccess::EdgeCollapse(c, x.va, x.vb); });
  collapse("_VertexCollapse", [](C& c, const A& x) { VexCldMeshCleanerTestAccess::VertexCollapse(c, x.va); });
  return ops;
}

}  // namespace reliability

#endif
