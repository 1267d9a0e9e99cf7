// VexCldIndexedMesh: a ready VexCldMeshCleaner::T_Mesh over an indexed triangle set.
//
// Input arrays are plain and 0-based, as applications and file formats hold them:
// 3 doubles per vertex, 3 vertex indices per triangle. Mesh ids are index + 1.
//
// Neighbours: edge k of a triangle is linked to another triangle exactly when two valid
// triangles use that undirected edge (whichever way each runs through it); an edge used
// once is free, an edge used three or more times is non-manifold and its slots hold 0.
// The relation is symmetric and stays exact after every SetTriangle / RemoveTriangle.
//
// Read-only operations (everything but AddVertex, SetTriangle, RemoveTriangle and the
// setters) may be called from several threads at once.
#ifndef VEXCLD_HOST_INDEXEDMESH_H
#define VEXCLD_HOST_INDEXEDMESH_H

#include <cstdint>
#include <vector>

#include <VexCldMeshCleaner>

#if defined(__GNUC__) || defined(__clang__)
#define VEXCLD_INDEXEDMESH_API __attribute__((visibility("default")))
#else
#define VEXCLD_INDEXEDMESH_API
#endif

class VEXCLD_INDEXEDMESH_API VexCldIndexedMesh final : public VexCldMeshCleaner::T_Mesh {
 public:
  // coordinates: x, y, z per vertex (size a multiple of 3); corners: three 0-based vertex
  // indices per triangle (size a multiple of 3). Throws std::invalid_argument naming the
  // first offending triangle when an index lies outside the vertex array, or when a size
  // is not a multiple of 3 or exceeds the id range. Every triangle starts valid and active
  // with orientation byte 0, every vertex active.
  VexCldIndexedMesh(std::vector<double> coordinates, std::vector<int> corners);
  VexCldIndexedMesh(const double* coordinates, int vertexCount, const int* corners,
                    int triangleCount);
  ~VexCldIndexedMesh() override;

  VexCldIndexedMesh(const VexCldIndexedMesh&) = delete;
  VexCldIndexedMesh& operator=(const VexCldIndexedMesh&) = delete;

  // Per-element data that the host decides; ids outside the range are ignored.
  void SetOrientation(int t, unsigned char orientation);
  void SetTriangleActive(int t, bool active);
  void SetVertexActive(int v, bool active);

  // Number of triangles that are still valid (GetTriangleCount() counts removed slots too).
  int GetLiveTriangleCount() const;

  // The mesh as it stands, without removed triangles and without vertices that no valid
  // triangle uses; ids renumbered in increasing order of the old ids. 0-based like the input.
  struct Compacted {
    std::vector<double> coordinates;   // 3 per kept vertex
    std::vector<int> corners;          // 3 per kept triangle, 0-based into coordinates
    std::vector<int> triangleIds;      // old 1-based id of each kept triangle
    std::vector<int> vertexIds;        // old 1-based id of each kept vertex
  };
  Compacted GetCompacted() const;

  // Heap bytes held by the mesh (coordinates, corners, adjacency, flags).
  std::uint64_t GetMemoryBytes() const;

  // ---- T_Mesh ---------------------------------------------------------------------------
  unsigned char IsOriented() override;
  int GetVertexCount() override;
  void AddVertex(const double xyz[3], int& newVertex) override;
  unsigned char IsActiveVertex(int v) override;
  // Vertices on a free edge, increasing ids.
  unsigned char GetFreeVertices(int& count, int*& list, unsigned char activeOnly) override;
  // Vertices that no valid (active, under activeOnly) triangle uses, increasing ids.
  unsigned char GetNonReferencedVertices(int& count, int*& list, unsigned char activeOnly) override;
  void GetVertexCoordinates(int v, double xyz[3]) override;
  // Edges as pairs of vertex ids, smaller first, pairs in increasing order; count = ints.
  unsigned char GetNonManifoldEdges(int& count, int*& list, unsigned char activeOnly) override;
  unsigned char GetFreeEdges(int& count, int*& list, unsigned char activeOnly) override;
  int GetTriangleCount() override;
  unsigned char IsActiveTriangle(int t) override;
  unsigned char IsValidTriangle(int t) override;
  // A removed or out-of-range triangle gives zero corners, zero neighbours and byte 0.
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override;
  // The valid triangles of v in increasing id order, each once (new int[]).
  int GetVertexTriangles(int v, int*& triangles) override;
  // Corner ids outside 1..GetVertexCount() are refused (std::invalid_argument), the mesh unchanged.
  void SetTriangle(int t, const int vertices[3]) override;
  void RemoveTriangle(int t) override;

 private:
  struct Impl;
  Impl* _impl;
};

#endif
