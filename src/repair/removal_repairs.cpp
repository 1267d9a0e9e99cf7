// Repairs that remove the triangles a query listed.
#include "../mesh/result_array.h"

unsigned char VexCldMeshCleaner::FixCorruptedTriangles(int /*count*/, int*& /*triangles*/) { return 0; }
unsigned char VexCldMeshCleaner::FixDuplicatedTriangles(int /*count*/, int*& /*triangles*/) { return 0; }
unsigned char VexCldMeshCleaner::FixMultiLayerTriangles(int /*count*/, int*& /*triangles*/) { return 0; }
unsigned char VexCldMeshCleaner::FixNonOrientableTriangles(int /*count*/, int*& /*pairs*/) { return 0; }
