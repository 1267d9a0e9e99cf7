// Edge collapse, vertex collapse and the zero-area sweep that ties them together.
#include "../mesh/result_array.h"

void VexCldMeshCleaner::_EdgeCollapse(int /*va*/, int /*vb*/) {}
void VexCldMeshCleaner::_VertexCollapse(int /*v*/) {}
