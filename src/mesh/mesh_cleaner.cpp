// The cleaner object: lifecycle and the library's marker function.
#include <VexCldMeshCleaner>

VexCldMeshCleaner::VexCldMeshCleaner(T_Mesh* mesh) : _mesh(mesh) {}

VexCldMeshCleaner::VexCldMeshCleaner(const VexCldMeshCleaner& other) = default;

VexCldMeshCleaner::~VexCldMeshCleaner() = default;

VexCldMeshCleaner& VexCldMeshCleaner::operator=(const VexCldMeshCleaner& other) {
  _mesh = other._mesh;
  return *this;
}

extern "C" int TALMER_WORKS_QRX2_INTERNAL_VexCldMeshCleaner() { return 1; }
