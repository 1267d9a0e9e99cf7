// The zone count of a vertex star, by triangles sharing two vertex ids.
#include "../mesh/result_array.h"

unsigned char VexCldMeshCleaner::_IsAGeometricalNonManifoldVertex(int /*v*/) { return 0; }

void VexCldMeshCleaner::_GetTriangleNeighbours(int /*t*/, std::set<int>& neighbours) { neighbours.clear(); }
