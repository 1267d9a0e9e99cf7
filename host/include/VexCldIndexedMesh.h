// VexCldIndexedMesh: a ready VexCldMeshCleaner::T_Mesh over an indexed triangle set.
//
// Input arrays are plain and 0-based, as applications and file formats hold them:
// 3 doubles per vertex, 3 vertex indices per triangle. Mesh ids are index + 1.
//
// Neighbours: edge k of a triangle is linked to another triangle exactly when two valid
// triangles use that undirected edge (whichever way each runs through it); an edge used
// once is free, an edge used three or more times is non-manifold and its slots hold 0.
// The relation is symmetric and stays exact after every AddTriangle / SetTriangle /
// RemoveTriangle.
//
// Precisely, a "use" of an undirected edge {a, b} is one edge slot (t, k) of a valid
// triangle t whose edge k joins a and b. Then:
// - 1 use: free edge, slot 0.
// - 2 uses by two different triangles: linked, each slot holds the other triangle.
// - 2 uses by one triangle (a degenerate triangle folded onto the edge, corners a, b, a):
//   both slots 0, and the edge counts as free (only one triangle uses it). No slot ever
//   names its own triangle.
// - 3 or more uses (counting a folded triangle twice): non-manifold, all slots 0.
// - A degenerate edge whose two ends are one vertex (corners a, a, b: edge 0) is no edge
//   between two vertices: its slot is 0 and the edge queries never report it.
// Two triangles may be linked across more than one edge (for example (a,b,c) and (b,a,c)).
//
// Read-only operations (everything but AddVertex, AddTriangle, SetTriangle, RemoveTriangle
// and the setters) may be called from several threads at once: they keep no caches and change
// nothing. Edits need exclusive access.
//
// Cost: construction is linear in the mesh size (one sort of the few edges around each
// vertex) with a fixed number of allocations; a closed mesh takes about 55 bytes per
// triangle in all. GetTriangle is a handful of loads; GetVertexTriangles walks the vertex's
// corners. An edit costs a walk of the vertex lists of the corners it touches (the shorter
// end of each edge it re-matches), so edits at a vertex of very high valence are slower.
//
// Attributes (SetAttributes): columns with a record per vertex, per corner and per triangle
// follow every edit; a mesh without them holds nothing for them. The rules:
// - RemoveTriangle: the triangle's records stay in its slot and leave with it at compaction.
// - SetTriangle: the triangle record stays. Each new corner takes the corner record of the
//   old corner at the same vertex (the one in the same slot first), so a record follows its
//   vertex when the corners are reordered (a flip); a corner at a vertex the triangle did not
//   have takes the record of an old corner left unmatched, in slot order: a slot whose vertex
//   changes (a weld re-pointing it) keeps its own record. Vertex records never change by it,
//   so a welded vertex keeps the records of the kept one and a seam's two corner records at
//   one vertex stay two.
// - AddVertex: the vertex's sources are the distinct vertices it replaces in the SetTriangle
//   calls that follow (in the slots the rule above pairs with it) and the other corners of the
//   AddTriangle calls that include it; its vertex record is the average of theirs (integer
//   types rounded, labels taken from the first source). So a collapse's midpoint takes the
//   mean of the collapsed ends, a split's copy its source's record, a centroid split of a
//   triangle the mean of its three corners. The sources are closed by the next AddVertex, by
//   an edit that does not name the vertex (RemoveTriangle does not close them) and by
//   FinishAddedVertex.
// - AddTriangle: each corner takes the corner record at its vertex of the triangle linked
//   across one of its two edges at that corner (the edge leaving it first), else of any
//   triangle at that vertex, else zero;
//   the triangle takes the record of its first linked neighbour, else of a triangle at one of
//   its corners, else zero. So a filled hole takes the rim's records and its neighbours' face
//   records.
// Provenance (GetInputVertex, GetInputTriangle): each element's id in the mesh as built, or 0
// for one an edit made; a vertex whose only source is a vertex at its own point (a split's
// copy) names that vertex's input id.
#ifndef VEXCLD_HOST_INDEXEDMESH_H
#define VEXCLD_HOST_INDEXEDMESH_H

#include <cstdint>
#include <memory>
#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldMeshAttributes.h"

#if defined(__GNUC__) || defined(__clang__)
#define VEXCLD_INDEXEDMESH_API __attribute__((visibility("default")))
#else
#define VEXCLD_INDEXEDMESH_API
#endif

class VEXCLD_INDEXEDMESH_API VexCldIndexedMesh final : public VexCldMeshCleaner::T_Mesh {
 public:
  // The largest triangle count: three corners per triangle are numbered in one int.
  static constexpr int kMaxTriangleCount = 0x7fffffff / 3;  // 715827882
  // The largest vertex count.
  static constexpr int kMaxVertexCount = 0x7fffffff;

  // coordinates: x, y, z per vertex (size a multiple of 3); corners: three 0-based vertex
  // indices per triangle (size a multiple of 3). Throws std::invalid_argument naming the
  // first offending triangle when an index lies outside the vertex array, or when a size
  // is not a multiple of 3 or exceeds the id range. Every triangle starts valid and active
  // with orientation byte 0, every vertex active.
  // The vector form takes the arrays over (pass them with std::move to avoid a copy).
  // The pointer form copies them; a null pointer is accepted only with a count of 0, and a
  // negative count is refused.
  VexCldIndexedMesh(std::vector<double> coordinates, std::vector<int> corners);
  VexCldIndexedMesh(const double* coordinates, int vertexCount, const int* corners,
                    int triangleCount);
  ~VexCldIndexedMesh() override;

  VexCldIndexedMesh(const VexCldIndexedMesh&) = delete;
  VexCldIndexedMesh& operator=(const VexCldIndexedMesh&) = delete;

  // Per-element data that the host decides; ids outside the range are ignored.
  // SetOrientation on a removed triangle is ignored too (GetTriangle reports byte 0 for it).
  // The active flag of a removed triangle may be set but IsActiveTriangle stays false.
  void SetOrientation(int t, unsigned char orientation);
  void SetTriangleActive(int t, bool active);
  void SetVertexActive(int v, bool active);

  // Number of triangles that are still valid (GetTriangleCount() counts removed slots too).
  int GetLiveTriangleCount() const;
  // True when a SetTriangle has changed the corners of t since the mesh was built (false for
  // ids out of range): a triangle never edited still has the corners it was built with.
  bool IsEditedTriangle(int t) const;

  // The mesh as it stands, without removed triangles and without vertices that no valid
  // triangle uses; ids renumbered in increasing order of the old ids. 0-based like the input.
  // Active flags play no part: every valid triangle is kept.
  // The attribute columns hold the records of the kept elements, in the same order.
  struct Compacted {
    std::vector<double> coordinates;   // 3 per kept vertex
    std::vector<int> corners;          // 3 per kept triangle, 0-based into coordinates
    std::vector<int> triangleIds;      // old 1-based id of each kept triangle
    std::vector<int> vertexIds;        // old 1-based id of each kept vertex
    std::vector<VexCldMeshAttribute> vertexAttributes = {};
    std::vector<VexCldMeshAttribute> cornerAttributes = {};
    std::vector<VexCldMeshAttribute> triangleAttributes = {};
  };
  Compacted GetCompacted() const;

  // ---- Attributes and provenance (rules at the top) -----------------------------------------
  // Takes the columns over, replacing any earlier ones: vertex columns with a record per
  // vertex, corner columns with one per corner (3 per triangle, slot order), triangle columns
  // with one per triangle. Throws std::invalid_argument naming the first column of another
  // size, the mesh unchanged.
  void SetAttributes(std::vector<VexCldMeshAttribute> vertex, std::vector<VexCldMeshAttribute> corner,
                     std::vector<VexCldMeshAttribute> triangle);
  // The columns (empty without attributes). Records of removed triangles stay until compaction.
  const std::vector<VexCldMeshAttribute>& GetVertexAttributes() const;
  const std::vector<VexCldMeshAttribute>& GetCornerAttributes() const;
  const std::vector<VexCldMeshAttribute>& GetTriangleAttributes() const;
  // Closes the sources of the last added vertex: a caller that runs repairs one after another
  // calls it between them, so that a later edit onto that vertex changes none of its records.
  void FinishAddedVertex();
  // The 1-based id in the mesh as built of vertex v (or triangle t), 0 for one added since
  // (and for ids out of range).
  int GetInputVertex(int v) const;
  int GetInputTriangle(int t) const;

  // Heap bytes held by the mesh (coordinates, corners, adjacency, flags), by capacity.
  std::uint64_t GetMemoryBytes() const;

  // ---- T_Mesh ---------------------------------------------------------------------------
  // The four forwarded queries below answer 1, write the number of ints to count and store
  // a new int[] in list when count > 0, null otherwise. They overwrite list without
  // releasing it (the cleaner has released it already). Under activeOnly, edges are counted
  // over the active triangles only, and an edge or vertex is reported only when its
  // vertices are active.

  // True when every linked pair is consistent by the rule of the cleaner's
  // GetNonOrientableTriangles: with u = neighbour k of t (t < u) and j the first slot of u
  // holding t, "same direction" means corner k of t equals corner j of u; the pair is
  // consistent when (orientation bytes equal) differs from (same direction). So a true
  // answer means that query finds no pair, whatever its activeOnly.
  unsigned char IsOriented() override;
  int GetVertexCount() override;
  // Appends a vertex (active) at xyz and writes its id, GetVertexCount() afterwards.
  // Throws std::length_error past kMaxVertexCount, the mesh unchanged.
  void AddVertex(const double xyz[3], int& newVertex) override;
  unsigned char IsActiveVertex(int v) override;
  // Vertices on a free edge, increasing ids.
  unsigned char GetFreeVertices(int& count, int*& list, unsigned char activeOnly) override;
  // Vertices that no valid (active, under activeOnly) triangle uses, increasing ids.
  // Under activeOnly only active vertices are listed.
  unsigned char GetNonReferencedVertices(int& count, int*& list, unsigned char activeOnly) override;
  // Out of range: writes 0, 0, 0.
  void GetVertexCoordinates(int v, double xyz[3]) override;
  // Edges as pairs of vertex ids, smaller first, pairs in increasing order; count = ints.
  unsigned char GetNonManifoldEdges(int& count, int*& list, unsigned char activeOnly) override;
  unsigned char GetFreeEdges(int& count, int*& list, unsigned char activeOnly) override;
  int GetTriangleCount() override;
  // Both false for ids outside 1..GetTriangleCount() and for removed triangles.
  unsigned char IsActiveTriangle(int t) override;
  unsigned char IsValidTriangle(int t) override;
  // A removed or out-of-range triangle gives zero corners, zero neighbours and byte 0.
  void GetTriangle(int t, int vertices[3], int neighbours[3], unsigned char& orientation) override;
  // The valid triangles of v in increasing id order, each once (new int[]). Sets triangles
  // (without releasing it) to the new array, or to null with result 0 when v has no triangle
  // or lies out of range.
  int GetVertexTriangles(int v, int*& triangles) override;
  // Corner ids outside 1..GetVertexCount() are refused (std::invalid_argument), the mesh unchanged.
  // So is a triangle id outside 1..GetTriangleCount() or a removed triangle: a removed slot
  // stays removed. Repeated corner ids are accepted (the triangle is then degenerate).
  // Orientation byte and active flag are kept.
  void SetTriangle(int t, const int vertices[3]) override;
  // Does nothing for a triangle that is already gone or an id out of range.
  void RemoveTriangle(int t) override;

  // ---- Beyond T_Mesh ----------------------------------------------------------------------
  // Appends a triangle of the given corner ids (valid, active, orientation byte 0) and writes
  // its id, the previous GetTriangleCount() + 1. Its edges are matched like those of
  // SetTriangle, by the rule above: an edge it gives a second use links, a third use unlinks.
  // Corner ids outside 1..GetVertexCount() are refused (std::invalid_argument), and so is a
  // triangle past kMaxTriangleCount (std::length_error): the mesh unchanged either way.
  // Repeated corner ids are accepted (the triangle is then degenerate).
  // Cost: amortised constant growth of the arrays, then a walk of the shorter vertex list of
  // each of its three edges (the new corners go at the ends of their lists in O(1)).
  void AddTriangle(const int vertices[3], int& newTriangle);

 private:
  // Corner c (0-based) is corner c % 3 of triangle c / 3 + 1; edge slot c is the edge from
  // corner c to the next corner of its triangle.
  void Build();
  void ListInsert(int vertexIndex, int corner);
  void ListRemove(int vertexIndex, int corner);
  // Recomputes the slots of every use of the undirected edge {a, b} (1-based, a != b).
  void Rematch(int a, int b);
  // After the triangle at corner base changed from oldCorners to newCorners: matches again
  // every edge whose uses by the triangle changed; slots on the other edges keep their link.
  void RematchEdges(int base, const int (&oldCorners)[3], const int (&newCorners)[3]);
  // Free (kind 0) or non-manifold (kind 1) edges as pairs of vertex ids.
  std::vector<int> CollectEdges(int kind, unsigned char activeOnly) const;
  // The attribute side of the edits (indexed_mesh_attributes.cpp). Prepare* make room so that
  // the edit cannot throw once it has begun.
  struct AttributeStore;
  void PrepareAddedVertex();
  void FollowAddedVertex(int v);
  void FollowSetTriangle(int t, const int (&oldCorners)[3], const int (&newCorners)[3]);
  void PrepareAddedTriangle();
  void FollowAddedTriangle(int t);
  void AddSource(int v);
  std::uint64_t GetAttributeBytes() const;

  int _vertexCount = 0;
  int _triangleCount = 0;
  int _liveCount = 0;
  std::vector<double> _xyz;           // 3 per vertex
  std::vector<int> _corner;           // 3 per triangle, 1-based vertex ids, 0 when removed
  std::vector<int> _neighbour;        // 3 per triangle, 1-based triangle ids, 0 for none
  std::vector<int> _nextCorner;       // next corner of the same vertex, increasing, -1 ends
  std::vector<int> _head;             // first corner of each vertex, -1 when none
  std::vector<int> _tail;             // last corner of each vertex, -1 when none
  std::vector<std::uint8_t> _triangleFlags;  // bit 0 valid, bit 1 active
  std::vector<std::uint8_t> _orientation;
  std::vector<std::uint8_t> _vertexActive;
  int _inputVertexCount = 0;
  int _inputTriangleCount = 0;
  int _openVertex = 0;               // the added vertex whose sources are open, 0 for none
  std::vector<int> _openSources;     // its sources so far
  std::vector<int> _addedInput;      // per added vertex: the input id it copies, or 0
  std::unique_ptr<AttributeStore> _attributes;  // null without attributes
};

#endif
