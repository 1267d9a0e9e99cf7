// FaultInjectionMesh: a T_Mesh that forwards every call to an inner mesh, counts the calls
// and can make any one of them fail.
//
// - failAt = k (k >= 1) throws InjectedFault{k} at the k-th call, before the inner mesh is
//   asked, so the inner mesh sees exactly the calls 1..k-1.
// - callBudget = n (n >= 1) throws RunawayOperation once more than n calls were made: an
//   operation that makes that many calls on a small mesh is taken to hang.
// - stackBudget = b (b >= 1, bytes) throws RunawayOperation when a call arrives more than b
//   bytes of stack below the frame of the first call after Reset(): unbounded recursion is
//   caught long before the stack runs out.
// - enter / leave, when set, run around every forwarded call (leave also when the inner mesh
//   throws); the memory-exhaustion test uses them to keep the mesh's own allocations out of
//   the count.
#ifndef VEXCLD_TESTS_FAULT_INJECTION_MESH_H
#define VEXCLD_TESTS_FAULT_INJECTION_MESH_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <VexCldMeshCleaner>

// The exception of an injected fault; `call` is the number of the call that threw.
struct InjectedFault : std::exception {
  explicit InjectedFault(long c) : call(c) {}
  const char* what() const noexcept override { return "injected mesh fault"; }
  long call;
};

// Thrown when an operation exceeds the call or stack budget.
struct RunawayOperation : std::exception {
  explicit RunawayOperation(const char* r) : reason(r) {}
  const char* what() const noexcept override { return reason; }
  const char* reason;
};

class FaultInjectionMesh : public VexCldMeshCleaner::T_Mesh {
 public:
  using Mesh = VexCldMeshCleaner::T_Mesh;

  explicit FaultInjectionMesh(Mesh& inner) : _inner(&inner) {}

  long failAt = 0;
  long callBudget = 0;
  std::size_t stackBudget = 0;
  long calls = 0;
  const char* lastCall = "";
  void (*enter)() = nullptr;
  void (*leave)() = nullptr;

  // Restarts the count (and the stack base) for the next operation.
  void Reset() {
    calls = 0;
    lastCall = "";
    _stackBase = 0;
  }
  void SetInner(Mesh& inner) { _inner = &inner; }

  unsigned char IsOriented() override { Call c(*this, "IsOriented"); return _inner->IsOriented(); }
  int GetVertexCount() override { Call c(*this, "GetVertexCount"); return _inner->GetVertexCount(); }
  void AddVertex(const double xyz[3], int& newVertex) override {
    Call c(*this, "AddVertex");
    _inner->AddVertex(xyz, newVertex);
  }
  unsigned char IsActiveVertex(int v) override {
    Call c(*this, "IsActiveVertex");
    return _inner->IsActiveVertex(v);
  }
  unsigned char GetFreeVertices(int& count, int*& list, unsigned char activeOnly) override {
    Call c(*this, "GetFreeVertices");
    return _inner->GetFreeVertices(count, list, activeOnly);
  }
  unsigned char GetNonReferencedVertices(int& count, int*& list, unsigned char activeOnly) override {
    Call c(*this, "GetNonReferencedVertices");
    return _inner->GetNonReferencedVertices(count, list, activeOnly);
  }
  void GetVertexCoordinates(int v, double xyz[3]) override {
    Call c(*this, "GetVertexCoordinates");
    _inner->GetVertexCoordinates(v, xyz);
  }
  unsigned char GetNonManifoldEdges(int& count, int*& list, unsigned char activeOnly) override {
    Call c(*this, "GetNonManifoldEdges");
    return _inner->GetNonManifoldEdges(count, list, activeOnly);
  }
  unsigned char GetFreeEdges(int& count, int*& list, unsigned char activeOnly) override {
    Call c(*this, "GetFreeEdges");
    return _inner->GetFreeEdges(count, list, activeOnly);
  }
  int GetTriangleCount() override { Call c(*this, "GetTriangleCount"); return _inner->GetTriangleCount(); }
  unsigned char IsActiveTriangle(int t) override {
    Call c(*this, "IsActiveTriangle");
    return _inner->IsActiveTriangle(t);
  }
  unsigned char IsValidTriangle(int t) override {
    Call c(*this, "IsValidTriangle");
    return _inner->IsValidTriangle(t);
  }
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override {
    Call c(*this, "GetTriangle");
    _inner->GetTriangle(t, vertices, neighbours, orientation);
  }
  int GetVertexTriangles(int v, int*& triangles) override {
    Call c(*this, "GetVertexTriangles");
    return _inner->GetVertexTriangles(v, triangles);
  }
  void SetTriangle(int t, const int vertices[3]) override {
    Call c(*this, "SetTriangle");
    _inner->SetTriangle(t, vertices);
  }
  void RemoveTriangle(int t) override {
    Call c(*this, "RemoveTriangle");
    _inner->RemoveTriangle(t);
  }

 private:
  // Counts one call, applies the budgets and the fault, and brackets the forwarded call
  // with enter / leave.
  class Call {
   public:
    Call(FaultInjectionMesh& m, const char* name) : _m(m) {
      const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
      if (m._stackBase == 0 || frame > m._stackBase) m._stackBase = frame;
      ++m.calls;
      m.lastCall = name;
      if (m.failAt > 0 && m.calls == m.failAt) throw InjectedFault(m.calls);
      if (m.callBudget > 0 && m.calls > m.callBudget) throw RunawayOperation("call budget exceeded");
      if (m.stackBudget > 0 && m._stackBase - frame > m.stackBudget) {
        throw RunawayOperation("stack budget exceeded");
      }
      if (m.enter != nullptr) m.enter();
    }
    ~Call() {
      if (_m.leave != nullptr) _m.leave();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    FaultInjectionMesh& _m;
  };

  Mesh* _inner;
  std::uintptr_t _stackBase = 0;
};

#endif
