// Decodes bytes into a VexCldIndexedMesh on a 4 x 4 x 4 lattice of coordinates (so that
// coincident points, zero-area and repeated-vertex triangles are common) and a sequence of
// cleaner queries and repairs, and runs it. Used by the cleaner fuzzer and by the tests
// that replay its findings.
//
// Layout: byte 0 gives the vertex count (1..32), then one byte per vertex (x, y, z in bits
// 0-1, 2-3, 4-5), one byte for the triangle count (0..47), three bytes per triangle (corner
// indices modulo the vertex count), one byte of flags per triangle (bit 0 inactive, bit 1
// orientation byte 1, bit 2 removed, bit 3 its first vertex inactive); every further pair
// of bytes is one step: the operation (an entry of the operation catalogue, or one of the
// private members reached through the test access) and its argument. Missing bytes read as 0.
//
// Each answer is checked against what its catalogue entry promises of its ids (in range,
// rising where the order is fixed, distinct where they must be); a broken promise aborts.
#ifndef VEXCLD_TESTS_CLEANER_PROGRAM_H
#define VEXCLD_TESTS_CLEANER_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "cleaner_test_access.h"
#include "operation_catalogue.h"

namespace vexcld::fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
  std::uint8_t Next() { return _at < _size ? _data[_at++] : 0; }
  bool Done() const { return _at >= _size; }

 private:
  const std::uint8_t* _data;
  std::size_t _size;
  std::size_t _at = 0;
};

[[noreturn]] inline void BrokenPromise(const char* operation, const char* what) {
  std::fprintf(stderr, "cleaner program: %s: %s\n", operation, what);
  std::abort();
}

// n ids, each in 1..limit, strictly increasing when `increasing` is set.
inline void CheckIds(const char* operation, const int* ids, long n, int limit, bool increasing) {
  if (n > 0 && ids == nullptr) BrokenPromise(operation, "a count without an array");
  for (long i = 0; i < n; ++i) {
    if (ids[i] < 1 || ids[i] > limit) BrokenPromise(operation, "an id out of range");
    if (increasing && i > 0 && ids[i] <= ids[i - 1]) BrokenPromise(operation, "ids not increasing");
  }
}

// The answer of a query against the layout its entry gives.
inline void CheckAnswer(const vexcld::command::VexCldOperation& entry, const int* result,
                        const vexcld::command::VexCldQueryAnswer& answer, int triangles,
                        int vertices) {
  using vexcld::command::VexCldIdKind;
  const vexcld::command::VexCldRecordLayout& layout = entry.layout;
  if (entry.value == vexcld::command::VexCldReportValue::kLength && !(answer.length >= 0.0)) {
    BrokenPromise(entry.name, "negative or NaN");
  }
  if (!layout.array || layout.ids == VexCldIdKind::kNone || layout.ids == VexCldIdKind::kMeshOwn) {
    return;
  }
  const int limit = layout.ids == VexCldIdKind::kVertex ? vertices : triangles;
  if (layout.ints == 0) {
    // Zone records: 0, 0, n, then the n triangles of the zone.
    long at = 0;
    for (long long z = 0; z < answer.count; ++z) {
      const int n = result[at + 2];
      if (n < 1) BrokenPromise(entry.name, "an empty zone");
      CheckIds(entry.name, result + at + 3, n, limit, false);
      at += 3 + n;
    }
    return;
  }
  if (answer.ints > 0 && result == nullptr) BrokenPromise(entry.name, "a count without an array");
  const long long records = answer.ints / layout.ints;
  int previousFirst = 0;
  for (long long r = 0; r < records; ++r) {
    const int* record = result + r * layout.ints;
    int first = 0;
    int previous = 0;
    for (int k = 0; k < layout.ints; ++k) {
      if ((layout.idFields & (1u << k)) == 0) continue;
      CheckIds(entry.name, record + k, 1, limit, false);
      if (layout.risingWithin && first != 0 && record[k] <= previous) {
        BrokenPromise(entry.name, "ids not increasing within a record");
      }
      if (layout.distinctWithin && first != 0 && record[k] == first) {
        BrokenPromise(entry.name, "an element paired with itself");
      }
      if (first == 0) first = record[k];
      previous = record[k];
    }
    if (layout.risingAcross && r > 0 && first <= previousFirst) {
      BrokenPromise(entry.name, "ids not increasing");
    }
    previousFirst = first;
  }
}

inline void RunCleanerProgram(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  const int nv = 1 + in.Next() % 32;
  std::vector<double> xyz;
  for (int v = 0; v < nv; ++v) {
    const int b = in.Next();
    xyz.insert(xyz.end(), {static_cast<double>(b & 3), static_cast<double>((b >> 2) & 3),
                           static_cast<double>((b >> 4) & 3)});
  }
  const int nt = in.Next() % 48;
  std::vector<int> corners;
  for (int i = 0; i < 3 * nt; ++i) corners.push_back(in.Next() % nv);
  VexCldIndexedMesh mesh(xyz, corners);
  for (int t = 1; t <= nt; ++t) {
    const int flags = in.Next();
    if ((flags & 1) != 0) mesh.SetTriangleActive(t, false);
    if ((flags & 2) != 0) mesh.SetOrientation(t, 1);
    if ((flags & 4) != 0) mesh.RemoveTriangle(t);
    if ((flags & 8) != 0) mesh.SetVertexActive(corners[3 * (t - 1)] + 1, false);
  }

  const auto catalogue = vexcld::command::Catalogue();
  const int operations = static_cast<int>(catalogue.size()) + 2;  // + the private members
  VexCldMeshCleaner cleaner(&mesh);
  int* result = nullptr;  // the last answer, handed to the next query or to a repair
  long long length = 0;   // the ints of the last answer that a repair may read
  for (int step = 0; step < 64 && !in.Done(); ++step) {
    const int op = in.Next() % operations;
    const int arg = in.Next();
    const int triangles = mesh.GetTriangleCount();
    const int vertices = mesh.GetVertexCount();
    const double limits[] = {-1.0, 0.0, 0.5, 0.999, 1.0};
    vexcld::command::VexCldOperationArguments arguments;
    arguments.activeOnly = static_cast<unsigned char>(arg & 1);
    arguments.seed = (arg >> 1) % (triangles + 2);  // 0 and one past the end included
    arguments.normalLimit = limits[(arg >> 1) % 5];
    arguments.angleDeg = (arg >> 1) % 91;
    arguments.longEdge = (arg >> 1) % 6 * 0.5;
    arguments.minZone = (arg >> 1) % 8;
    arguments.weldKeepsFansApart = (arg & 2) != 0;
    arguments.weldTolerance = (arg >> 2) % 3 * 0.5;
    arguments.maxHoleEdges = (arg & 4) != 0 ? 3 + (arg >> 3) % 8 : arguments.maxHoleEdges;
    arguments.refineHoles = (arg & 8) != 0;
    if (op < static_cast<int>(catalogue.size())) {
      const vexcld::command::VexCldOperation& entry = catalogue[static_cast<std::size_t>(op)];
      if (entry.query != nullptr) {
        auto answer = entry.query(cleaner, result, arguments);
        CheckAnswer(entry, result, answer, triangles, vertices);
        if (entry.refine != nullptr) entry.refine(mesh, result, answer);
        if (entry.layout.array) length = answer.ints;
      } else if (entry.shape != nullptr) {
        entry.shape(cleaner, mesh, arguments);
      } else if (entry.figure != nullptr) {
        // A row read from the shape: nothing to run.
      } else if (entry.fix != nullptr && entry.run != nullptr && (arg & 16) != 0) {
        // The command's own step beside the cleaner's repair.
        vexcld::command::RunRepairStep(entry, cleaner, mesh, arguments);
      } else if (entry.fix != nullptr) {
        // On the last answer, as a host would hand it on (whichever query made it).
        const int width = vexcld::command::FindOperation(entry.answers)->layout.ints;
        entry.fix(cleaner, static_cast<int>(length / (width > 0 ? width : 1)), result);
      } else {
        vexcld::command::RunRepairStep(entry, cleaner, mesh, arguments);
      }
    } else if (op == static_cast<int>(catalogue.size())) {
      // Both vertex tests, whichever the switch selects for GetNonManifoldVertices.
      for (int v = 0; v <= vertices + 1; ++v) {
        VexCldMeshCleanerTestAccess::IsATopologicalNonManifoldVertex(cleaner, v);
        VexCldMeshCleanerTestAccess::IsAGeometricalNonManifoldVertex(cleaner, v);
      }
    } else {
      const int va = 1 + (arg >> 1) % vertices;
      const int vb = 1 + (arg >> 4) % vertices;
      if ((arg & 1) != 0) {
        VexCldMeshCleanerTestAccess::EdgeCollapse(cleaner, va, vb);
      } else {
        VexCldMeshCleanerTestAccess::VertexCollapse(cleaner, va);
      }
    }
  }
  delete[] result;
}

}  // namespace vexcld::fuzz

#endif
