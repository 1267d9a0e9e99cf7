// Element maps: filled from a repair's report, composed along a chain and with a compaction.
#include "VexCldRepair/element_map.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace vexcld::repair {

namespace {

// Builds and chains tables that say, for each vertex and triangle of a mesh after a step, which
// element of the mesh before it that one came from. GetElementMap makes the table for one call
// from the mesh and the call's records. ComposeMaps and ComposeWithCompaction then trace a later
// step's ids back through an earlier table, so the result refers to the mesh before the first
// step. Ids are 1-based while the vectors are 0-based, hence the "- 1" at each access.
constexpr int kNew = VexCldElementMap::kNewElement;
constexpr int kRemoved = VexCldElementMap::kRemovedElement;

// Entry id of earlier (1-based); what refers to it must find a present element there.
int SourceIn(const std::vector<int>& earlier, int id, const char* what) {
  // Testing id < 1 first keeps a negative id from being cast to a huge unsigned value. With an
  // empty map every id is refused.
  if (id < 1 || static_cast<std::size_t>(id) > earlier.size()) {
    throw std::invalid_argument(std::string("element map: ") + what + " " + std::to_string(id) +
                                " is outside the map it follows (" + std::to_string(earlier.size()) + " entries)");
  }
  const int source = earlier[static_cast<std::size_t>(id) - 1];
  if (source == kRemoved) {
    throw std::invalid_argument(std::string("element map: ") + what + " " + std::to_string(id) +
                                " was removed by the map it follows");
  }
  // This may still be kNew: an element created by the earlier step stays new through the chain.
  return source;
}

// later's entries traced into earlier: new and removed stay, an id takes earlier's entry.
std::vector<int> Traced(const std::vector<int>& earlier, const std::vector<int>& later, const char* what) {
  std::vector<int> out;
  out.reserve(later.size());
  for (const int id : later) out.push_back(id == kNew || id == kRemoved ? id : SourceIn(earlier, id, what));
  return out;
}

}  // namespace

// The order of the arguments matters: with first {1, 3, new} and second {3, 2}, the result is
// {new, 3}.
VexCldElementMap ComposeMaps(const VexCldElementMap& first, const VexCldElementMap& second) {
  VexCldElementMap both;
  both.vertexSources = Traced(first.vertexSources, second.vertexSources, "vertex");
  both.triangleSources = Traced(first.triangleSources, second.triangleSources, "triangle");
  return both;
}

VexCldElementMap ComposeWithCompaction(const VexCldElementMap& map, const std::vector<int>& vertexIds,
                                       const std::vector<int>& triangleIds) {
  VexCldElementMap kept;
  // Every kept id names an element: no new or removed marks here.
  const auto keep = [](const std::vector<int>& entries, const std::vector<int>& ids, const char* what) {
    std::vector<int> out;
    out.reserve(ids.size());
    // Position in ids becomes the new id: entries {1, 2, new, 4} with ids {2, 3} give {2, new}.
    for (const int id : ids) out.push_back(SourceIn(entries, id, what));
    return out;
  };
  kept.vertexSources = keep(map.vertexSources, vertexIds, "kept vertex");
  kept.triangleSources = keep(map.triangleSources, triangleIds, "kept triangle");
  return kept;
}

VexCldElementMap ComposeWithCompaction(const VexCldElementMap& map, const VexCldIndexedMesh::Compacted& compacted) {
  return ComposeWithCompaction(map, compacted.vertexIds, compacted.triangleIds);
}

VexCldElementMap GetElementMap(VexCldMeshCleaner::T_Mesh& mesh, int verticesBefore, int trianglesBefore,
                               const std::vector<VexCldRepairVertexCopy>& copies,
                               const std::vector<int>& addedTriangles) {
  const int vertices = mesh.GetVertexCount();
  const int triangles = mesh.GetTriangleCount();
  // The upper bounds also keep the vertex loop below inside vertexSources.
  if (verticesBefore < 0 || verticesBefore > vertices || trianglesBefore < 0 || trianglesBefore > triangles) {
    throw std::invalid_argument("element map: counts before the call (" + std::to_string(verticesBefore) +
                                " vertices, " + std::to_string(trianglesBefore) +
                                " triangles) outside the mesh after it");
  }
  VexCldElementMap map;
  map.vertexSources.assign(static_cast<std::size_t>(vertices), kNew);
  for (int v = 1; v <= verticesBefore; ++v) map.vertexSources[static_cast<std::size_t>(v) - 1] = v;
  // In the order added, so that a copy of a copy made earlier in the call names the root.
  for (const VexCldRepairVertexCopy& copy : copies) {
    // A record that fails these tests is skipped and its vertex stays new. With verticesBefore 4,
    // copies 5 from 2 and then 6 from 5 both end as 2.
    if (copy.vertex > verticesBefore && copy.vertex <= vertices && copy.source >= 1 && copy.source < copy.vertex) {
      map.vertexSources[static_cast<std::size_t>(copy.vertex) - 1] =
          map.vertexSources[static_cast<std::size_t>(copy.source) - 1];
    }
  }
  map.triangleSources.assign(static_cast<std::size_t>(triangles), kNew);
  for (int t = 1; t <= triangles; ++t) {
    int& source = map.triangleSources[static_cast<std::size_t>(t) - 1];
    // Validity is tested before age, so a triangle both added and removed within the call counts
    // as removed.
    if (!mesh.IsValidTriangle(t)) {
      source = kRemoved;
    } else if (t <= trianglesBefore) {
      source = t;
    }
  }
  // Matters for a listed id at or below trianglesBefore, which the loop above mapped to itself;
  // higher ids are new already.
  for (const int t : addedTriangles) {
    if (t >= 1 && t <= triangles && mesh.IsValidTriangle(t)) map.triangleSources[static_cast<std::size_t>(t) - 1] = kNew;
  }
  return map;
}

}  // namespace vexcld::repair
