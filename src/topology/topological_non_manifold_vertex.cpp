// The fan walk around a vertex over neighbour links.
#include "../mesh/result_array.h"

unsigned char VexCldMeshCleaner::_IsATopologicalNonManifoldVertex(int /*v*/) { return 0; }
