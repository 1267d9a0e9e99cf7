// The four queries that the mesh answers itself; the cleaner passes them through.
#include "result_array.h"

namespace {
using Forwarded = unsigned char (VexCldMeshCleaner::T_Mesh::*)(int&, int*&, unsigned char);

int Forward(VexCldMeshCleaner::T_Mesh* mesh, Forwarded query, int*& list, unsigned char activeOnly) {
  vexcld::ReleaseArray(list);
  if (mesh == nullptr) return 0;
  int count = 0;
  // Whatever the mesh stored in list stays the caller's, also when it answers false.
  return (mesh->*query)(count, list, activeOnly) != 0 ? count : 0;
}
}  // namespace

int VexCldMeshCleaner::GetFreeEdges(int*& edges, unsigned char activeOnly) {
  return Forward(_mesh, &T_Mesh::GetFreeEdges, edges, activeOnly);
}

int VexCldMeshCleaner::GetFreeVertices(int*& vertices, unsigned char activeOnly) {
  return Forward(_mesh, &T_Mesh::GetFreeVertices, vertices, activeOnly);
}

int VexCldMeshCleaner::GetNonManifoldEdges(int*& edges, unsigned char activeOnly) {
  return Forward(_mesh, &T_Mesh::GetNonManifoldEdges, edges, activeOnly);
}

int VexCldMeshCleaner::GetNonReferencedVertices(int*& vertices, unsigned char activeOnly) {
  return Forward(_mesh, &T_Mesh::GetNonReferencedVertices, vertices, activeOnly);
}
