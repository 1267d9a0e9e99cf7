// Removal or collapse of badly shaped triangles by their free edges and shape.
#include "../mesh/result_array.h"

unsigned char VexCldMeshCleaner::CollapseSmallAngles(int /*count*/, int*& /*triangles*/) { return 0; }
