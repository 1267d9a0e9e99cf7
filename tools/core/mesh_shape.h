// The shape of a mesh for the report: the component analysis over the whole mesh, with the
// bounding box of the vertices that valid triangles use.
#ifndef VEXCLD_TOOLS_CORE_MESH_SHAPE_H
#define VEXCLD_TOOLS_CORE_MESH_SHAPE_H

#include <vector>

#include "operation_catalogue.h"

namespace vexcld::command {

// Per vertex id 0..GetVertexCount(): whether a valid triangle uses it (entry 0 unused).
// Corners outside that range are passed over.
std::vector<bool> UsedVertices(VexCldMeshCleaner::T_Mesh& mesh);

// Analyses mesh once. Watertight: no free and no non-manifold edge, and then (asked of
// cleaner only in that case, and only when arguments.shapeAsksVertices) no non-manifold
// vertex. Throws std::invalid_argument for a valid
// triangle with a corner outside the vertex range, as the analysis does.
VexCldShape GetMeshShape(VexCldMeshCleaner& cleaner, VexCldMeshCleaner::T_Mesh& mesh,
                         const VexCldOperationArguments& arguments);

}  // namespace vexcld::command

#endif
