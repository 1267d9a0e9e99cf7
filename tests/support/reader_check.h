// Reads bytes as a mesh file of one format and checks what came out: an Error naming the
// file, or a mesh with whole triangles, indices in range and finite coordinates that writes
// and reads back in its format. Any other outcome aborts. Used by the reader fuzzers and by
// the tests that replay their findings.
#ifndef VEXCLD_TESTS_READER_CHECK_H
#define VEXCLD_TESTS_READER_CHECK_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <VexCldMeshIO.h>

namespace vexcld::fuzz {

[[noreturn]] inline void ReaderFailure(const char* what) {
  std::fprintf(stderr, "reader check: %s\n", what);
  std::abort();
}

inline void CheckMesh(const vexcld::io::MeshData& mesh, vexcld::io::Format format) {
  if (mesh.coordinates.size() % 3 != 0) ReaderFailure("coordinates not a multiple of 3");
  if (mesh.corners.size() % 3 != 0) ReaderFailure("corners not a multiple of 3");
  const long long vertices = static_cast<long long>(mesh.coordinates.size() / 3);
  for (const int c : mesh.corners) {
    if (c < 0 || c >= vertices) ReaderFailure("corner index outside the vertices");
  }
  for (const double x : mesh.coordinates) {
    if (!std::isfinite(x)) ReaderFailure("coordinate not finite");
  }
  if (!mesh.faceColours.empty() && mesh.faceColours.size() != mesh.corners.size()) {
    ReaderFailure("face colours do not match the triangles");
  }
  if (mesh.format != format) ReaderFailure("mesh reports another format");
}

// The read with a binary STL welded, on several threads, against the plain read: the same
// error, or the same triangles with each corner at the same point (other formats: the same
// arrays).
inline void CheckWeldedRead(vexcld::io::Format format, const std::uint8_t* data, std::size_t size,
                            const vexcld::io::MeshData* plain, const std::string& plainError) {
  const std::string name = std::string("fuzz.") + vexcld::io::FormatName(format);
  vexcld::io::MeshData welded;
  try {
    welded = vexcld::io::ReadMeshFromMemory(data, size, format, name, {.weldBinaryStl = true, .threads = 3});
  } catch (const vexcld::io::Error& e) {
    if (plain != nullptr || plainError != e.what()) ReaderFailure("the welded read fails otherwise");
    return;
  }
  if (plain == nullptr) ReaderFailure("the welded read takes a file the plain read refuses");
  CheckMesh(welded, format);
  if (welded.corners.size() != plain->corners.size()) ReaderFailure("the welded read has another triangle count");
  const bool weldable = format == vexcld::io::Format::Stl && plain->binary;
  if (!weldable && (welded.corners != plain->corners || welded.coordinates.size() != plain->coordinates.size())) {
    ReaderFailure("the read with the weld option differs from the plain read");
  }
  for (std::size_t c = 0; c < plain->corners.size(); ++c) {
    for (std::size_t a = 0; a < 3; ++a) {
      const double p = plain->coordinates[3 * static_cast<std::size_t>(plain->corners[c]) + a];
      const double w = welded.coordinates[3 * static_cast<std::size_t>(welded.corners[c]) + a];
      if (!(p == w)) ReaderFailure("a welded corner is at another point");
    }
  }
}

inline void CheckReader(vexcld::io::Format format, const std::uint8_t* data, std::size_t size) {
  using vexcld::io::Error;
  const std::string name = std::string("fuzz.") + vexcld::io::FormatName(format);
  vexcld::io::MeshData mesh;
  try {
    mesh = vexcld::io::ReadMeshFromMemory(data, size, format, name);
  } catch (const Error& e) {
    if (e.GetKind() != Error::Kind::Malformed && e.GetKind() != Error::Kind::Read) {
      ReaderFailure("unexpected error kind");
    }
    if (std::string(e.what()).rfind(name, 0) != 0) ReaderFailure("message does not name the file");
    CheckWeldedRead(format, data, size, nullptr, e.what());
    return;
  }
  CheckMesh(mesh, format);
  CheckWeldedRead(format, data, size, &mesh, "");

  std::string bytes;
  try {
    bytes = vexcld::io::WriteMeshToMemory(mesh, format);
  } catch (const Error& e) {
    // A format may refuse what it cannot hold (STL: coordinates beyond the float range).
    if (e.GetKind() != Error::Kind::Write) ReaderFailure("a refused write is not of kind Write");
    return;
  }
  vexcld::io::MeshData back;
  try {
    back = vexcld::io::ReadMeshFromMemory(bytes.data(), bytes.size(), format, name);
  } catch (const Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    ReaderFailure("a written mesh does not read back");
  }
  CheckMesh(back, format);
  if (back.corners.size() != mesh.corners.size()) ReaderFailure("the read back mesh has another triangle count");
}

}  // namespace vexcld::fuzz

#endif
