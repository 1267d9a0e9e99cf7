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
// Deferred re-matching: an edit updates the corners and vertex lists at once, but an edge
// whose uses it changed is matched again only when a read needs its slots (an edge with an
// end of at most one corner is matched at once: that is as cheap as noting it). GetTriangle
// matches the pending edges of the triangle it reads; IsOriented, and a run of 64 neighbour
// reads without an edit in between, match all pending edges in one pass (sorted, or a whole
// new matching when they are many). Every read answers exactly as if each edit had
// re-matched its edges at once. Deferral pays for runs of edits without reads (a batch of
// flips: one pass instead of a walk per edge); where reads come between the edits and match
// the notes one by one anyway (a weld reading each triangle before it rewrites it), the host
// sees it over 256 notes and matches the edges of the next 4096 edits at once (twice as many
// after each such verdict in a row, up to 2^20, before it tries deferral again).
//
// Read-only operations (everything but AddVertex, AddTriangle, SetTriangle, RemoveTriangle
// and the setters) may be called from several threads at once. While edges are pending, the
// reads of neighbours take a lock to match them; once none is pending (after the first full
// pass), reads change nothing and take no lock. Edits need exclusive access.
//
// Threads: the build and a whole new matching run on GetThreadCount() threads, each on its
// own range of vertices, so the arrays are the same whatever the count. The default is
// GetDefaultThreadCount() (the hardware threads allowed to the process, at most 8); meshes
// below 65536 triangles use one thread whatever the setting, and larger ones one thread per
// 65536 triangles at most.
//
// Cost: construction is linear in the mesh size (one sort of the few edges around each
// vertex) with a fixed number of allocations; large arrays are allocated without being
// zero-filled (each page is written once, by the thread that owns its range) and advised
// onto huge pages. A closed mesh takes about 54.5 bytes per triangle in all (24 per vertex
// for the coordinates, 9 per vertex for the list ends and flags, 36 per triangle for the
// corners, slots and list links, 2 for its flags and orientation byte). GetTriangle is a
// handful of loads (plus the matching of its pending edges after edits); GetVertexTriangles
// walks the vertex's corners. An edit costs a walk of the vertex lists of the corners it
// changes, and notes up to six edges: 8 bytes each until the next full pass (which runs by
// itself before the notes outnumber twice the triangles plus 65536; the note list is given
// back at the first edit after it). The matching of an edge walks the shorter vertex list of
// its two ends, so edits at a vertex of very high valence are slower.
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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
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
  // threads: how many threads the build (and a later re-match of many edited edges) may use;
  // 0 takes GetDefaultThreadCount(). See SetThreadCount.
  VexCldIndexedMesh(std::vector<double> coordinates, std::vector<int> corners, int threads = 0);
  VexCldIndexedMesh(const double* coordinates, int vertexCount, const int* corners,
                    int triangleCount, int threads = 0);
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

  // Heap bytes held by the mesh (coordinates, corners, adjacency, flags, pending edges), by
  // capacity.
  std::uint64_t GetMemoryBytes() const;

  // Threads for the build's passes and a whole new matching (see the top). 0 or less restores
  // the default; the count takes effect from the next pass.
  void SetThreadCount(int threads);
  int GetThreadCount() const;
  // The hardware threads this process may run on, at least 1 and at most 8.
  static int GetDefaultThreadCount();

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
  // The build's passes (indexed_mesh_matching.cpp): corner ids checked and made 1-based, the
  // vertex lists, and a whole matching of every slot.
  void ConvertCorners(int threads);
  void BuildVertexLists(int threads);
  void MatchAllEdges(int threads);
  // The threads a pass over the mesh takes (1 below the size where threads pay).
  int PassThreads() const;
  // Deferred re-matching: notes an edge (1-based ends) for a later match, or matches it now
  // when one end has at most one corner.
  void RematchOrDefer(int a, int b);
  // Matches the pending edges among the three of the triangle at corner base.
  void MatchPendingOfTriangle(int base);
  // Matches every pending edge (the notes and marks stay until ForgetMatchedEdges).
  void MatchPending();
  // With the mesh to itself, after MatchPending: clears the marks and the notes.
  void ForgetMatchedEdges();
  // Before an edit changes anything: room for its notes (may throw, the mesh unchanged).
  void PrepareEdit();
  // For a read of the slots of the triangle at corner base, with _matchLock held: matches its
  // pending edges, or all of them after a run of reads without an edit.
  void MatchForRead(int base);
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

  // An allocator whose resize leaves new elements uninitialised (each build pass writes every
  // element once), for the arrays the build fills itself.
  template <typename T>
  struct RawAllocator {
    using value_type = T;
    RawAllocator() = default;
    template <typename U>
    RawAllocator(const RawAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) { ::operator delete(p); }
    template <typename U>
    void construct(U* p) {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    template <typename U>
    bool operator==(const RawAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const RawAllocator<U>&) const { return false; }
  };
  template <typename T>
  using RawVector = std::vector<T, RawAllocator<T>>;

  int _vertexCount = 0;
  int _triangleCount = 0;
  int _liveCount = 0;
  int _threads = 0;                   // the setting, 0 for the default
  std::vector<double> _xyz;           // 3 per vertex
  std::vector<int> _corner;           // 3 per triangle, 1-based vertex ids, 0 when removed
  RawVector<int> _neighbour;          // 3 per triangle, 1-based triangle ids, 0 for none
  RawVector<int> _nextCorner;         // next corner of the same vertex, increasing, -1 ends
  RawVector<int> _head;               // first corner of each vertex, -1 when none
  RawVector<int> _tail;               // last corner of each vertex, -1 when none
  RawVector<std::uint8_t> _triangleFlags;  // bit 0 valid, bit 1 active, bit 2 edited
  RawVector<std::uint8_t> _orientation;
  RawVector<std::uint8_t> _vertexActive;   // bit 0 active, bit 1 an end of a pending edge
  // Edges (smaller id << 32 | larger id) whose uses changed since they were last matched;
  // repeats allowed. Every other edge's slots are exact, and both ends of every noted edge
  // carry the pending mark. The first _pendingMatched are matched already.
  std::vector<std::uint64_t> _pendingEdges;
  std::size_t _pendingMatched = 0;
  std::atomic<bool> _deferred{false};  // some noted edge is not matched yet
  int _neighbourReads = 0;             // reads of neighbours since the last edit
  int _trialNotes = 0;                 // edges noted since deferral was last judged
  int _readMatches = 0;                // edges matched one by one by reads since then
  int _eagerEdits = 0;                 // edits left that match their edges at once
  int _eagerRun = 0;                   // the length of the last such run, 0 after deferral paid
  // Held by a read that matches pending edges: a spin lock, as reads seldom meet there (a
  // run of reads matches everything soon and takes no lock after).
  struct SpinLock {
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
    void lock() {
      while (flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    void unlock() { flag.clear(std::memory_order_release); }
  };
  SpinLock _matchLock;
  int _inputVertexCount = 0;
  int _inputTriangleCount = 0;
  int _openVertex = 0;               // the added vertex whose sources are open, 0 for none
  std::vector<int> _openSources;     // its sources so far
  std::vector<int> _addedInput;      // per added vertex: the input id it copies, or 0
  std::unique_ptr<AttributeStore> _attributes;  // null without attributes
};

#endif
