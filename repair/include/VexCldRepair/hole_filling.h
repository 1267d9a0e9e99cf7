// Hole filling: the boundary loops of a mesh, and patches of new triangles that close them.
//
// Boundary loops. A free edge is an edge of exactly one valid triangle (the host's
// GetFreeEdges; a triangle folded onto an edge, corners a, b, a, uses it alone too). Each of
// its uses is a rim half-edge a -> b, run as the rim triangle winds (corners in order,
// reversed when its orientation byte is set: the rule of the cleaner's
// GetNonOrientableTriangles). Rim half-edges are chained head to tail: from the end of the
// last one the walk takes an unused half-edge that starts there (the lowest start, end and
// triangle first), and as soon as it comes back to a vertex it passed, the cycle since then
// is cut off as a loop. So every loop is simple (no vertex twice) even where the rim runs
// through a vertex more than once: two holes that share a vertex are two loops, and so are a
// hole and the rim of a piece that touches it at one vertex. Half-edges that cannot be
// chained back to where they started (the rim winds one way on one side of a vertex and the
// other way on the other) are an open chain; a folded triangle's two half-edges are a loop
// of two edges.
//
// Filling. A loop of n >= 3 edges, at most maxEdges, is closed by a triangulation of the
// polygon of its vertices taken against the rim (each patch triangle runs its rim edge
// opposite to the rim triangle, so the patch agrees with the rim's winding; new triangles
// carry orientation byte 0). Among the triangulations, dynamic programming over the loop
// (O(n^3) time, O(n^2) memory) takes the one with the smallest largest dihedral angle (between
// normals, across the rim edges and between patch triangles), then the smallest total area,
// then the one whose worst triangle is closest to equilateral (by 4 sqrt(3) area / sum of
// squared edges), which decides on a flat loop, where every triangulation has one area;
// angles closer than about 1e-6 rad and areas within a relative 1e-9 count as equal. A
// triangle of zero area counts as the largest angle. A triangulation is refused when it would
// - join two loop vertices that an edge of the mesh joins already (a non-manifold edge), or
// - repeat a triangle of the mesh (a loop of three edges around an existing triangle).
// A loop above kHoleSplitEdges edges is cut first by a chord between two rim vertices about
// half the loop apart (the shortest against the rim between them, of chords that are no edge
// yet) and the pieces are filled one after the other, recursively; the piece filled second
// sees the first piece's triangle across the chord as its rim there. Nothing of a loop is
// added unless all of it can be filled; loops are filled in the order found, each seeing the
// patches before it.
//
// Left open and reported: open chains, loops of fewer than three edges, loops above
// maxEdges, and loops that no permitted triangulation closes.
//
// Edge cases. Removed triangles take no part; the active flags play no part. Degenerate rim
// triangles give no rim normal (no angle across their edge). Non-finite coordinates make
// every angle of their triangles the largest. A closed mesh has no loop and is not changed.
//
// Errors. A valid triangle with a corner outside 1..GetVertexCount() is refused with
// std::invalid_argument before anything changes, and so are a negative maxEdges and a
// splitEdges below 3. An exception from the host while adding triangles passes to the caller
// with the triangles added before it in the mesh.
//
// Cost. Finding the loops takes the host's free edges and a sort of them, then, on a
// VexCldIndexedMesh, the triangles around each free edge's first end (so it follows the free
// edges, not the mesh); on any other host, one read of every triangle, which also checks its
// corners. Filling a loop of n <= kHoleSplitEdges edges costs n^3 / 6 candidate
// triangles and about 48 n^2 bytes, plus the stars of its vertices; above that size the cuts
// keep the pieces at most kHoleSplitEdges and the total near linear in n times
// kHoleSplitEdges^2. Measured (bench/hole_filling_bench.cpp, one core, a wavy loop): whole
// loops of 128, 256, 512 and 1024 edges take about 1.5, 8, 76 and 680 ms (tables of 3, 12
// and 48 MB at 256, 512 and 1024); cut at 256, loops of 512, 1024 and 2048 edges take about
// 7, 20 and 45 ms. Hence 256: the largest size whose fill stays within ten milliseconds. A
// mesh of a million triangles with about 2000 holes of 8 edges fills in about 70 ms.
#ifndef VEXCLD_REPAIR_HOLE_FILLING_H
#define VEXCLD_REPAIR_HOLE_FILLING_H

#include <limits>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "VexCldRepair/element_map.h"
#include "VexCldRepair/repair_api.h"

namespace vexcld::repair {

// Loops above this many edges are cut into pieces before they are triangulated.
inline constexpr int kHoleSplitEdges = 256;

// A loop: vertices[i] -> vertices[i + 1] (the last back to the first) is an edge of
// rimTriangles[i], run that way by its winding.
struct VexCldBoundaryLoop {
  std::vector<int> vertices;
  std::vector<int> rimTriangles;
};

struct VexCldBoundaryLoops {
  std::vector<VexCldBoundaryLoop> loops;       // in the order found
  std::vector<VexCldBoundaryLoop> openChains;  // vertices has one more entry than rimTriangles
};

// The boundary loops of the mesh as it stands; the mesh is not changed.
VEXCLD_REPAIR_API VexCldBoundaryLoops GetBoundaryLoops(VexCldMeshCleaner::T_Mesh& mesh);

enum class VexCldHoleLeftReason {
  kOpenChain,       // the rim half-edges do not close into a loop
  kTooFewEdges,     // a loop of two edges (a folded triangle)
  kTooManyEdges,    // more than maxEdges
  kNoTriangulation  // every triangulation would repeat an edge or a triangle of the mesh
};

struct VexCldFilledHole {
  std::vector<int> vertices;   // the loop, as GetBoundaryLoops gives it
  std::vector<int> triangles;  // the ids added for it, increasing
};

struct VexCldOpenHole {
  std::vector<int> vertices;  // the loop or chain, as GetBoundaryLoops gives it
  VexCldHoleLeftReason reason = VexCldHoleLeftReason::kNoTriangulation;
};

struct VexCldHoleFillingReport {
  int loopsFound = 0;   // closed loops (open chains not counted)
  int loopsFilled = 0;
  std::vector<int> addedTriangles;  // every id added, increasing
  std::vector<VexCldFilledHole> filled;
  std::vector<VexCldOpenHole> leftOpen;  // loops in the order found, then the open chains
};

inline constexpr int kHoleAllEdges = std::numeric_limits<int>::max();

// splitEdges replaces kHoleSplitEdges as the largest piece triangulated whole (at least 3).
VEXCLD_REPAIR_API VexCldHoleFillingReport FixHoles(VexCldIndexedMesh& mesh, int maxEdges = kHoleAllEdges,
                                                   int splitEdges = kHoleSplitEdges);
// The same, also filling *map (when not null) with the map of the call: element_map.h gives
// its rules and cost. The added triangles are kNewElement; no vertex is made.
VEXCLD_REPAIR_API VexCldHoleFillingReport FixHoles(VexCldIndexedMesh& mesh, int maxEdges, int splitEdges,
                                                   VexCldElementMap* map);

// Refinement of the patches FixHoles added, so that their triangles come near the size of the
// rim's: each rim vertex v gets the scale s(v), the mean length of its edges outside the patch
// (of its rim edges when it has none), and a vertex added at the centroid of a triangle gets
// the mean scale of its corners. A patch triangle is split at its centroid c (AddVertex, one
// SetTriangle and two AddTriangle) when densityFactor * |c - v| exceeds both s(c) and s(v) for
// each of its corners v. After each pass of splits, the edges between two patch triangles
// are swapped while the two opposite angles add up to more than pi (the Delaunay condition),
// unless the new edge exists already or a triangle would turn over or lose its area. Passes
// stop when no triangle splits (at most 64). New vertices lie in the planes of the triangles
// they split: the patch keeps its shape and its winding, its rim and its area.
//
// Edge cases. Triangles of the report that are no longer valid are left out. A triangle
// that names a vertex twice, or has no area, is not split (the centroid of one without area
// lies on its line and may fall onto a corner). A patch whose rim passes one point twice (two
// vertices at one point, such as the copies of a split vertex) is left as it was filled.
// Errors. A densityFactor that is not a finite number above 0 is refused with
// std::invalid_argument before anything changes.
// Cost. Each pass reads every patch triangle once to split and then sweeps every patch edge
// until no swap holds (a swap reads the stars of its four vertices); a patch of area A and rim
// scale s ends near 2 A / s^2 triangles after a number of passes that grows with the log of
// that. Measured (bench/hole_filling_bench.cpp): the patch of a 64 x 64 hole in a unit grid
// gains about 5100 vertices in 47 ms, that of a 256 x 256 hole about 67 500 in 1.7 s.
struct VexCldPatchRefinementReport {
  std::vector<int> addedVertices;   // in the order added
  std::vector<int> addedTriangles;  // increasing
  int splitTriangles = 0;
  int swappedEdges = 0;
};

VEXCLD_REPAIR_API VexCldPatchRefinementReport RefineHolePatches(VexCldIndexedMesh& mesh,
                                                                const VexCldHoleFillingReport& filled,
                                                                double densityFactor = 1.4142135623730951);
// The same, also filling *map (when not null) with the map of the call: element_map.h gives
// its rules and cost. The added vertices (centroids) and triangles are
// kNewElement; a split keeps the triangle's id.
VEXCLD_REPAIR_API VexCldPatchRefinementReport RefineHolePatches(VexCldIndexedMesh& mesh,
                                                                const VexCldHoleFillingReport& filled,
                                                                double densityFactor, VexCldElementMap* map);

}  // namespace vexcld::repair

#endif
