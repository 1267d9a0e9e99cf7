// vexcld-genmesh: writes a closed torus of a requested size with defects injected in known
// numbers, for the benchmarks and the side-by-side comparisons. Prints one JSON object with
// what it injected and the counts `vexcld check` finds in the file (for an STL: after the
// weld on load).
//
//   vexcld-genmesh --triangles N [--defects] [--dup N] [--repeated N] [--flipped N]
//                  [--confused N] [--needles N] [--caps N] [--nm-vertices N] [--islands N]
//                  [--holes N] [--shuffle-windings] [--layers L] [--soup] [--jitter F] [--seed S]
//                  [--attributes] -o FILE.{ply,stl,obj,off}
//
// --defects sets the standard densities per N base triangles: N/1000 duplicated triangles
// (every second one reversed), N/10000 triangles with a repeated vertex id, N/2000 flipped
// triangles, N/2000 confused points, N/5000 needles and caps, N/20000 small tetrahedra
// touching the surface at one vertex and N/20000 isolated tetrahedra.
// --holes N cuts N holes: around each of N seed vertices, the triangles of the seed and its
// neighbours go (a disk of 24 triangles on the torus, whose rim loop has 12 edges), and so do
// the vertices that no triangle uses any more; no two holes share a vertex.
// --shuffle-windings turns every base triangle but the first with probability 1/2, after the
// other defects; when it is the only one, the linked pairs it leaves inconsistent are expected.
// --soup gives every triangle three vertices of its own (as an STL file stores it).
// --jitter F moves every vertex on its own by up to F times the bounding-box diagonal (each
// coordinate by up to F diag / sqrt(3)), last; with --soup, the copies of a point no longer
// coincide, and a weld within any distance between 2 F diag and the shortest edge joins them
// back into the torus's vertices ("welded_vertices"). Only for a torus without defects, and
// not for an STL file (its floats would round the copies together again). F is at most 1e-3.
// --attributes gives every vertex a normal (float nx, ny, nz: the unit mean of the normals of its
// triangles, weighted by area) and a colour (uchar red, green, blue, from its place in the
// bounding box), last; they reach the file in the formats that hold vertex attributes (PLY).
// --help prints the usage and exits with 0; a bad argument exits with 2.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "VexCldMeshIO.h"
#include "generated_meshes.h"

namespace {

struct Options {
  int triangles = 100000;
  long dup = 0, repeated = 0, flipped = 0, confused = 0, needles = 0, caps = 0;
  long nmVertices = 0, islands = 0, holes = 0;
  double jitter = 0.0;
  int layers = 1;
  bool soup = false;
  bool shuffleWindings = false;
  bool attributes = false;
  unsigned seed = 1;
  std::string output;
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: vexcld-genmesh --triangles N [--defects] [--dup N] [--repeated N] [--flipped N]\n"
               "       [--confused N] [--needles N] [--caps N] [--nm-vertices N] [--islands N]\n"
               "       [--holes N] [--shuffle-windings] [--layers L] [--soup] [--jitter F] [--seed S]\n"
               "       [--attributes] -o FILE.{ply,stl,obj,off}\n");
}

[[noreturn]] void Usage(const char* message) {
  std::fprintf(stderr, "vexcld-genmesh: %s\n", message);
  PrintUsage(stderr);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  bool defects = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> long {
      if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 0) Usage(("bad value for " + a).c_str());
      return v;
    };
    if (a == "--help" || a == "-h") {
      PrintUsage(stdout);
      std::exit(0);
    }
    if (a == "--triangles") o.triangles = static_cast<int>(value());
    else if (a == "--defects") defects = true;
    else if (a == "--dup") o.dup = value();
    else if (a == "--repeated") o.repeated = value();
    else if (a == "--flipped") o.flipped = value();
    else if (a == "--confused") o.confused = value();
    else if (a == "--needles") o.needles = value();
    else if (a == "--caps") o.caps = value();
    else if (a == "--nm-vertices") o.nmVertices = value();
    else if (a == "--islands") o.islands = value();
    else if (a == "--holes") o.holes = value();
    else if (a == "--jitter") {
      if (i + 1 >= argc) Usage("missing value after --jitter");
      char* end = nullptr;
      o.jitter = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(o.jitter >= 0.0 && o.jitter <= 1e-3)) Usage("--jitter takes F within [0, 1e-3]");
    }
    else if (a == "--layers") o.layers = static_cast<int>(value());
    else if (a == "--seed") o.seed = static_cast<unsigned>(value());
    else if (a == "--soup") o.soup = true;
    else if (a == "--shuffle-windings") o.shuffleWindings = true;
    else if (a == "--attributes") o.attributes = true;
    else if (a == "-o") {
      if (i + 1 >= argc) Usage("missing file after -o");
      o.output = argv[++i];
    } else Usage(("unknown option " + a).c_str());
  }
  if (o.output.empty()) Usage("no output file (-o)");
  if (o.triangles < 1000 || o.layers < 1) Usage("--triangles must be at least 1000, --layers at least 1");
  if (defects) {
    const long n = o.triangles;
    o.dup = n / 1000, o.repeated = n / 10000, o.flipped = n / 2000, o.confused = n / 2000;
    o.needles = n / 5000, o.caps = n / 5000, o.nmVertices = n / 20000, o.islands = n / 20000;
  }
  if (o.jitter > 0.0) {
    if (o.dup + o.repeated + o.flipped + o.confused + o.needles + o.caps + o.nmVertices + o.islands + o.holes > 0 ||
        o.shuffleWindings || o.layers > 1) {
      Usage("--jitter is for a torus without defects or layers");
    }
    if (vexcld::io::FormatFromPath(o.output) == vexcld::io::Format::Stl) Usage("--jitter needs a PLY, OBJ or OFF file");
  }
  if (o.holes > static_cast<long>(o.triangles) / 100) Usage("--holes: at most one per 100 triangles");
  return o;
}

// The base torus with its vertex-to-triangle lists, and the vertices already used by a
// defect: defects never share a vertex, so their counts add up exactly.
class Injector {
 public:
  Injector(vexcld::testing::GeneratedMesh& mesh, unsigned seed)
      : _m(mesh), _random(seed), _claimed(static_cast<size_t>(mesh.VertexCount()), 0) {
    _base = _m.TriangleCount();
    _fanStart.assign(static_cast<size_t>(_m.VertexCount()) + 1, 0);
    for (int c : _m.corners) ++_fanStart[static_cast<size_t>(c) + 1];
    for (size_t v = 1; v < _fanStart.size(); ++v) _fanStart[v] += _fanStart[v - 1];
    _fan.resize(_m.corners.size());
    std::vector<int> fill(_fanStart.begin(), _fanStart.end() - 1);
    for (size_t c = 0; c < _m.corners.size(); ++c) {
      _fan[static_cast<size_t>(fill[static_cast<size_t>(_m.corners[c])]++)] = static_cast<int>(c / 3);
    }
  }

  // A copy of a triangle of the base mesh; every second copy runs the other way.
  void Duplicates(long n) {
    for (long i = 0; i < n; ++i) {
      const int t = PickFreeTriangle();
      const auto v = Corners(t);
      if (i % 2 == 0) Add(v[0], v[1], v[2]);
      else Add(v[2], v[1], v[0]);
    }
  }

  // (a, a, b) on an edge of the base mesh.
  void Repeated(long n) {
    for (long i = 0; i < n; ++i) {
      const auto v = Corners(PickFreeTriangle());
      Add(v[0], v[0], v[1]);
    }
  }

  void Flipped(long n) {
    for (long i = 0; i < n; ++i) {
      const int t = PickFreeTriangle();
      std::swap(_m.corners[static_cast<size_t>(t) * 3 + 1], _m.corners[static_cast<size_t>(t) * 3 + 2]);
    }
  }

  // Turns each base triangle but the first with probability 1/2; returns the number turned and
  // the base edges whose two triangles are now turned differently (valid while the base
  // triangles are as generated: every edge has exactly two).
  std::array<long, 2> ShuffleWindings() {
    std::vector<char> turned(static_cast<size_t>(_base), 0);
    std::bernoulli_distribution coin(0.5);
    long count = 0;
    for (int t = 1; t < _base; ++t) {
      if (!coin(_random)) continue;
      turned[static_cast<size_t>(t)] = 1;
      ++count;
      std::swap(_m.corners[static_cast<size_t>(t) * 3 + 1], _m.corners[static_cast<size_t>(t) * 3 + 2]);
    }
    long pairs = 0;
    for (int t = 0; t < _base; ++t) {
      const auto v = Corners(t);
      for (size_t k = 0; k < 3; ++k) {
        const int a = v[k], b = v[(k + 1) % 3];
        for (int i = _fanStart[static_cast<size_t>(a)]; i < _fanStart[static_cast<size_t>(a) + 1]; ++i) {
          const int u = _fan[static_cast<size_t>(i)];
          if (u > t && Holds(u, b) && turned[static_cast<size_t>(u)] != turned[static_cast<size_t>(t)]) ++pairs;
        }
      }
    }
    return {count, pairs};
  }

  // A second vertex at the point of v takes over half of v's fan: the surface is cut
  // along two edges, leaving four free edges.
  void Confused(long n) {
    for (long i = 0; i < n; ++i) {
      const auto v = Corners(PickFreeTriangle());
      const int a = v[0];
      const int copy = AddVertex(Point(a));
      const int begin = _fanStart[static_cast<size_t>(a)], end = _fanStart[static_cast<size_t>(a) + 1];
      // Walk the fan from one triangle across shared edges and move its first half.
      std::vector<int> order = FanOrder(a, begin, end);
      for (size_t k = 0; k < order.size() / 2; ++k) {
        for (int c = 0; c < 3; ++c) {
          int& corner = _m.corners[static_cast<size_t>(order[k]) * 3 + static_cast<size_t>(c)];
          if (corner == a) corner = copy;
        }
      }
    }
  }

  // Splits an edge (a, b) of triangle (a, b, c) and its neighbour (b, a, d) at a point very
  // near a: the two triangles at a become needles.
  void Needles(long n) {
    for (long i = 0; i < n; i += 2) {
      int t = 0, u = 0, k = 0;
      PickEdge(t, u, k);
      const auto tv = Corners(t);
      const int a = tv[static_cast<size_t>(k)], b = tv[static_cast<size_t>((k + 1) % 3)],
                c = tv[static_cast<size_t>((k + 2) % 3)];
      const int d = Opposite(u, a, b);
      const auto pa = Point(a), pb = Point(b);
      const int p = AddVertex({pa[0] + 0.01 * (pb[0] - pa[0]), pa[1] + 0.01 * (pb[1] - pa[1]),
                               pa[2] + 0.01 * (pb[2] - pa[2])});
      Set(t, a, p, c);  // needle
      Add(p, b, c);
      Set(u, b, p, d);
      Add(p, a, d);  // needle
    }
  }

  // A point just inside triangle (a, b, c), over the middle of edge (a, b): the triangle
  // (a, b, p) is a cap with an angle near 180 degrees at p.
  void Caps(long n) {
    for (long i = 0; i < n; ++i) {
      const int t = PickFreeTriangle();
      const auto v = Corners(t);
      const auto pa = Point(v[0]), pb = Point(v[1]), pc = Point(v[2]);
      std::array<double, 3> p{};
      for (int x = 0; x < 3; ++x) {
        const double mid = 0.5 * (pa[static_cast<size_t>(x)] + pb[static_cast<size_t>(x)]);
        p[static_cast<size_t>(x)] = mid + 0.01 * (pc[static_cast<size_t>(x)] - mid);
      }
      const int q = AddVertex(p);
      Set(t, v[0], v[1], q);
      Add(v[1], v[2], q);
      Add(v[2], v[0], q);
    }
  }

  // A small tetrahedron sharing one vertex of the surface: that vertex becomes non-manifold.
  void NonManifoldVertices(long n) {
    for (long i = 0; i < n; ++i) {
      const int a = Corners(PickFreeTriangle())[0];
      Tetrahedron(a, Point(a), 0.05);
    }
  }

  // Marks the disk of a free seed vertex and its neighbours for removal (RemoveHoles drops it);
  // returns the free edges the holes leave: the edges of one marked triangle only.
  long Holes(long n) {
    _removed.assign(_m.corners.size() / 3, 0);
    std::uniform_int_distribution<int> pick(0, _base - 1);
    long freeEdges = 0;
    for (long i = 0; i < n; ++i) {
      std::vector<int> disk;
      for (;;) {
        const int seed = Corners(pick(_random))[0];
        disk = {seed};
        for (int f = _fanStart[static_cast<size_t>(seed)]; f < _fanStart[static_cast<size_t>(seed) + 1]; ++f) {
          for (int w : Corners(_fan[static_cast<size_t>(f)])) {
            if (std::find(disk.begin(), disk.end(), w) == disk.end()) disk.push_back(w);
          }
        }
        if (Claim(disk)) break;
      }
      std::vector<int> cut;
      for (int v : disk) {
        for (int f = _fanStart[static_cast<size_t>(v)]; f < _fanStart[static_cast<size_t>(v) + 1]; ++f) {
          const int t = _fan[static_cast<size_t>(f)];
          if (_removed[static_cast<size_t>(t)] == 0) cut.push_back(t);
          _removed[static_cast<size_t>(t)] = 1;
        }
      }
      // An edge of the disk is free when no other cut triangle runs it.
      for (int t : cut) {
        const auto v = Corners(t);
        for (size_t k = 0; k < 3; ++k) {
          int uses = 0;
          for (int u : cut) uses += Holds(u, v[k]) && Holds(u, v[(k + 1) % 3]) ? 1 : 0;
          freeEdges += uses == 1 ? 1 : 0;
        }
      }
    }
    return freeEdges;
  }

  // Drops the triangles Holes marked, then the vertices no triangle uses any more.
  void RemoveHoles() {
    if (_removed.empty()) return;
    std::vector<int> kept;
    kept.reserve(_m.corners.size());
    for (size_t t = 0; t < _m.corners.size() / 3; ++t) {
      if (t < _removed.size() && _removed[t] != 0) continue;
      kept.insert(kept.end(), _m.corners.begin() + static_cast<long>(3 * t),
                  _m.corners.begin() + static_cast<long>(3 * t + 3));
    }
    std::vector<int> remap(static_cast<size_t>(_m.VertexCount()), -1);
    for (int c : kept) remap[static_cast<size_t>(c)] = 0;
    std::vector<double> points;
    points.reserve(_m.coordinates.size());
    for (size_t v = 0; v < remap.size(); ++v) {
      if (remap[v] < 0) continue;
      remap[v] = static_cast<int>(points.size() / 3);
      points.insert(points.end(), _m.coordinates.begin() + static_cast<long>(3 * v),
                    _m.coordinates.begin() + static_cast<long>(3 * v + 3));
    }
    for (int& c : kept) c = remap[static_cast<size_t>(c)];
    _m.corners = std::move(kept);
    _m.coordinates = std::move(points);
  }

  // Tiny closed tetrahedra apart from everything: extra connected zones.
  void Islands(long n) {
    for (long i = 0; i < n; ++i) {
      const auto base = Point(Corners(PickFreeTriangle())[0]);
      const int a = AddVertex({base[0] * 1.5, base[1] * 1.5, base[2] + 2.0});
      Tetrahedron(a, Point(a), 0.05);
    }
  }

 private:
  std::array<int, 3> Corners(int t) const {
    const size_t o = static_cast<size_t>(t) * 3;
    return {_m.corners[o], _m.corners[o + 1], _m.corners[o + 2]};
  }
  std::array<double, 3> Point(int v) const {
    const size_t o = static_cast<size_t>(v) * 3;
    return {_m.coordinates[o], _m.coordinates[o + 1], _m.coordinates[o + 2]};
  }
  int AddVertex(const std::array<double, 3>& p) {
    _m.coordinates.insert(_m.coordinates.end(), p.begin(), p.end());
    _claimed.push_back(1);
    return _m.VertexCount() - 1;
  }
  void Add(int a, int b, int c) { _m.corners.insert(_m.corners.end(), {a, b, c}); }
  void Set(int t, int a, int b, int c) {
    const size_t o = static_cast<size_t>(t) * 3;
    _m.corners[o] = a, _m.corners[o + 1] = b, _m.corners[o + 2] = c;
  }
  void Tetrahedron(int apex, const std::array<double, 3>& p, double size) {
    const int b = AddVertex({p[0] + size, p[1], p[2] + size});
    const int c = AddVertex({p[0], p[1] + size, p[2] + size});
    const int d = AddVertex({p[0] + size, p[1] + size, p[2] + 2 * size});
    Add(apex, c, b), Add(apex, b, d), Add(apex, d, c), Add(b, c, d);
  }

  // A base triangle none of whose vertices, nor their neighbours, serve another defect.
  int PickFreeTriangle() {
    std::uniform_int_distribution<int> pick(0, _base - 1);
    for (;;) {
      const int t = pick(_random);
      if (Claim(Corners(t))) return t;
    }
  }
  // A base edge (corner k of t) with its neighbour u, all four vertices and rings free.
  void PickEdge(int& t, int& u, int& k) {
    std::uniform_int_distribution<int> pick(0, _base - 1);
    for (;;) {
      t = pick(_random);
      k = pick(_random) % 3;
      const auto v = Corners(t);
      const int a = v[static_cast<size_t>(k)], b = v[static_cast<size_t>((k + 1) % 3)];
      u = -1;
      for (int i = _fanStart[static_cast<size_t>(a)]; i < _fanStart[static_cast<size_t>(a) + 1]; ++i) {
        const int w = _fan[static_cast<size_t>(i)];
        if (w != t && Holds(w, b)) u = w;
      }
      if (u < 0) continue;
      const int d = Opposite(u, a, b);
      if (Claim(std::array<int, 4>{a, b, v[static_cast<size_t>((k + 2) % 3)], d})) return;
    }
  }
  bool Holds(int t, int v) const {
    const auto c = Corners(t);
    return c[0] == v || c[1] == v || c[2] == v;
  }
  int Opposite(int t, int a, int b) const {
    for (int v : Corners(t)) {
      if (v != a && v != b) return v;
    }
    return a;
  }
  // Claims the vertices and their one-rings when none of them is claimed yet.
  template <typename Vertices>
  bool Claim(const Vertices& vertices) {
    // A vertex added by an earlier defect is claimed and has no fan list of its own.
    for (int v : vertices) {
      if (_claimed[static_cast<size_t>(v)] != 0) return false;
    }
    std::vector<int> ring;
    for (int v : vertices) {
      for (int i = _fanStart[static_cast<size_t>(v)]; i < _fanStart[static_cast<size_t>(v) + 1]; ++i) {
        for (int w : Corners(_fan[static_cast<size_t>(i)])) ring.push_back(w);
      }
    }
    for (int w : ring) {
      if (_claimed[static_cast<size_t>(w)] != 0) return false;
    }
    for (int w : ring) _claimed[static_cast<size_t>(w)] = 1;
    return true;
  }
  // The triangles of v's fan in walking order, starting anywhere.
  std::vector<int> FanOrder(int v, int begin, int end) const {
    std::vector<int> left(_fan.begin() + begin, _fan.begin() + end);
    std::vector<int> order{left.front()};
    left.erase(left.begin());
    while (!left.empty()) {
      const auto c = Corners(order.back());
      int next = -1;
      for (size_t i = 0; i < left.size() && next < 0; ++i) {
        int shared = 0;
        for (int w : c) shared += (w != v && Holds(left[i], w)) ? 1 : 0;
        if (shared > 0) next = static_cast<int>(i);
      }
      if (next < 0) break;
      order.push_back(left[static_cast<size_t>(next)]);
      left.erase(left.begin() + next);
    }
    return order;
  }

  vexcld::testing::GeneratedMesh& _m;
  std::mt19937 _random;
  std::vector<char> _claimed;
  std::vector<int> _fanStart;
  std::vector<int> _fan;
  std::vector<char> _removed;  // per triangle, marked by Holes
  int _base = 0;
};

// Moves every vertex on its own by up to `fraction` of the bounding-box diagonal.
void Jitter(vexcld::testing::GeneratedMesh& mesh, double fraction, unsigned seed) {
  std::array<double, 3> low{}, high{};
  for (size_t x = 0; x < 3; ++x) low[x] = high[x] = mesh.coordinates[x];
  for (size_t c = 0; c < mesh.coordinates.size(); ++c) {
    low[c % 3] = std::min(low[c % 3], mesh.coordinates[c]);
    high[c % 3] = std::max(high[c % 3], mesh.coordinates[c]);
  }
  const double diagonal = std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                                    (high[2] - low[2]) * (high[2] - low[2]));
  const double reach = fraction * diagonal / std::sqrt(3.0);
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> move(-reach, reach);
  for (double& c : mesh.coordinates) c += move(random);
}

// The vertex columns --attributes writes: area-weighted unit normals (float; a vertex no
// triangle uses, or whose triangles cancel out, gets (0, 0, 1)) and colours that run over the
// bounding box (red along x, green along y, blue along z).
std::vector<VexCldMeshAttribute> VertexAttributes(const vexcld::testing::GeneratedMesh& mesh) {
  const size_t vertices = mesh.coordinates.size() / 3;
  std::vector<double> sum(mesh.coordinates.size(), 0.0);
  const auto& p = mesh.coordinates;
  for (size_t c = 0; c + 2 < mesh.corners.size(); c += 3) {
    const size_t a = 3 * static_cast<size_t>(mesh.corners[c]), b = 3 * static_cast<size_t>(mesh.corners[c + 1]),
                 d = 3 * static_cast<size_t>(mesh.corners[c + 2]);
    const double u[3] = {p[b] - p[a], p[b + 1] - p[a + 1], p[b + 2] - p[a + 2]};
    const double v[3] = {p[d] - p[a], p[d + 1] - p[a + 1], p[d + 2] - p[a + 2]};
    // The cross product is twice the area along the normal: the weight comes with it.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (const size_t corner : {a, b, d}) {
      for (size_t x = 0; x < 3; ++x) sum[corner + x] += n[x];
    }
  }
  std::array<double, 3> low{}, high{};
  for (size_t x = 0; x < 3 && !p.empty(); ++x) low[x] = high[x] = p[x];
  for (size_t c = 0; c < p.size(); ++c) {
    low[c % 3] = std::min(low[c % 3], p[c]);
    high[c % 3] = std::max(high[c % 3], p[c]);
  }
  VexCldMeshAttribute normal{"normal", VexCldValueType::kFloat32, 3, {"nx", "ny", "nz"}, {}, {}};
  VexCldMeshAttribute colour{"colour", VexCldValueType::kUInt8, 3, {"red", "green", "blue"}, {}, {}};
  normal.Resize(vertices);
  colour.Resize(vertices);
  for (size_t v = 0; v < vertices; ++v) {
    const double* n = &sum[3 * v];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int x = 0; x < 3; ++x) {
      const size_t k = static_cast<size_t>(x);
      normal.Set(v, x, length > 0.0 ? n[k] / length : (x == 2 ? 1.0 : 0.0));
      const double span = high[k] - low[k];
      colour.Set(v, x, span > 0.0 ? 255.0 * (p[3 * v + k] - low[k]) / span : 0.0);
    }
  }
  return {std::move(normal), std::move(colour)};
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  vexcld::testing::GeneratedMesh mesh = vexcld::testing::MakeTorus(o.triangles);
  const int baseTriangles = mesh.TriangleCount();
  const int baseVertices = mesh.VertexCount();
  std::array<long, 2> shuffled{0, 0};  // triangles turned, pairs left inconsistent
  long holeFreeEdges = 0;
  {
    Injector injector(mesh, o.seed);
    // Shape defects first, while the base triangles are still as generated.
    injector.Needles(o.needles);
    injector.Caps(o.caps);
    injector.Confused(o.confused);
    injector.Flipped(o.flipped);
    injector.NonManifoldVertices(o.nmVertices);
    injector.Islands(o.islands);
    injector.Duplicates(o.dup);
    injector.Repeated(o.repeated);
    holeFreeEdges = injector.Holes(o.holes);
    if (o.shuffleWindings) shuffled = injector.ShuffleWindings();
    injector.RemoveHoles();
  }
  const long pointCount = mesh.VertexCount();
  const long layerTriangles = mesh.TriangleCount();
  if (o.layers > 1) mesh = vexcld::testing::MakeLayers(mesh, o.layers);
  if (o.soup) mesh = vexcld::testing::MakeSoup(mesh);
  if (o.jitter > 0.0) Jitter(mesh, o.jitter, o.seed);

  vexcld::io::MeshData data;
  if (o.attributes) data.vertexAttributes = VertexAttributes(mesh);
  data.coordinates = std::move(mesh.coordinates);
  data.corners = std::move(mesh.corners);
  try {
    vexcld::io::WriteMesh(o.output, data);
  } catch (const vexcld::io::Error& error) {
    std::fprintf(stderr, "vexcld-genmesh: %s\n", error.what());
    return 4;
  }
  const long needles = (o.needles + 1) / 2 * 2;
  const long triangles = static_cast<long>(data.corners.size() / 3);
  std::printf(
      "{\"file\": \"%s\", \"base_triangles\": %d, \"base_vertices\": %d, \"vertices\": %zu, "
      "\"triangles\": %ld, \"layers\": %d, \"soup\": %s, \"injected\": {\"dup\": %ld, \"repeated\": %ld, "
      "\"flipped\": %ld, \"confused\": %ld, \"needles\": %ld, \"caps\": %ld, \"nm_vertices\": %ld, "
      "\"islands\": %ld, \"turned_windings\": %ld, \"holes\": %ld, \"hole_free_edges\": %ld}, ",
      o.output.c_str(), baseTriangles, baseVertices, data.coordinates.size() / 3, triangles, o.layers,
      o.soup ? "true" : "false", o.dup, o.repeated, o.flipped, o.confused, needles, o.caps, o.nmVertices,
      o.islands, shuffled[0], o.holes, holeFreeEdges);
  if (o.jitter > 0.0) std::printf("\"jitter\": %g, \"welded_vertices\": %ld, ", o.jitter, pointCount);
  std::printf("\"expected\": {");
  // What `vexcld check` finds in the file. An STL stores three vertices per triangle, and
  // the command merges the points at equal coordinates on load (the STL writer's rounding
  // to float joins no distinct points of the torus): the file reads as the indexed mesh
  // with each confused point merged back into the point it copies, soup or not. Each
  // duplicate cuts its original and itself off along three non-manifold edges (two zones,
  // three vertices); a repeated-id triangle makes one such edge; each confused point opens
  // four free edges.
  const bool welded = vexcld::io::FormatFromPath(o.output) == vexcld::io::Format::Stl;
  const long confused = welded ? 0 : o.confused;
  const long vertices = welded ? pointCount - o.confused : static_cast<long>(data.coordinates.size() / 3);
  std::printf("\"vertices\": %ld, \"triangles\": %ld", vertices, triangles);
  const bool defects = o.dup + o.repeated + o.flipped + o.confused + o.needles + o.caps +
                           o.nmVertices + o.islands + o.holes > 0;
  if (o.jitter > 0.0) {
    // No two points coincide any more: nothing to merge, and a soup is all free edges.
    std::printf(", \"confused_points\": 0, \"free_edges\": %ld, \"connected_zones\": %ld",
                o.soup ? 3 * triangles : 0, o.soup ? triangles : 1);
  } else if (o.soup && !welded) {
    // Only coincident corners remain: all but one at each distinct point.
    std::printf(", \"confused_points\": %ld", 3 * triangles - (pointCount - o.confused));
  } else if (o.layers == 1) {
    std::printf(
        ", \"duplicated_triangles\": %ld, \"corrupted_triangles\": %ld, \"confused_points\": %ld, "
        "\"free_edges\": %ld, \"non_manifold_edges\": %ld, \"non_manifold_vertices\": %ld, "
        "\"connected_zones\": %ld",
        o.dup + o.repeated, o.repeated, confused, 4 * confused + holeFreeEdges, 3 * o.dup + o.repeated,
        o.nmVertices + 3 * o.dup + 2 * o.repeated, 1 + o.islands + o.nmVertices + 2 * o.dup + o.repeated);
    if (o.shuffleWindings && !defects) std::printf(", \"non_orientable_pairs\": %ld", shuffled[1]);
    // Each hole is one rim loop; other defects' free edges would add loops of their own.
    const long others = o.dup + o.repeated + o.flipped + o.confused + o.needles + o.caps + o.nmVertices + o.islands;
    if (o.holes > 0 && others == 0) {
      std::printf(", \"boundary_loops\": %ld", o.holes);
    }
  } else if (!defects) {
    std::printf(", \"duplicated_triangles\": %ld, \"multi_layer_layers\": %d, \"multi_layer_triangles\": %ld",
                (o.layers - 1) * layerTriangles, o.layers, layerTriangles);
  }
  std::printf("}}\n");
  return 0;
}
