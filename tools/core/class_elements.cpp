// Reads the records of each defect class's query into the elements it names.
#include "class_elements.h"

#include <algorithm>
#include <utility>

#include <VexCldMeshCleaner>

#include "diagnostics.h"

namespace vexcld::tool {

namespace {

using command::VexCldIdKind;

// The ids in the id fields of the records, or its vertex pairs for edges.
std::vector<int> ReadIds(const int* array, long long ints, const command::VexCldRecordLayout& layout,
                         VexCldToolElementKind kind) {
  // Edges are gathered as pairs first, so that sorting and dropping repeats act on whole edges and
  // never on single ids.
  std::vector<int> ids;
  // A width of zero would also keep the record loop below from advancing.
  if (array == nullptr || layout.ints <= 0) return ids;
  if (kind == VexCldToolElementKind::kEdges) {
    std::vector<std::pair<int, int>> edges;
    // A last integer without a partner is ignored.
    for (long long at = 0; at + 1 < ints; at += 2) {
      // With the lower id first, (7, 3) and (3, 7) both become (3, 7), and unique then drops one.
      edges.emplace_back(std::min(array[at], array[at + 1]), std::max(array[at], array[at + 1]));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (const auto& [a, b] : edges) ids.insert(ids.end(), {a, b});
    return ids;
  }
  // The bound admits whole records only; a shorter remainder at the end is not read.
  for (long long at = 0; at + layout.ints <= ints; at += layout.ints) {
    for (int k = 0; k < layout.ints; ++k) {
      // Bit k of idFields marks integer k of a record as an id: with ints 3 and idFields 5 (binary
      // 101), integers 0 and 2 are taken.
      if ((layout.idFields >> k) & 1) ids.push_back(array[at + k]);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

const char* GetElementKindName(VexCldToolElementKind kind) {
  switch (kind) {
    case VexCldToolElementKind::kTriangles: return "triangles";
    case VexCldToolElementKind::kEdges: return "edges";
    case VexCldToolElementKind::kVertices: return "vertices";
  }
  return "triangles";
}

// kind is written only when the result is true.
bool GetElementKind(const command::VexCldRecordLayout& layout, VexCldToolElementKind& kind) {
  if (!layout.array || layout.ints <= 0 || layout.idFields == 0) return false;
  switch (layout.ids) {
    case VexCldIdKind::kTriangle: kind = VexCldToolElementKind::kTriangles; return true;
    case VexCldIdKind::kVertex: kind = VexCldToolElementKind::kVertices; return true;
    // The mesh's own lists: vertex ids, in pairs for edges.
    case VexCldIdKind::kMeshOwn:
      kind = layout.ints == 2 ? VexCldToolElementKind::kEdges : VexCldToolElementKind::kVertices;
      return true;
    case VexCldIdKind::kNone: break;
  }
  return false;
}

std::vector<VexCldToolClassElements> GetClassElements(
    VexCldIndexedMesh& mesh, command::VexCldCatalogue catalogue,
    const command::VexCldOperationArguments& arguments) {
  VexCldMeshCleaner cleaner(&mesh);
  std::vector<VexCldToolClassElements> classes;
  for (const command::VexCldOperation& operation : catalogue) {
    VexCldToolElementKind kind{};
    // The null tests come first, and GetElementKind sets the kind that ReadIds needs below.
    if (operation.key == nullptr || operation.query == nullptr || !operation.defect ||
        !GetElementKind(operation.layout, kind) || !command::RunsWith(operation, arguments)) {
      continue;
    }
    VexCldToolResultArray list;
    // The query must run before ReadIds: it supplies the array and, in answer.ints, how many
    // integers may be read.
    const command::VexCldQueryAnswer answer = operation.query(cleaner, list.ids, arguments);
    // The entry holds the operation's address, so the catalogue's storage must outlive the
    // returned list.
    classes.push_back({&operation, kind, ReadIds(list.ids, answer.ints, operation.layout, kind)});
  }
  return classes;
}

}  // namespace vexcld::tool
