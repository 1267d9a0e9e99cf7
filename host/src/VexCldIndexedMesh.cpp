// Placeholder until the indexed mesh lands.
#include "VexCldIndexedMesh.h"

#include <stdexcept>

struct VexCldIndexedMesh::Impl {};

VexCldIndexedMesh::VexCldIndexedMesh(std::vector<double>, std::vector<int>) : _impl(nullptr) {
  throw std::logic_error("VexCldIndexedMesh is not built yet");
}
VexCldIndexedMesh::VexCldIndexedMesh(const double*, int, const int*, int) : _impl(nullptr) {
  throw std::logic_error("VexCldIndexedMesh is not built yet");
}
VexCldIndexedMesh::~VexCldIndexedMesh() = default;
void VexCldIndexedMesh::SetOrientation(int, unsigned char) {}
void VexCldIndexedMesh::SetTriangleActive(int, bool) {}
void VexCldIndexedMesh::SetVertexActive(int, bool) {}
int VexCldIndexedMesh::GetLiveTriangleCount() const { return 0; }
VexCldIndexedMesh::Compacted VexCldIndexedMesh::GetCompacted() const { return {}; }
std::uint64_t VexCldIndexedMesh::GetMemoryBytes() const { return 0; }
unsigned char VexCldIndexedMesh::IsOriented() { return 0; }
int VexCldIndexedMesh::GetVertexCount() { return 0; }
void VexCldIndexedMesh::AddVertex(const double*, int&) {}
unsigned char VexCldIndexedMesh::IsActiveVertex(int) { return 0; }
unsigned char VexCldIndexedMesh::GetFreeVertices(int&, int*&, unsigned char) { return 0; }
unsigned char VexCldIndexedMesh::GetNonReferencedVertices(int&, int*&, unsigned char) { return 0; }
void VexCldIndexedMesh::GetVertexCoordinates(int, double*) {}
unsigned char VexCldIndexedMesh::GetNonManifoldEdges(int&, int*&, unsigned char) { return 0; }
unsigned char VexCldIndexedMesh::GetFreeEdges(int&, int*&, unsigned char) { return 0; }
int VexCldIndexedMesh::GetTriangleCount() { return 0; }
unsigned char VexCldIndexedMesh::IsActiveTriangle(int) { return 0; }
unsigned char VexCldIndexedMesh::IsValidTriangle(int) { return 0; }
void VexCldIndexedMesh::GetTriangle(int, int*, int*, unsigned char&) {}
int VexCldIndexedMesh::GetVertexTriangles(int, int*&) { return 0; }
void VexCldIndexedMesh::SetTriangle(int, const int*) {}
void VexCldIndexedMesh::RemoveTriangle(int) {}
