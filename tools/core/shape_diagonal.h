// The size of a mesh as a relative weld tolerance reads it.
#ifndef VEXCLD_TOOLS_CORE_SHAPE_DIAGONAL_H
#define VEXCLD_TOOLS_CORE_SHAPE_DIAGONAL_H

#include "operation_catalogue.h"

namespace vexcld::tool {

// The diagonal of the bounding box of the vertices triangles use, as the shape analysis
// found it; 0 without triangles.
double ShapeDiagonal(const command::VexCldShape& shape);

}  // namespace vexcld::tool

#endif
