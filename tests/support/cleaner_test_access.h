// Reaches the cleaner's private members from the tests.
#ifndef VEXCLD_TESTS_CLEANER_TEST_ACCESS_H
#define VEXCLD_TESTS_CLEANER_TEST_ACCESS_H

#include <set>

#include <VexCldMeshCleaner>

class VexCldMeshCleanerTestAccess {
 public:
  static int Next(const VexCldMeshCleaner& c, int i) { return c._Next(i); }
  static int Prev(const VexCldMeshCleaner& c, int i) { return c._Prev(i); }
  static int OppositeEdge(const VexCldMeshCleaner& c, int i) { return c._OppositeEdge(i); }
  static int OppositeVertex(const VexCldMeshCleaner& c, int i) { return c._OppositeVertex(i); }
  static VexCldMeshCleaner::T_Mesh* Mesh(const VexCldMeshCleaner& c) { return c._mesh; }
  static unsigned char IsACorruptedTriangle(VexCldMeshCleaner& c, int t) {
    return c._IsACorruptedTriangle(t);
  }
  static unsigned char IsANonManifoldVertex(VexCldMeshCleaner& c, int v) {
    return c._IsANonManifoldVertex(v);
  }
  static unsigned char IsATopologicalNonManifoldVertex(VexCldMeshCleaner& c, int v) {
    return c._IsATopologicalNonManifoldVertex(v);
  }
  static unsigned char IsAGeometricalNonManifoldVertex(VexCldMeshCleaner& c, int v) {
    return c._IsAGeometricalNonManifoldVertex(v);
  }
  static void GetTriangleNeighbours(VexCldMeshCleaner& c, int t, std::set<int>& out) {
    c._GetTriangleNeighbours(t, out);
  }
  static unsigned char IsANeedle(VexCldMeshCleaner& c, int t, int& corner) {
    return c._IsANeedle(t, corner);
  }
  static void EdgeCollapse(VexCldMeshCleaner& c, int va, int vb) { c._EdgeCollapse(va, vb); }
  static void VertexCollapse(VexCldMeshCleaner& c, int v) { c._VertexCollapse(v); }
};

#endif
