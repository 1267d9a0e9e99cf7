// Decodes bytes into a VexCldIndexedMesh on a 4 x 4 x 4 lattice of coordinates (so that
// coincident points, zero-area and repeated-vertex triangles are common) and a sequence of
// cleaner queries and repairs, and runs it. Used by the cleaner fuzzer and by the tests
// that replay its findings.
//
// Layout: byte 0 gives the vertex count (1..32), then one byte per vertex (x, y, z in bits
// 0-1, 2-3, 4-5), one byte for the triangle count (0..47), three bytes per triangle (corner
// indices modulo the vertex count), one byte of flags per triangle (bit 0 inactive, bit 1
// orientation byte 1, bit 2 removed, bit 3 its first vertex inactive); every further pair
// of bytes is one step: the operation and its argument. Missing bytes read as 0.
//
// Each answer is checked against what the operation promises of its ids (in range, and
// increasing where the order is fixed); a broken promise aborts.
#ifndef VEXCLD_FUZZ_CLEANER_PROGRAM_H
#define VEXCLD_FUZZ_CLEANER_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <VexCldIndexedMesh.h>
#include <VexCldMeshCleaner>

#include "cleaner_test_access.h"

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

  VexCldMeshCleaner cleaner(&mesh);
  int* result = nullptr;  // the last answer, handed to the next query or to a repair
  int length = 0;         // the ints of the last answer that a repair may read
  for (int step = 0; step < 64 && !in.Done(); ++step) {
    const int op = in.Next() % 27;
    const int arg = in.Next();
    const unsigned char activeOnly = static_cast<unsigned char>(arg & 1);
    const int triangles = mesh.GetTriangleCount();
    const int vertices = mesh.GetVertexCount();
    const int seed = (arg >> 1) % (triangles + 2);  // 0 and one past the end included
    const double limits[] = {-1.0, 0.0, 0.5, 0.999, 1.0};
    switch (op) {
      case 0: {
        const int n = cleaner.GetConnectedTriangles(seed, result, activeOnly);
        CheckIds("GetConnectedTriangles", result, n, triangles, false);
        length = n;
        break;
      }
      case 1: {
        const int n = cleaner.GetConnectedTriangles(seed, limits[(arg >> 1) % 5], result, activeOnly);
        CheckIds("GetConnectedTriangles(limit)", result, n, triangles, false);
        length = n;
        break;
      }
      case 2: {
        const int n = cleaner.GetConnectedZones(result, activeOnly);
        for (int z = 0; z < n; ++z) CheckIds("GetConnectedZones", result + 4 * z + 3, 1, triangles, false);
        length = 4 * n;
        break;
      }
      case 3: {
        int zones = 0;
        cleaner.GetConnectedZones(result, zones, activeOnly);
        long at = 0;
        for (int z = 0; z < zones; ++z) {
          const int n = result[at + 2];
          if (n < 1) BrokenPromise("GetConnectedZones(records)", "an empty zone");
          CheckIds("GetConnectedZones(records)", result + at + 3, n, triangles, false);
          at += 3 + n;
        }
        length = static_cast<int>(at);
        break;
      }
      case 4: {
        const int n = cleaner.GetOrientedTriangles(seed, result, activeOnly);
        CheckIds("GetOrientedTriangles", result, n, triangles, false);
        length = n;
        break;
      }
      case 5: {
        const int n = cleaner.GetOrientedZones(result, activeOnly);
        for (int z = 0; z < n; ++z) CheckIds("GetOrientedZones", result + 4 * z + 3, 1, triangles, false);
        length = 4 * n;
        break;
      }
      case 6: {
        const int n = cleaner.GetNonOrientableTriangles(result, activeOnly);
        for (int p = 0; p < n; ++p) CheckIds("GetNonOrientableTriangles", result + 3 * p + 1, 2, triangles, true);
        length = 3 * n;
        break;
      }
      case 7: {
        const int n = cleaner.GetDuplicatedTriangles(result, activeOnly);
        CheckIds("GetDuplicatedTriangles", result, n, triangles, true);
        length = n;
        break;
      }
      case 8: {
        int n = 0;
        cleaner.GetMultiLayerTriangles(n, result, activeOnly);
        CheckIds("GetMultiLayerTriangles", result, n, triangles, false);
        length = n;
        break;
      }
      case 9: {
        const int n = cleaner.GetCorruptedTriangles(result, activeOnly);
        CheckIds("GetCorruptedTriangles", result, n, triangles, true);
        length = n;
        break;
      }
      case 10: {
        const int n = cleaner.GetNonManifoldVertices(result, activeOnly);
        CheckIds("GetNonManifoldVertices", result, n, vertices, true);
        length = n;
        break;
      }
      case 11:
        if (!(cleaner.GetMaxEdgeLength(activeOnly) >= 0.0)) BrokenPromise("GetMaxEdgeLength", "negative or NaN");
        break;
      case 12: {
        const int n = cleaner.GetLongEdgesTriangles((arg >> 1) % 6 * 0.5, result, activeOnly);
        CheckIds("GetLongEdgesTriangles", result, n, triangles, true);
        length = n;
        break;
      }
      case 13: {
        const int n = cleaner.GetSmallAnglesTriangles((arg >> 1) % 91, result, activeOnly);
        CheckIds("GetSmallAnglesTriangles", result, n, triangles, true);
        length = n;
        break;
      }
      case 14: {
        const int n = cleaner.GetConfusedPoints(result, activeOnly);
        CheckIds("GetConfusedPoints", result, 2L * n, vertices, false);
        for (int p = 0; p < n; ++p) {
          if (result[2 * p] == result[2 * p + 1]) BrokenPromise("GetConfusedPoints", "a vertex confused with itself");
          if (p > 0 && result[2 * p] <= result[2 * p - 2]) BrokenPromise("GetConfusedPoints", "duplicates not increasing");
        }
        length = 2 * n;
        break;
      }
      case 15: length = cleaner.GetFreeEdges(result, activeOnly); break;
      case 16: length = cleaner.GetFreeVertices(result, activeOnly); break;
      case 17: length = cleaner.GetNonManifoldEdges(result, activeOnly); break;
      case 18: length = cleaner.GetNonReferencedVertices(result, activeOnly); break;
      // Repairs on the last answer, as a host would hand it on (whichever query made it).
      case 19: cleaner.FixCorruptedTriangles(length, result); break;
      case 20: cleaner.FixDuplicatedTriangles(length, result); break;
      case 21: cleaner.FixMultiLayerTriangles(length, result); break;
      case 22: cleaner.FixNonOrientableTriangles(length / 3, result); break;
      case 23: cleaner.FixConfusedPoints(length / 2, result); break;
      case 24: cleaner.CollapseSmallAngles(length, result); break;
      case 25:
        // Both vertex tests, whichever the switch selects for GetNonManifoldVertices.
        for (int v = 0; v <= vertices + 1; ++v) {
          VexCldMeshCleanerTestAccess::IsATopologicalNonManifoldVertex(cleaner, v);
          VexCldMeshCleanerTestAccess::IsAGeometricalNonManifoldVertex(cleaner, v);
        }
        break;
      default: {
        const int va = 1 + (arg >> 1) % vertices;
        const int vb = 1 + (arg >> 4) % vertices;
        if ((arg & 1) != 0) {
          VexCldMeshCleanerTestAccess::EdgeCollapse(cleaner, va, vb);
        } else {
          VexCldMeshCleanerTestAccess::VertexCollapse(cleaner, va);
        }
        break;
      }
    }
  }
  delete[] result;
}

}  // namespace vexcld::fuzz

#endif
