// Generated meshes for tests and benchmarks: a closed torus of about a requested size and
// variants of it (a triangle soup, stacked layers, injected defects). 0-based arrays, the
// form VexCldIndexedMesh is built from.
#ifndef VEXCLD_TESTS_GENERATED_MESHES_H
#define VEXCLD_TESTS_GENERATED_MESHES_H

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vexcld::testing {

struct GeneratedMesh {
  std::vector<double> coordinates;  // x, y, z per vertex
  std::vector<int> corners;         // 3 0-based vertex indices per triangle
  int VertexCount() const { return static_cast<int>(coordinates.size() / 3); }
  int TriangleCount() const { return static_cast<int>(corners.size() / 3); }
};

// Torus R = 4, r = 1 over an nu x nv grid of quads, two triangles per quad, outward
// normals: closed, edge-manifold, consistently oriented, every vertex of valence 6.
// 2 * nu * nv is as close to `triangles` as the grid allows (exact for 100000, 2000000...).
inline GeneratedMesh MakeTorus(int triangles) {
  const int quads = triangles / 2 > 9 ? triangles / 2 : 9;
  int nv = static_cast<int>(std::lround(std::sqrt(quads / 4.0)));
  if (nv < 3) nv = 3;
  while (quads % nv != 0 && nv > 3) --nv;  // prefer an exact factorisation
  const int nu = quads / nv > 3 ? quads / nv : 3;
  GeneratedMesh mesh;
  mesh.coordinates.reserve(static_cast<size_t>(nu) * nv * 3);
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < nu; ++i) {
    const double u = 2.0 * pi * i / nu;
    for (int j = 0; j < nv; ++j) {
      const double v = 2.0 * pi * j / nv;
      const double ring = 4.0 + std::cos(v);
      mesh.coordinates.push_back(ring * std::cos(u));
      mesh.coordinates.push_back(ring * std::sin(u));
      mesh.coordinates.push_back(std::sin(v));
    }
  }
  mesh.corners.reserve(static_cast<size_t>(nu) * nv * 6);
  auto id = [nv](int i, int j) { return i * nv + j; };
  for (int i = 0; i < nu; ++i) {
    const int i1 = (i + 1) % nu;
    for (int j = 0; j < nv; ++j) {
      const int j1 = (j + 1) % nv;
      const int a = id(i, j), b = id(i1, j), c = id(i1, j1), d = id(i, j1);
      mesh.corners.insert(mesh.corners.end(), {a, b, c, a, c, d});
    }
  }
  return mesh;
}

// Every triangle with three vertices of its own, the way an STL file arrives.
inline GeneratedMesh MakeSoup(const GeneratedMesh& mesh) {
  GeneratedMesh soup;
  soup.coordinates.reserve(mesh.corners.size() * 3);
  soup.corners.reserve(mesh.corners.size());
  for (size_t c = 0; c < mesh.corners.size(); ++c) {
    const size_t v = static_cast<size_t>(mesh.corners[c]) * 3;
    soup.coordinates.insert(soup.coordinates.end(), mesh.coordinates.begin() + static_cast<long>(v),
                            mesh.coordinates.begin() + static_cast<long>(v) + 3);
    soup.corners.push_back(static_cast<int>(c));
  }
  return soup;
}

// The triangles repeated `layers` times over the same vertices.
inline GeneratedMesh MakeLayers(const GeneratedMesh& mesh, int layers) {
  GeneratedMesh stacked = mesh;
  for (int l = 1; l < layers; ++l) {
    stacked.corners.insert(stacked.corners.end(), mesh.corners.begin(), mesh.corners.end());
  }
  return stacked;
}

// Appends `count` copies of randomly chosen triangles; every second copy runs the other way.
inline void InjectDuplicates(GeneratedMesh& mesh, int count, std::uint32_t seed = 1) {
  std::mt19937 random(seed);
  const int base = mesh.TriangleCount();
  std::uniform_int_distribution<int> pick(0, base - 1);
  for (int i = 0; i < count; ++i) {
    const size_t t = static_cast<size_t>(pick(random)) * 3;
    const int a = mesh.corners[t], b = mesh.corners[t + 1], c = mesh.corners[t + 2];
    if (i % 2 == 0) {
      mesh.corners.insert(mesh.corners.end(), {a, b, c});
    } else {
      mesh.corners.insert(mesh.corners.end(), {c, b, a});
    }
  }
}

}  // namespace vexcld::testing

#endif
