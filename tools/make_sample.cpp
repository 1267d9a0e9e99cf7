// Writes the bundled sample meshes into a directory:
//   defects.off  a 3 x 3 grid and a few islands holding one or more of every defect that
//                vexcld check reports on an ordinary mesh;
//   stacked.off  a tetrahedron stored twice over the same vertices, the one defect that
//                needs the whole mesh: a stack of identical layers.
// Usage: vexcld_make_sample DIRECTORY
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct SampleMesh {
  std::vector<double> xyz;
  std::vector<int> corners;  // 0-based

  int Vertex(double x, double y, double z) {
    xyz.insert(xyz.end(), {x, y, z});
    return static_cast<int>(xyz.size() / 3 - 1);
  }
  void Triangle(int a, int b, int c) { corners.insert(corners.end(), {a, b, c}); }
};

SampleMesh Defects() {
  SampleMesh mesh;
  // Grid vertex (i, j) at (i, j, 0) is vertex 4 j + i; cells run counter-clockwise from +z.
  for (int j = 0; j <= 3; ++j) {
    for (int i = 0; i <= 3; ++i) mesh.Vertex(i, j, 0);
  }
  auto grid = [](int i, int j) { return 4 * j + i; };
  // Confused point: a second vertex at the position of grid (1, 1), used by cell (1, 1)
  // only, so that the cell is cut off from its neighbours by a crack of free edges.
  const int copy = mesh.Vertex(1, 1, 0);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      int a = grid(i, j);
      const int b = grid(i + 1, j);
      const int c = grid(i + 1, j + 1);
      const int d = grid(i, j + 1);
      if (i == 1 && j == 1) a = copy;
      mesh.Triangle(a, b, c);
      if (i == 2 && j == 2) {
        mesh.Triangle(a, d, c);  // non-orientable: flipped against two neighbours
      } else {
        mesh.Triangle(a, c, d);
      }
    }
  }
  // Non-manifold edge: a fin standing on the interior edge from grid (2, 0) to (2, 1).
  const int finTop = mesh.Vertex(2, 0.5, 1);
  mesh.Triangle(grid(2, 0), grid(2, 1), finTop);
  // Zero-area triangle on the border edge from grid (0, 0) to (1, 0), through its midpoint.
  const int midpoint = mesh.Vertex(0.5, 0, 0);
  mesh.Triangle(grid(1, 0), grid(0, 0), midpoint);

  // Island: a 5 x 1 quad (long edges) with a duplicated triangle, stored reversed.
  const int p0 = mesh.Vertex(10, 0, 0);
  const int p1 = mesh.Vertex(15, 0, 0);
  const int p2 = mesh.Vertex(15, 1, 0);
  const int p3 = mesh.Vertex(10, 1, 0);
  mesh.Triangle(p0, p1, p2);
  mesh.Triangle(p0, p2, p3);
  mesh.Triangle(p2, p1, p0);

  // Bow tie: two triangles meeting at one vertex only (a non-manifold vertex); the right
  // wing is a sliver with a corner of about 0.57 degrees.
  const int tip = mesh.Vertex(20, 0, 0);
  const int left0 = mesh.Vertex(19, 1, 0);
  const int left1 = mesh.Vertex(19, -1, 0);
  const int right0 = mesh.Vertex(22, -0.01, 0);
  const int right1 = mesh.Vertex(22, 0.01, 0);
  mesh.Triangle(tip, left0, left1);
  mesh.Triangle(tip, right0, right1);

  // Corrupted triangle: names one vertex at two corners.
  const int q0 = mesh.Vertex(30, 0, 0);
  const int q1 = mesh.Vertex(31, 0, 0);
  mesh.Triangle(q0, q0, q1);

  // Non-referenced vertex.
  mesh.Vertex(40, 0, 0);
  return mesh;
}

SampleMesh Stacked() {
  SampleMesh mesh;
  mesh.Vertex(0, 0, 0);
  mesh.Vertex(1, 0, 0);
  mesh.Vertex(0, 1, 0);
  mesh.Vertex(0, 0, 1);
  for (int layer = 0; layer < 2; ++layer) {
    mesh.Triangle(0, 2, 1);
    mesh.Triangle(0, 1, 3);
    mesh.Triangle(0, 3, 2);
    mesh.Triangle(1, 2, 3);
  }
  return mesh;
}

// Shortest text that reads back as the same double.
std::string Text(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool WriteOff(const std::string& path, const SampleMesh& mesh) {
  std::string text = "OFF\n" + std::to_string(mesh.xyz.size() / 3) + " " +
                     std::to_string(mesh.corners.size() / 3) + " 0\n";
  for (std::size_t v = 0; v < mesh.xyz.size(); v += 3) {
    text += Text(mesh.xyz[v]) + " " + Text(mesh.xyz[v + 1]) + " " + Text(mesh.xyz[v + 2]) + "\n";
  }
  for (std::size_t t = 0; t < mesh.corners.size(); t += 3) {
    text += "3 " + std::to_string(mesh.corners[t]) + " " + std::to_string(mesh.corners[t + 1]) +
            " " + std::to_string(mesh.corners[t + 2]) + "\n";
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexcld_make_sample DIRECTORY\n");
    return 2;
  }
  const std::string directory = argv[1];
  for (const auto& [name, mesh] : {std::pair{"defects.off", Defects()},
                                   std::pair{"stacked.off", Stacked()}}) {
    const std::string path = directory + "/" + name;
    if (!WriteOff(path, mesh)) {
      std::fprintf(stderr, "vexcld_make_sample: cannot write %s\n", path.c_str());
      return 4;
    }
  }
  return 0;
}
