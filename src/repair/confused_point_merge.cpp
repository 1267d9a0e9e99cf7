// Merge of confused points onto their kept vertex.
#include "../mesh/result_array.h"

unsigned char VexCldMeshCleaner::FixConfusedPoints(int /*count*/, int*& /*pairs*/) { return 0; }
