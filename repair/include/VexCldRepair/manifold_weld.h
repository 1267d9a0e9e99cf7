// Manifold weld: which confused points a weld may join without making a non-manifold vertex.
//
// A split of non-manifold vertices leaves copies of a vertex at one point, one per fan. A weld
// of identical points would join them again; this plan joins only what stays one fan, so that
// a weld and a split run one after the other reach a fixed point.
//
// Definition. The input is the records (duplicate, kept) of the cleaner's GetConfusedPoints:
// each duplicate lies at exactly the point of its kept vertex. The records group vertices into
// points (a kept vertex that is also a duplicate joins the groups). A group's root is its
// member that is no record's duplicate (the lowest such, or the lowest member when every one
// is). The plan parts each group into classes and joins every member of a class onto one
// vertex: the root when the class holds it, otherwise its lowest id.
// - Under the plan, a corner names the vertex its class is joined onto (a vertex in no group
//   names itself). A valid triangle whose corners name one vertex twice collapses under the
//   plan (the next step removes it as corrupted) and plays no part.
// - The star of a class: the other triangles that use one of its members, each seen as the
//   pair of its two other corners under the plan. Triangles of one pair are one face (a
//   duplicate the next step removes). Two faces are linked when they share a corner that
//   exactly two faces of the star share (an edge that keeps two triangles); the fans are the
//   linked sets of faces, and a member with faces in several fans (a vertex that was
//   non-manifold before) holds them together.
// - Every group starts as one class. A class whose star has more than one fan is split into
//   the members of each fan (a member without a valid triangle goes with the fan of the
//   class's lowest used member), and the classes whose stars it touches are looked at again,
//   since their faces may have named it. Classes only ever split, so this ends; at the end,
//   the star of every class is one fan.
// Joining each class then makes no vertex non-manifold that was not so before. The members of
// a group beyond its first class are kept apart: their join would make a non-manifold vertex.
//
// Edge cases. A record with an id outside 1..GetVertexCount() or whose two ids are one vertex
// is passed over and counted. Corners outside that range name themselves; triangles that the
// mesh lists for a member but that do not name it, or that are not valid, play no part.
// The active flags play no part. The mesh is never changed.
//
// Cost. Linear in the records and in the triangles around their vertices (one
// GetVertexTriangles per member and one GetTriangle per star triangle per look), times the
// number of looks, which is one per class in the common case; a split looks again at the
// classes around it. 8 bytes per vertex of GetVertexCount() besides.
#ifndef VEXCLD_REPAIR_MANIFOLD_WELD_H
#define VEXCLD_REPAIR_MANIFOLD_WELD_H

#include <vector>

#include <VexCldMeshCleaner>

#include "VexCldRepair/repair_api.h"

namespace vexcld::repair {

struct VexCldManifoldWeld {
  // Records (duplicate, kept) for the cleaner's FixConfusedPoints, by increasing duplicate id.
  std::vector<int> joins;
  int points = 0;        // groups: points shared by more than one vertex
  // The vertex of each class beyond the first of its group, which stays apart from the
  // group's root, by increasing id.
  std::vector<int> keptApart;
  int passedOver = 0;    // records refused
};

// Exceptions of the mesh pass to the caller.
VEXCLD_REPAIR_API VexCldManifoldWeld GetManifoldWeld(VexCldMeshCleaner::T_Mesh& mesh,
                                                     const int* records, int recordCount);

}  // namespace vexcld::repair

#endif
