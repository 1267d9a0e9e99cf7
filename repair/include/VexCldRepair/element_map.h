// Element maps: where each vertex and triangle after a repair came from.
//
// Every repair of the library edits the mesh in place and never renumbers: an element it
// keeps keeps its id, a triangle it removes leaves an invalid slot behind, and what it makes
// gets a new id (AddVertex, AddTriangle). The map of one call holds, for each vertex and each
// triangle of the mesh after the call, the 1-based id before the call it came from:
// - an element that was there keeps its own id (a flipped or re-pointed triangle too: its
//   corners changed, not its id);
// - a vertex added at the point of one vertex, taking over some of its corners (the copies of
//   FixNonManifoldEdges and FixNonManifoldVertices), names that vertex (a copy of a copy the
//   same call made names the vertex before the call that both copy);
// - any other element the call made is kNewElement (the triangles of a filled hole, the
//   vertices and triangles of a refined patch);
// - a triangle slot that holds no valid triangle after the call is kRemovedElement (one the
//   call removed, and one that was removed already).
// These are the rules of VexCldIndexedMesh's provenance (GetInputVertex, GetInputTriangle),
// one call at a time: on a mesh as built, the map of a repair, composed with the mesh's
// compaction, is for each kept element its input id or kNewElement, which is what those
// queries answer (and `vexcld clean --map` writes, 0-based).
//
// A call that throws leaves the map as it was. GetManifoldWeld has no map: it changes nothing
// (the weld it plans is made by the cleaner's FixConfusedPoints).
//
// Example, two calls and the compaction of their result:
//   VexCldElementMap split, filled;
//   FixNonManifoldVertices(mesh, &split);
//   mesh.FinishAddedVertex();
//   FixHoles(mesh, kHoleAllEdges, kHoleSplitEdges, &filled);
//   const VexCldElementMap kept = ComposeWithCompaction(ComposeMaps(split, filled), mesh.GetCompacted());
//
// Cost: a map is filled only when the caller passes one (the overloads of each repair taking
// a VexCldElementMap*; the forms without it build none). Filling it reads the vertex and
// triangle counts before the call, and the validity of every triangle slot after it (one
// IsValidTriangle each): linear in the mesh, 4 bytes per vertex and per triangle slot.
#ifndef VEXCLD_REPAIR_ELEMENT_MAP_H
#define VEXCLD_REPAIR_ELEMENT_MAP_H

#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "VexCldRepair/repair_api.h"
#include "VexCldRepair/vertex_copy.h"

namespace vexcld::repair {

struct VexCldElementMap {
  // An element the call made from no single element of the mesh before it.
  static constexpr int kNewElement = 0;
  // A triangle slot that holds no valid triangle after the call.
  static constexpr int kRemovedElement = -1;

  // Entry i: the source of vertex i + 1 (a 1-based id before the call, or kNewElement).
  std::vector<int> vertexSources;
  // Entry i: the source of triangle slot i + 1 (a 1-based id, kNewElement or kRemovedElement).
  std::vector<int> triangleSources;
};

// The map of first and then second (run on the mesh first left): each element of second's
// mesh traced through both. A new or removed entry of second stays so; an id names first's
// entry. Throws std::invalid_argument when second names an id that first's mesh has not
// (second.vertexSources names a vertex beyond first.vertexSources, and so on), or an id of a
// triangle that first removed: the maps are of no chain.
VEXCLD_REPAIR_API VexCldElementMap ComposeMaps(const VexCldElementMap& first, const VexCldElementMap& second);

// The map of a call followed by a compaction of its mesh (VexCldIndexedMesh::GetCompacted, or
// any renumbering given as the old 1-based ids of the elements kept, in their new order):
// entry i is the source of kept element i. A compaction keeps valid triangles only, so the
// result holds no kRemovedElement. Throws std::invalid_argument for a kept id outside the map,
// or a kept triangle the map says is removed.
VEXCLD_REPAIR_API VexCldElementMap ComposeWithCompaction(const VexCldElementMap& map, const std::vector<int>& vertexIds,
                                                         const std::vector<int>& triangleIds);
VEXCLD_REPAIR_API VexCldElementMap ComposeWithCompaction(const VexCldElementMap& map,
                                                         const VexCldIndexedMesh::Compacted& compacted);

// The map of a repair as its report knows it (used by the repairs' overloads; a host that
// runs its own edits may use it too): vertices up to verticesBefore and triangle slots up to
// trianglesBefore keep their ids, each copy names the source of an added
// vertex, every other vertex beyond verticesBefore is new, the ids in addedTriangles are new
// (also where a host reused a slot), and every other slot that IsValidTriangle denies is
// removed. Throws std::invalid_argument for counts below 0 or above the mesh's.
VEXCLD_REPAIR_API VexCldElementMap GetElementMap(VexCldMeshCleaner::T_Mesh& mesh, int verticesBefore,
                                                 int trianglesBefore,
                                                 const std::vector<VexCldRepairVertexCopy>& copies,
                                                 const std::vector<int>& addedTriangles);

}  // namespace vexcld::repair

#endif
