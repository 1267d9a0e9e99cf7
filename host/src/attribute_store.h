// The attribute columns of VexCldIndexedMesh, held apart so that a mesh without attributes
// holds one null pointer for them.
#ifndef VEXCLD_HOST_ATTRIBUTE_STORE_H
#define VEXCLD_HOST_ATTRIBUTE_STORE_H

#include <vector>

#include "VexCldIndexedMesh.h"

struct VexCldIndexedMesh::AttributeStore {
  std::vector<VexCldMeshAttribute> vertex;
  std::vector<VexCldMeshAttribute> corner;
  std::vector<VexCldMeshAttribute> triangle;
};

#endif
