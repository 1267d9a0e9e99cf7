// The elements of each defect class: the triangles, edges or vertices its query names, read
// from the records by the layout the catalogue gives the query, for `view` to draw and for
// `mark --ids` to list.
#ifndef VEXCLD_TOOLS_CLASS_ELEMENTS_H
#define VEXCLD_TOOLS_CLASS_ELEMENTS_H

#include <vector>

#include "VexCldIndexedMesh.h"
#include "operation_catalogue.h"

namespace vexcld::tool {

enum class VexCldToolElementKind { kTriangles, kEdges, kVertices };

// "triangles", "edges", "vertices".
const char* GetElementKindName(VexCldToolElementKind kind);

struct VexCldToolClassElements {
  const command::VexCldOperation* operation = nullptr;
  VexCldToolElementKind kind = VexCldToolElementKind::kTriangles;
  // 1-based ids, rising and each once: triangles, vertices, or the vertex pairs of edges
  // (the lower id first; pairs sorted).
  std::vector<int> ids;
};

// What the records of a query name, from its layout; false for a query whose records name
// no elements (zones, lengths).
bool GetElementKind(const command::VexCldRecordLayout& layout, VexCldToolElementKind& kind);

// Runs the query of every defect class of catalogue that names elements and runs with these
// arguments, in catalogue order, and gathers the ids its records name.
std::vector<VexCldToolClassElements> GetClassElements(
    VexCldIndexedMesh& mesh, command::VexCldCatalogue catalogue,
    const command::VexCldOperationArguments& arguments);

}  // namespace vexcld::tool

#endif
