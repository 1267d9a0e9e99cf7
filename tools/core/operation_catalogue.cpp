// The entries of the catalogue. Each query is run through a small adapter that turns its own
// signature into the catalogue's: what the report counts, the ints the array holds and the
// count its repair takes back.
#include "operation_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <VexCldCommon/tolerance_weld.h>
#include <VexCldIndexedMesh.h>

#include "VexCldRepair/degenerate_removal.h"
#include "VexCldRepair/hole_filling.h"
#include "VexCldRepair/manifold_weld.h"
#include "VexCldRepair/non_manifold_edge_resolution.h"
#include "VexCldRepair/non_manifold_vertex_split.h"
#include "VexCldRepair/orientation.h"
#include "mesh_shape.h"

namespace vexcld::command {

namespace {

using C = VexCldMeshCleaner;
using Args = VexCldOperationArguments;

// n ids, or n records of `width` ints; a repair takes the record count back.
VexCldQueryAnswer Records(int n, int width) {
  return {n, static_cast<long long>(n) * width, n, 0, 0.0};
}

// A list in the mesh's encoding: the mesh gives edges as pairs of vertex ids.
VexCldQueryAnswer MeshList(int ints, int intsPerElement) {
  return {ints / intsPerElement, ints, ints, 0, 0.0};
}

// The ints that the variable-length zone records span, reading every record; -1 when a
// record gives a negative size.
long long ZoneRecordInts(const int* zones, int zoneCount) {
  long long at = 0;
  for (int z = 0; z < zoneCount; ++z) {
    const int n = zones[at + 2];
    if (n < 0) return -1;
    at += 3 + n;
  }
  return at;
}

VexCldQueryAnswer FreeEdges(C& c, int*& a, const Args& x) {
  return MeshList(c.GetFreeEdges(a, x.activeOnly), 2);
}
VexCldQueryAnswer FreeVertices(C& c, int*& a, const Args& x) {
  return MeshList(c.GetFreeVertices(a, x.activeOnly), 1);
}
VexCldQueryAnswer NonManifoldEdges(C& c, int*& a, const Args& x) {
  return MeshList(c.GetNonManifoldEdges(a, x.activeOnly), 2);
}
VexCldQueryAnswer NonReferencedVertices(C& c, int*& a, const Args& x) {
  return MeshList(c.GetNonReferencedVertices(a, x.activeOnly), 1);
}
VexCldQueryAnswer ConnectedZones(C& c, int*& a, const Args& x) {
  return Records(c.GetConnectedZones(a, x.activeOnly), 4);
}
VexCldQueryAnswer OrientedZones(C& c, int*& a, const Args& x) {
  return Records(c.GetOrientedZones(a, x.activeOnly), 4);
}
VexCldQueryAnswer NonOrientablePairs(C& c, int*& a, const Args& x) {
  return Records(c.GetNonOrientableTriangles(a, x.activeOnly), 3);
}
VexCldQueryAnswer DuplicatedTriangles(C& c, int*& a, const Args& x) {
  return Records(c.GetDuplicatedTriangles(a, x.activeOnly), 1);
}
VexCldQueryAnswer MultiLayer(C& c, int*& a, const Args& x) {
  int length = 0;
  const int layers = c.GetMultiLayerTriangles(length, a, x.activeOnly);
  // The repair takes the length of one layer, not the number of layers.
  return {layers, length, length, length, 0.0};
}
VexCldQueryAnswer CorruptedTriangles(C& c, int*& a, const Args& x) {
  return Records(c.GetCorruptedTriangles(a, x.activeOnly), 1);
}
VexCldQueryAnswer NonManifoldVertices(C& c, int*& a, const Args& x) {
  return Records(c.GetNonManifoldVertices(a, x.activeOnly), 1);
}
VexCldQueryAnswer ConfusedPoints(C& c, int*& a, const Args& x) {
  return Records(c.GetConfusedPoints(a, x.activeOnly), 2);
}
// The confused points whose join would make a non-manifold vertex: a weld keeps them apart.
void ConfusedPointsKeptApart(VexCldMeshCleaner::T_Mesh& mesh, const int* pairs,
                             VexCldQueryAnswer& answer) {
  if (answer.count == 0) return;
  answer.apart = static_cast<long long>(
      repair::GetManifoldWeld(mesh, pairs, static_cast<int>(answer.count)).keptApart.size());
}
VexCldQueryAnswer MaxEdgeLength(C& c, int*&, const Args& x) {
  VexCldQueryAnswer answer;
  answer.length = c.GetMaxEdgeLength(x.activeOnly);
  return answer;
}
VexCldQueryAnswer SmallAngleTriangles(C& c, int*& a, const Args& x) {
  return Records(c.GetSmallAnglesTriangles(x.angleDeg, a, x.activeOnly), 1);
}
VexCldQueryAnswer LongEdgeTriangles(C& c, int*& a, const Args& x) {
  return Records(c.GetLongEdgesTriangles(x.longEdge.value_or(0.0), a, x.activeOnly), 1);
}
VexCldQueryAnswer ConnectedTriangles(C& c, int*& a, const Args& x) {
  return Records(c.GetConnectedTriangles(x.seed, a, x.activeOnly), 1);
}
VexCldQueryAnswer ConnectedTrianglesWithinLimit(C& c, int*& a, const Args& x) {
  return Records(c.GetConnectedTriangles(x.seed, x.normalLimit, a, x.activeOnly), 1);
}
VexCldQueryAnswer ZoneTriangleRecords(C& c, int*& a, const Args& x) {
  int zoneCount = 0;
  c.GetConnectedZones(a, zoneCount, x.activeOnly);
  const long long ints = a == nullptr ? 0 : ZoneRecordInts(a, zoneCount);
  return {zoneCount, ints, zoneCount, 0, 0.0};
}
VexCldQueryAnswer OrientedTriangles(C& c, int*& a, const Args& x) {
  return Records(c.GetOrientedTriangles(x.seed, a, x.activeOnly), 1);
}

long long Watertight(const VexCldShape& s) { return s.watertight ? 1 : 0; }
long long WindingConsistent(const VexCldShape& s) { return s.windingConsistent ? 1 : 0; }
long long OrientableComponents(const VexCldShape& s) { return s.orientableComponents; }
long long NonOrientableComponents(const VexCldShape& s) { return s.nonOrientableComponents; }
long long ClosedComponents(const VexCldShape& s) { return s.closedComponents; }
long long BoundaryLoops(const VexCldShape& s) { return s.boundaryLoops; }
long long EulerNumber(const VexCldShape& s) { return s.eulerNumber; }
long long HasBounds(const VexCldShape& s) { return s.hasBounds ? 1 : 0; }
long long HasVolume(const VexCldShape& s) { return s.watertight ? 1 : 0; }

unsigned char FixCorrupted(C& c, int n, int*& a) { return c.FixCorruptedTriangles(n, a); }
unsigned char FixDuplicated(C& c, int n, int*& a) { return c.FixDuplicatedTriangles(n, a); }
unsigned char FixMultiLayer(C& c, int n, int*& a) { return c.FixMultiLayerTriangles(n, a); }
unsigned char FixNonOrientable(C& c, int n, int*& a) { return c.FixNonOrientableTriangles(n, a); }
unsigned char FixConfused(C& c, int n, int*& a) { return c.FixConfusedPoints(n, a); }

// Records (duplicate, kept) of the used vertices within `tolerance` of an earlier cluster's
// representative, by increasing duplicate id: the weld within a distance over the vertices
// valid triangles use, in id order.
std::vector<int> PointsWithin(VexCldMeshCleaner::T_Mesh& mesh, double tolerance,
                              unsigned int jobs) {
  const std::vector<bool> used = UsedVertices(mesh);
  const int vertexCount = static_cast<int>(used.size()) - 1;
  std::vector<int> ids;
  std::vector<double> xyz;
  for (int v = 1; v <= vertexCount; ++v) {
    if (!used[static_cast<std::size_t>(v)]) continue;
    double point[3];
    mesh.GetVertexCoordinates(v, point);
    ids.push_back(v);
    xyz.insert(xyz.end(), point, point + 3);
  }
  const std::unique_ptr<std::uint32_t[]> representative =
      common::WeldPointsWithin(xyz.data(), ids.size(), tolerance, jobs);
  std::vector<int> records;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (representative[i] == i) continue;
    records.push_back(ids[i]);
    records.push_back(ids[representative[i]]);
  }
  return records;
}

// The weld: every confused point (with a tolerance, every used vertex within it of an earlier
// one's representative) onto its kept vertex, or, when fans are to stay apart, only those
// whose joined vertex stays one fan.
VexCldRepairOutcome Weld(C& cleaner, VexCldMeshCleaner::T_Mesh& mesh, const Args& x) {
  VexCldRepairOutcome outcome;
  int* pairs = nullptr;
  std::unique_ptr<int[]> owner;
  std::vector<int> within;
  int count = 0;
  if (x.weldTolerance > 0.0) {
    within = PointsWithin(mesh, x.weldTolerance, x.jobs);
    pairs = within.data();
    count = static_cast<int>(within.size() / 2);
  } else {
    count = cleaner.GetConfusedPoints(pairs, x.activeOnly);
    owner.reset(pairs);
  }
  outcome.found = count;
  if (count == 0) return outcome;
  if (!x.weldKeepsFansApart) {
    outcome.acted = cleaner.FixConfusedPoints(count, pairs) != 0;
    outcome.merged = outcome.acted ? count : 0;
    return outcome;
  }
  repair::VexCldManifoldWeld plan = repair::GetManifoldWeld(mesh, pairs, count);
  outcome.keptApart = static_cast<long long>(plan.keptApart.size());
  const int joins = static_cast<int>(plan.joins.size() / 2);
  if (joins > 0) {
    int* array = plan.joins.data();
    outcome.acted = cleaner.FixConfusedPoints(joins, array) != 0;
    outcome.merged = outcome.acted ? joins : 0;
  }
  return outcome;
}
unsigned char CollapseSmall(C& c, int n, int*& a) { return c.CollapseSmallAngles(n, a); }

// Why a hole stayed open, in the summary's words.
const char* LeftOpenReason(repair::VexCldHoleLeftReason reason) {
  switch (reason) {
    case repair::VexCldHoleLeftReason::kOpenChain:
      return "its rim does not close into a loop (the windings turn at a vertex)";
    case repair::VexCldHoleLeftReason::kTooFewEdges: return "a loop of two edges";
    case repair::VexCldHoleLeftReason::kTooManyEdges: return "more edges than --max-hole-edges";
    case repair::VexCldHoleLeftReason::kNoTriangulation:
      return "every patch would repeat an edge or a triangle of the mesh";
  }
  return "left open";
}

VexCldStepLeft LeftAt(VexCldMeshCleaner::T_Mesh& mesh, const char* reason,
                      const std::vector<int>& vertices) {
  VexCldStepLeft left{reason, {}};
  for (const int v : vertices) {
    std::array<double, 3> point{};
    mesh.GetVertexCoordinates(v, point.data());
    left.points.push_back(point);
  }
  return left;
}

// Fills the boundary loops of up to maxHoleEdges edges. A rim whose windings turn at a vertex
// closes into no loop: the mesh is oriented first then, as the orient step would (a patch is
// wound with its rim, so the rim must wind one way). A host that cannot add triangles (any
// other than the indexed mesh) has its loops found and left.
VexCldRepairOutcome FillHoles(C&, VexCldMeshCleaner::T_Mesh& mesh, const Args& x) {
  VexCldRepairOutcome outcome;
  auto* indexed = dynamic_cast<VexCldIndexedMesh*>(&mesh);
  if (indexed != nullptr && !repair::GetBoundaryLoops(mesh).openChains.empty()) {
    repair::FixOrientation(mesh);
  }
  if (indexed == nullptr) {
    const repair::VexCldBoundaryLoops loops = repair::GetBoundaryLoops(mesh);
    outcome.found = static_cast<long long>(loops.loops.size());
    for (const repair::VexCldBoundaryLoop& loop : loops.loops) {
      outcome.left.push_back(LeftAt(mesh, "the host mesh cannot add triangles", loop.vertices));
    }
    return outcome;
  }
  const repair::VexCldHoleFillingReport report = repair::FixHoles(*indexed, x.maxHoleEdges);
  if (x.refineHoles) repair::RefineHolePatches(*indexed, report);
  outcome.found = report.loopsFound;
  outcome.acted = report.loopsFilled > 0;
  for (const repair::VexCldOpenHole& hole : report.leftOpen) {
    outcome.left.push_back(LeftAt(mesh, LeftOpenReason(hole.reason), hole.vertices));
  }
  return outcome;
}

// Removes every connected zone of fewer than minZone triangles.
VexCldRepairOutcome RemoveSmallZones(C& cleaner, VexCldMeshCleaner::T_Mesh& mesh, const Args& x) {
  VexCldRepairOutcome outcome;
  int* zones = nullptr;
  const int zoneCount = cleaner.GetConnectedZones(zones, x.activeOnly);
  const std::unique_ptr<int[]> zonesOwner(zones);
  for (int z = 0; z < zoneCount; ++z) {
    // Record: 0, 0, number of triangles, lowest triangle id.
    if (zones[4 * z + 2] >= x.minZone) continue;
    // Each zone's array is owned at once: the query hands out a new one every time, and a
    // removal may throw.
    int* zone = nullptr;
    const int size = cleaner.GetConnectedTriangles(zones[4 * z + 3], zone, x.activeOnly);
    const std::unique_ptr<int[]> zoneOwner(zone);
    for (int i = 0; i < size; ++i) mesh.RemoveTriangle(zone[i]);
    ++outcome.found;
    outcome.acted = outcome.acted || size > 0;
  }
  return outcome;
}

// Flips triangles until every orientable component is winding consistent; removes none.
VexCldRepairOutcome Orient(C&, VexCldMeshCleaner::T_Mesh& mesh, const Args&) {
  const repair::VexCldOrientReport report = repair::FixOrientation(mesh);
  VexCldRepairOutcome outcome;
  outcome.found = static_cast<long long>(report.flippedTriangles.size());
  outcome.acted = outcome.found > 0;
  return outcome;
}

// At 60 degrees every triangle has a corner within the limit: the safe removal takes less.
constexpr double kDegenerateAngleBelow = 60.0;

// Removes the degenerate triangles at the angle limit that can go safely; leaves the rest. An
// angle the removal does not take (the command refuses it before any step runs) removes
// nothing.
VexCldRepairOutcome RemoveDegenerate(C&, VexCldMeshCleaner::T_Mesh& mesh, const Args& x) {
  if (!(x.angleDeg >= 0.0 && x.angleDeg < kDegenerateAngleBelow)) return {};
  const repair::VexCldDegenerateRemovalReport report =
      repair::FixDegenerateTriangles(mesh, x.angleDeg);
  VexCldRepairOutcome outcome;
  outcome.found = static_cast<long long>(report.removedTriangles.size() +
                                         report.flippedEdges.size()) + report.leftCount;
  outcome.acted = !report.removedTriangles.empty() || !report.flippedEdges.empty();
  return outcome;
}

// Detaches the triangles beyond a pair on each non-manifold edge, then gives each fan of a
// non-manifold vertex a vertex of its own; removes none. Found: the edges and vertices mended.
VexCldRepairOutcome SplitNonManifold(C&, VexCldMeshCleaner::T_Mesh& mesh, const Args&) {
  const repair::VexCldRepairEdgeResolution edges = repair::FixNonManifoldEdges(mesh);
  const repair::VexCldRepairVertexSplit vertices = repair::FixNonManifoldVertices(mesh);
  VexCldRepairOutcome outcome;
  outcome.found = edges.resolvedEdges + vertices.splitVertices;
  outcome.acted = !edges.addedVertices.empty() || !vertices.addedVertices.empty();
  return outcome;
}

constexpr VexCldRecordLayout kRisingTriangles{.risingAcross = true};
constexpr VexCldRecordLayout kTriangles{};
constexpr VexCldRecordLayout kMeshPairs{.ints = 2, .idFields = 3, .ids = VexCldIdKind::kMeshOwn};
constexpr VexCldRecordLayout kMeshIds{.ids = VexCldIdKind::kMeshOwn};
constexpr VexCldRecordLayout kZoneRecords{.ints = 4, .idFields = 1 << 3};

const VexCldOperation kCatalogue[] = {
    // ---- Report rows, in report order ----
    {.name = "GetFreeEdges", .query = FreeEdges, .layout = kMeshPairs,
     .key = "free_edges", .label = "free edges",
     .meaning = "edges used by one triangle only: holes, cracks, open borders",
     .hint = "cracks close with `vexcld clean` (weld; `--weld-tolerance D` for points a little "
             "apart); `vexcld clean --watertight` fills holes (step fill-holes)",
     .defect = true,
     .markRank = 10, .markBy = VexCldMarkBy::kEdges, .markName = "free edge",
     .markMeaning = "has an edge used by no other triangle", .colour = {40, 170, 60}},
    {.name = "GetFreeVertices", .query = FreeVertices, .layout = kMeshIds,
     .key = "free_vertices", .label = "free vertices", .meaning = "vertices on a free edge",
     .hint = "as for free edges", .defect = true, .scratchBytesPerTriangle = 1},
    {.name = "GetNonManifoldEdges", .query = NonManifoldEdges, .layout = kMeshPairs,
     .key = "non_manifold_edges", .label = "non-manifold edges",
     .meaning = "edges shared by three or more triangles",
     .hint = "`vexcld clean` removes duplicated and stacked triangles and detaches the "
             "triangles beyond a pair (step split-non-manifold)",
     .defect = true,
     .markRank = 4, .markBy = VexCldMarkBy::kEdges, .markName = "non-manifold edge",
     .markMeaning = "has an edge shared by three or more triangles", .colour = {255, 140, 0}},
    {.name = "GetNonReferencedVertices", .query = NonReferencedVertices, .layout = kMeshIds,
     .key = "non_referenced_vertices", .label = "non-referenced vertices",
     .meaning = "vertices that no triangle uses",
     .hint = "`vexcld clean` drops them when it writes the mesh", .defect = true},
    {.name = "GetConnectedZones", .query = ConnectedZones, .layout = kZoneRecords,
     .key = "connected_zones", .label = "connected zones",
     .meaning = "sets of triangles linked across manifold edges only (edges of exactly two "
                "triangles): a tetrahedron stored twice is 8 zones",
     .scratchBytesPerTriangle = 21},
    {.name = "GetOrientedZones", .query = OrientedZones, .layout = kZoneRecords,
     .key = "oriented_zones", .label = "oriented zones",
     .meaning = "connected sets of triangles with one orientation", .scratchBytesPerTriangle = 21},
    {.name = "GetNonOrientableTriangles", .query = NonOrientablePairs,
     .layout = {.ints = 3, .idFields = 0b110, .risingWithin = true},
     .key = "non_orientable_pairs", .label = "non-orientable pairs",
     .meaning = "neighbours that run their shared edge the same way (a flipped triangle)",
     .hint = "`vexcld clean` flips them into one winding (step orient); a one-sided "
             "surface (a Moebius strip) keeps some",
     .defect = true,
     .markRank = 5, .markBy = VexCldMarkBy::kTriangleIds, .markName = "non-orientable",
     .markMeaning = "flipped against a neighbour", .colour = {240, 220, 0}},
    {.name = "GetDuplicatedTriangles", .query = DuplicatedTriangles, .layout = kRisingTriangles,
     .key = "duplicated_triangles", .label = "duplicated triangles",
     .meaning = "triangles on the vertices of a lower-numbered one, or naming a vertex twice",
     .hint = "`vexcld clean` removes them (step duplicated)", .defect = true,
     .scratchBytesPerTriangle = 23,
     .markRank = 2, .markBy = VexCldMarkBy::kTriangleIds, .markName = "duplicated",
     .markMeaning = "repeats the vertices of a lower-numbered triangle", .colour = {200, 0, 200}},
    {.name = "GetMultiLayerTriangles", .query = MultiLayer, .layout = kTriangles,
     .key = "multi_layer", .label = "multi-layer (layers)",
     .meaning = "the whole mesh is stacked over the same vertices",
     .hint = "`vexcld clean` removes the extra layers (step multi-layer)",
     .value = VexCldReportValue::kLayers, .defect = true, .scratchBytesPerTriangle = 23,
     .markRank = 3, .markBy = VexCldMarkBy::kTriangleIds, .markName = "multi-layer",
     .markMeaning = "one layer of a stacked mesh", .colour = {120, 40, 200}},
    {.name = "GetCorruptedTriangles", .query = CorruptedTriangles, .layout = kRisingTriangles,
     .key = "corrupted_triangles", .label = "corrupted triangles",
     .meaning = "triangles that name one vertex at two corners",
     .hint = "`vexcld clean` removes them (step corrupted)", .defect = true,
     .markRank = 1, .markBy = VexCldMarkBy::kTriangleIds, .markName = "corrupted",
     .markMeaning = "names one vertex at two corners", .colour = {220, 30, 30}},
    {.name = "GetNonManifoldVertices", .query = NonManifoldVertices,
     .layout = {.ids = VexCldIdKind::kVertex, .risingAcross = true},
     .key = "non_manifold_vertices", .label = "non-manifold vertices",
     .meaning = "vertices where separate fans of triangles meet",
     .hint = "`vexcld clean` gives each fan its own copy of the vertex (step "
             "split-non-manifold)",
     .defect = true, .settlesWatertight = true,
     .markRank = 6, .markBy = VexCldMarkBy::kVertices, .markName = "non-manifold vertex",
     .markMeaning = "uses a vertex where separate fans meet", .colour = {140, 90, 40}},
    {.name = "GetConfusedPoints", .query = ConfusedPoints,
     .layout = {.ints = 2, .idFields = 0b11, .ids = VexCldIdKind::kVertex, .risingAcross = true,
                .distinctWithin = true},
     .refine = ConfusedPointsKeptApart,
     .key = "confused_points", .label = "confused points",
     .meaning = "distinct vertices at exactly the position of another; those kept apart are no "
                "defect",
     .hint = "`vexcld clean` merges each onto the first (step weld), except those kept apart",
     .defect = true,
     .scratchBytesPerTriangle = 31,
     .markRank = 7, .markBy = VexCldMarkBy::kVertices, .markName = "confused point",
     .markMeaning = "uses a vertex at the position of another", .colour = {0, 200, 220}},
    {.name = "confused_points_kept_apart", .key = "confused_points_kept_apart",
     .label = "points kept apart",
     .meaning = "confused points whose join would make a non-manifold vertex (the copies of a "
                "split vertex): a weld leaves them apart",
     .apartOf = "confused_points"},
    {.name = "GetMaxEdgeLength", .query = MaxEdgeLength,
     .layout = {.array = false, .ints = 0, .idFields = 0, .ids = VexCldIdKind::kNone},
     .key = "max_edge_length", .label = "longest edge", .meaning = "length of the longest edge",
     .value = VexCldReportValue::kLength},
    {.name = "GetSmallAnglesTriangles", .query = SmallAngleTriangles, .layout = kRisingTriangles,
     .key = "small_angle_triangles", .label = "small-angle triangles",
     .meaning = "triangles with a corner of at most {angle} degrees, or of at least {obtuse} degrees",
     .hint = "`vexcld clean` removes zero-area ones where that is safe; `--angle DEG` takes "
             "thinner ones too",
     .defect = true, .limit = VexCldLimit::kAngle, .limitKey = "small_angle_limit_deg",
     .markRank = 8, .markBy = VexCldMarkBy::kTriangleIds, .markName = "small angle",
     .markMeaning = "has a corner at or below the angle limit", .colour = {40, 90, 255}},
    {.name = "GetLongEdgesTriangles", .query = LongEdgeTriangles, .layout = kRisingTriangles,
     .key = "long_edge_triangles", .label = "long-edge triangles",
     .meaning = "triangles with an edge at least {length} long",
     .hint = "subdivide or remesh them", .defect = true, .onRequest = true,
     .limit = VexCldLimit::kLength,
     .markRank = 9, .markBy = VexCldMarkBy::kTriangleIds, .markName = "long edge",
     .markMeaning = "has an edge at or above the length limit", .colour = {255, 120, 180}},

    // ---- The shape: one component analysis over the valid triangles, then its rows ----
    {.name = "GetComponentAnalysis", .scratchBytesPerTriangle = 40, .shape = GetMeshShape},
    {.name = "watertight", .key = "watertight", .label = "watertight",
     .meaning = "every edge in exactly two triangles and no non-manifold vertex",
     .value = VexCldReportValue::kFlag, .figure = Watertight},
    {.name = "winding_consistent", .key = "winding_consistent", .label = "winding consistent",
     .meaning = "neighbours run each shared edge in opposite directions",
     .value = VexCldReportValue::kFlag, .figure = WindingConsistent},
    {.name = "orientable_components", .key = "orientable_components",
     .label = "orientable components",
     .meaning = "components that flips can make winding consistent",
     .figure = OrientableComponents},
    {.name = "non_orientable_components", .key = "non_orientable_components",
     .label = "one-sided components",
     .meaning = "non-orientable ones, which no flips mend (a Moebius strip)",
     .hint = "no flip mends a one-sided surface; `vexcld clean` keeps it", .defect = true,
     .figure = NonOrientableComponents},
    {.name = "closed_components", .key = "closed_components", .label = "closed components",
     .meaning = "components without a free edge", .figure = ClosedComponents},
    {.name = "boundary_loops", .key = "boundary_loops", .label = "boundary loops",
     .meaning = "connected chains of free edges, per component", .figure = BoundaryLoops},
    {.name = "euler_number", .key = "euler_number", .label = "Euler number",
     .meaning = "V - E + F over the used vertices and edges (2: a sphere)",
     .figure = EulerNumber},
    {.name = "bounds", .key = "bounds", .label = "bounds",
     .meaning = "least and greatest corner of the vertices triangles use",
     .value = VexCldReportValue::kBounds, .figure = HasBounds},
    {.name = "volume", .key = "volume", .label = "volume",
     .meaning = "signed, positive when wound outward; watertight meshes only",
     .value = VexCldReportValue::kVolume, .figure = HasVolume},

    // ---- Queries the report does not show ----
    {.name = "GetConnectedTriangles", .query = ConnectedTriangles, .layout = kTriangles},
    {.name = "GetConnectedTriangles(limit)", .query = ConnectedTrianglesWithinLimit,
     .layout = kTriangles},
    {.name = "GetConnectedZones(records)", .query = ZoneTriangleRecords,
     .layout = {.ints = 0, .idFields = 0}},
    {.name = "GetOrientedTriangles", .query = OrientedTriangles, .layout = kTriangles},

    // ---- Repairs, in the order `clean` runs them: welding first makes the triangles that
    // collapse onto one vertex corrupted, which the next step removes, and so on ----
    {.name = "FixConfusedPoints", .fix = FixConfused, .answers = "GetConfusedPoints",
     .step = "weld",
     .stepMeaning = "merge confused points; when split-non-manifold runs too, only those whose "
                    "joined vertex stays one fan",
     .inDefault = true, .mergesPoints = true, .run = Weld},
    {.name = "FixCorruptedTriangles", .fix = FixCorrupted, .answers = "GetCorruptedTriangles",
     .step = "corrupted", .stepMeaning = "remove triangles that name a vertex twice",
     .inDefault = true},
    {.name = "FixDuplicatedTriangles", .fix = FixDuplicated, .answers = "GetDuplicatedTriangles",
     .step = "duplicated", .stepMeaning = "remove repeated triangles", .inDefault = true},
    {.name = "FixMultiLayerTriangles", .fix = FixMultiLayer, .answers = "GetMultiLayerTriangles",
     .step = "multi-layer", .stepMeaning = "remove the stacked layers but one",
     .inDefault = true},
    {.name = "FixDegenerateTriangles", .answers = "GetSmallAnglesTriangles",
     .step = "degenerate",
     .stepMeaning = "remove zero-area triangles (with --angle, also those with a corner at or "
                    "below it) where that is safe: needles collapse their short edge, caps flip "
                    "their long edge, no vertex moves and the boundary stays; the rest is left",
     .angleBelow = kDegenerateAngleBelow, .inDefault = true, .run = RemoveDegenerate},
    {.name = "CollapseSmallAngles", .fix = CollapseSmall, .answers = "GetSmallAnglesTriangles",
     .step = "small-angle-collapse",
     .stepMeaning = "collapse every triangle with a corner at or below --angle (0: zero-area "
                    "ones) onto a point, whatever that does to its neighbours"},
    {.name = "FixNonManifold", .answers = "GetNonManifoldVertices", .step = "split-non-manifold",
     .stepMeaning = "detach the triangles beyond a pair on each non-manifold edge, then give "
                    "each fan of a non-manifold vertex its own copy of it; removes none (the "
                    "copies share their point, so check counts them as confused points)",
     .inDefault = true, .run = SplitNonManifold, .undoneBySoup = true, .makesFanCopies = true},
    {.name = "FixHoles", .answers = "GetFreeEdges", .step = "fill-holes",
     .stepMeaning = "close each boundary loop of up to --max-hole-edges edges with a patch "
                    "wound with its rim (smallest largest angle, then area), never repeating "
                    "an edge or a triangle; a loop that cannot be closed so is left and named "
                    "(a rim that winds both ways is oriented first); "
                    "--refine-holes splits the patches to the density of their rims",
     .run = FillHoles, .addsTriangles = true},
    {.name = "FixOrientation", .answers = "GetNonOrientableTriangles", .step = "orient",
     .stepMeaning = "flip triangles so that each component winds one way, closed ones facing "
                    "outward; removes none",
     .inDefault = true, .run = Orient},
    {.name = "FixNonOrientableTriangles", .fix = FixNonOrientable,
     .answers = "GetNonOrientableTriangles", .step = "non-orientable",
     .stepMeaning = "remove both triangles of each flipped pair"},
    {.name = "small-zones", .answers = "GetConnectedZones", .step = "small-zones",
     .stepMeaning = "remove zones of fewer than --min-zone triangles", .run = RemoveSmallZones},
};

template <typename Field>
const VexCldOperation* FindBy(std::string_view wanted, Field field, VexCldCatalogue catalogue) {
  for (const VexCldOperation& operation : catalogue) {
    const char* value = operation.*field;
    if (value != nullptr && wanted == value) return &operation;
  }
  return nullptr;
}

}  // namespace

std::span<const VexCldOperation> Catalogue() { return kCatalogue; }

const VexCldOperation* FindOperation(std::string_view name, VexCldCatalogue catalogue) {
  return FindBy(name, &VexCldOperation::name, catalogue);
}
const VexCldOperation* FindByKey(std::string_view key, VexCldCatalogue catalogue) {
  return FindBy(key, &VexCldOperation::key, catalogue);
}
const VexCldOperation* FindStep(std::string_view step, VexCldCatalogue catalogue) {
  return FindBy(step, &VexCldOperation::step, catalogue);
}

const VexCldOperation* FindShapeAnalysis(VexCldCatalogue catalogue) {
  for (const VexCldOperation& operation : catalogue) {
    if (operation.shape != nullptr) return &operation;
  }
  return nullptr;
}

bool RunsWith(const VexCldOperation& query, const VexCldOperationArguments& arguments) {
  if (!query.onRequest) return true;
  switch (query.limit) {
    case VexCldLimit::kLength: return arguments.longEdge.has_value();
    case VexCldLimit::kAngle:
    case VexCldLimit::kNone: break;
  }
  return false;
}

VexCldRepairOutcome RunRepairStep(const VexCldOperation& repair, VexCldMeshCleaner& cleaner,
                                  VexCldMeshCleaner::T_Mesh& mesh,
                                  const VexCldOperationArguments& arguments,
                                  VexCldCatalogue catalogue) {
  if (repair.run != nullptr) return repair.run(cleaner, mesh, arguments);
  VexCldRepairOutcome outcome;
  if (repair.answers == nullptr) return outcome;  // no repair (a shape entry)
  const VexCldOperation* query = FindOperation(repair.answers, catalogue);
  if (query == nullptr || query->query == nullptr || repair.fix == nullptr) return outcome;
  int* array = nullptr;
  const VexCldQueryAnswer answer = query->query(cleaner, array, arguments);
  const std::unique_ptr<int[]> owner(array);  // released on every path
  outcome.found = answer.handOn;
  if (answer.handOn > 0) {
    outcome.acted = repair.fix(cleaner, static_cast<int>(answer.handOn), array) != 0;
  }
  // Each record applied merged one point.
  if (repair.mergesPoints && outcome.acted) outcome.merged = answer.handOn;
  return outcome;
}

}  // namespace vexcld::command
