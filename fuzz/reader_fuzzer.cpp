// Fuzzer of one mesh file reader, chosen at build time by VEXCLD_FUZZ_FORMAT (Stl, Obj, Ply,
// Off). Any bytes either read as a mesh or raise the library's Error; nothing else may come
// out. A mesh that was read must hold what the readers promise (whole triangles, indices in
// range, finite coordinates) and must survive a write and a read back in its own format.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <VexCldMeshIO.h>

namespace {

using vexcld::io::Error;
using vexcld::io::Format;
using vexcld::io::MeshData;

constexpr Format kFormat = Format::VEXCLD_FUZZ_FORMAT;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "reader fuzzer: %s\n", what);
  std::abort();
}

void CheckMesh(const MeshData& mesh) {
  if (mesh.coordinates.size() % 3 != 0) Fail("coordinates not a multiple of 3");
  if (mesh.corners.size() % 3 != 0) Fail("corners not a multiple of 3");
  const long long vertices = static_cast<long long>(mesh.coordinates.size() / 3);
  for (const int c : mesh.corners) {
    if (c < 0 || c >= vertices) Fail("corner index outside the vertices");
  }
  for (const double x : mesh.coordinates) {
    if (!std::isfinite(x)) Fail("coordinate not finite");
  }
  if (!mesh.faceColours.empty() && mesh.faceColours.size() != mesh.corners.size()) {
    Fail("face colours do not match the triangles");
  }
  if (mesh.format != kFormat) Fail("mesh reports another format");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = std::string("fuzz.") + vexcld::io::FormatName(kFormat);
  MeshData mesh;
  try {
    mesh = vexcld::io::ReadMeshFromMemory(data, size, kFormat, name);
  } catch (const Error& e) {
    if (e.GetKind() != Error::Kind::Malformed && e.GetKind() != Error::Kind::Read) Fail("unexpected error kind");
    if (std::string(e.what()).rfind(name, 0) != 0) Fail("message does not name the file");
    return 0;
  }
  CheckMesh(mesh);

  std::string bytes;
  try {
    bytes = vexcld::io::WriteMeshToMemory(mesh, kFormat);
  } catch (const Error& e) {
    // A format may refuse what it cannot hold (STL: coordinates beyond the float range).
    if (e.GetKind() != Error::Kind::Write) Fail("a refused write is not of kind Write");
    return 0;
  }
  MeshData back;
  try {
    back = vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), kFormat, name);
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    Fail("a written mesh does not read back");
  }
  CheckMesh(back);
  if (back.corners.size() != mesh.corners.size()) Fail("the read back mesh has another triangle count");
  return 0;
}
