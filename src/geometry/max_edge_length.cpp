// The longest edge of the mesh.
#include "../mesh/result_array.h"

double VexCldMeshCleaner::GetMaxEdgeLength(unsigned char /*activeOnly*/) { return 0.0; }
