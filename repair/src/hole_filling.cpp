// Hole filling: each boundary loop taken against the rim, cut into pieces of at most
// kHoleSplitEdges edges, each piece triangulated, and the whole patch added only when every
// piece could be.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "VexCldRepair/hole_filling.h"
#include "hole_triangulation.h"
#include "mesh_reads.h"

namespace vexcld::repair {

namespace {

using detail::Point3;
using Triangle = std::array<int, 3>;

double Distance(const Point3& a, const Point3& b) {
  const double x = a[0] - b[0];
  const double y = a[1] - b[1];
  const double z = a[2] - b[2];
  return std::sqrt(x * x + y * y + z * z);
}

// A polygon of vertex ids in patch order; rims[e] is the normal across edge e (ids[e] to the
// next id), zero when none.
struct Piece {
  std::vector<int> ids;
  std::vector<Point3> rims;
};

class HoleFiller {
 public:
  HoleFiller(VexCldIndexedMesh& mesh, int splitEdges)
      : _mesh(mesh), _splitEdges(static_cast<std::size_t>(splitEdges)),
        _positionOf(static_cast<std::size_t>(mesh.GetVertexCount()), -1) {}

  // The patch of a loop as vertex-id triples, empty when it cannot be filled.
  std::vector<Triangle> Fill(const VexCldBoundaryLoop& loop) {
    const std::size_t n = loop.vertices.size();
    // Patch order is the loop reversed: patch edge m runs loop edge n - 2 - m backwards.
    Piece piece;
    piece.ids.resize(n);
    piece.rims.resize(n);
    for (std::size_t m = 0; m < n; ++m) {
      piece.ids[m] = loop.vertices[n - 1 - m];
      piece.rims[m] = RimNormal(loop.rimTriangles[(2 * n - 2 - m) % n]);
    }
    if (n == 3 && HasTriangle(piece.ids)) return {};
    std::vector<Triangle> out;
    if (!FillPiece(piece, out)) return {};
    return out;
  }

 private:
  Point3 PointOf(int v) { return detail::GetPoint(_mesh, v); }

  // The triangle's normal as it winds (orientation byte included).
  Point3 RimNormal(int t) {
    int v[3];
    int nb[3];
    unsigned char orientation = 0;
    _mesh.GetTriangle(t, v, nb, orientation);
    if (orientation != 0) std::swap(v[1], v[2]);
    return detail::UnitNormal(PointOf(v[0]), PointOf(v[1]), PointOf(v[2]));
  }

  bool HasTriangle(const std::vector<int>& ids) {
    std::array<int, 3> wanted = {ids[0], ids[1], ids[2]};
    std::sort(wanted.begin(), wanted.end());
    for (const int t : detail::GetVertexStar(_mesh, ids[0])) {
      std::array<int, 3> corners = detail::GetCorners(_mesh, t);
      std::sort(corners.begin(), corners.end());
      if (corners == wanted) return true;
    }
    return false;
  }

  bool FillPiece(const Piece& piece, std::vector<Triangle>& out) {
    const std::size_t n = piece.ids.size();
    if (n <= _splitEdges) return Triangulate(piece, out);
    std::size_t i = 0;
    std::size_t j = 0;
    if (!ChooseChord(piece, i, j)) return false;
    Piece first;
    first.ids.assign(piece.ids.begin() + static_cast<std::ptrdiff_t>(i),
                     piece.ids.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    first.rims.assign(piece.rims.begin() + static_cast<std::ptrdiff_t>(i),
                      piece.rims.begin() + static_cast<std::ptrdiff_t>(j));
    first.rims.push_back({0.0, 0.0, 0.0});  // the chord: nothing across it yet
    const std::size_t before = out.size();
    if (!FillPiece(first, out)) return false;
    // The second piece sees the first piece's triangle on the chord across its closing edge.
    const int a = piece.ids[i];
    const int b = piece.ids[j];
    Point3 across = {0.0, 0.0, 0.0};
    for (std::size_t t = before; t < out.size(); ++t) {
      const Triangle& c = out[t];
      const auto has = [&c](int v) { return c[0] == v || c[1] == v || c[2] == v; };
      if (has(a) && has(b)) across = detail::UnitNormal(PointOf(c[0]), PointOf(c[1]), PointOf(c[2]));
    }
    Piece second;
    for (std::size_t m = j; m != i; m = (m + 1) % n) {
      second.ids.push_back(piece.ids[m]);
      second.rims.push_back(piece.rims[m]);
    }
    second.ids.push_back(a);
    second.rims.push_back(across);
    return FillPiece(second, out);
  }

  // A chord i < j between points about half the piece apart (j - i in [n/3, 2n/3], and both
  // pieces of at least three points), shortest
  // against the rim between them, that is no edge of the mesh yet. Sampled on a grid of at
  // most about 256 starts and 86 ends, so large pieces cost no more than small ones.
  bool ChooseChord(const Piece& piece, std::size_t& bestI, std::size_t& bestJ) {
    const std::size_t n = piece.ids.size();
    std::vector<Point3> points(n);
    std::vector<double> along(n + 1, 0.0);  // rim length from point 0
    for (std::size_t m = 0; m < n; ++m) points[m] = PointOf(piece.ids[m]);
    for (std::size_t m = 0; m < n; ++m) along[m + 1] = along[m] + Distance(points[m], points[(m + 1) % n]);
    const std::size_t step = std::max<std::size_t>(1, n / 256);
    struct Candidate {
      double score;
      std::size_t i;
      std::size_t j;
    };
    std::vector<Candidate> candidates;
    const std::size_t nearest = std::max<std::size_t>(2, n / 3);
    const std::size_t farthest = std::min<std::size_t>(n - 2, 2 * n / 3);
    for (std::size_t i = 0; i < n; i += step) {
      for (std::size_t j = i + nearest; j <= i + farthest && j < n; j += step) {
        const double arc = std::min(along[j] - along[i], along[n] - (along[j] - along[i]));
        const double chord = Distance(points[i], points[j]);
        double score = arc > 0.0 ? chord / arc : chord;
        if (!std::isfinite(score)) score = std::numeric_limits<double>::max();
        candidates.push_back({score, i, j});
      }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
      return x.score < y.score || (x.score == y.score && (x.i < y.i || (x.i == y.i && x.j < y.j)));
    });
    for (const Candidate& c : candidates) {
      if (!detail::IsJoined(_mesh, piece.ids[c.i], piece.ids[c.j])) {
        bestI = c.i;
        bestJ = c.j;
        return true;
      }
    }
    return false;
  }

  bool Triangulate(const Piece& piece, std::vector<Triangle>& out) {
    const std::size_t n = piece.ids.size();
    detail::HolePolygon polygon;
    polygon.points.resize(n);
    for (std::size_t m = 0; m < n; ++m) polygon.points[m] = PointOf(piece.ids[m]);
    polygon.rimNormals = piece.rims;
    polygon.chordTaken.assign(n * n, 0);
    for (std::size_t m = 0; m < n; ++m) _positionOf[static_cast<std::size_t>(piece.ids[m] - 1)] = static_cast<int>(m);
    for (std::size_t m = 0; m < n; ++m) {
      for (const int t : detail::GetVertexStar(_mesh, piece.ids[m])) {
        for (const int v : detail::GetCorners(_mesh, t)) {
          const int q = _positionOf[static_cast<std::size_t>(v - 1)];
          if (q < 0 || static_cast<std::size_t>(q) == m) continue;
          const auto lo = std::min<std::size_t>(m, static_cast<std::size_t>(q));
          const auto hi = std::max<std::size_t>(m, static_cast<std::size_t>(q));
          polygon.chordTaken[lo * n + hi] = 1;
        }
      }
    }
    for (const int id : piece.ids) _positionOf[static_cast<std::size_t>(id - 1)] = -1;
    const std::vector<Triangle> local = detail::TriangulateHole(polygon);
    if (local.empty()) return false;
    for (const Triangle& t : local) {
      out.push_back({piece.ids[static_cast<std::size_t>(t[0])], piece.ids[static_cast<std::size_t>(t[1])],
                     piece.ids[static_cast<std::size_t>(t[2])]});
    }
    return true;
  }

  VexCldIndexedMesh& _mesh;
  std::size_t _splitEdges;
  std::vector<int> _positionOf;  // per vertex: its position in the piece being triangulated, -1
};

}  // namespace

VexCldHoleFillingReport FixHoles(VexCldIndexedMesh& mesh, int maxEdges, int splitEdges) {
  if (maxEdges < 0) throw std::invalid_argument("FixHoles: maxEdges " + std::to_string(maxEdges) + " is negative");
  if (splitEdges < 3) {
    throw std::invalid_argument("FixHoles: splitEdges " + std::to_string(splitEdges) + " is below 3");
  }
  const VexCldBoundaryLoops found = GetBoundaryLoops(mesh);
  VexCldHoleFillingReport report;
  report.loopsFound = static_cast<int>(found.loops.size());
  HoleFiller filler(mesh, splitEdges);
  for (const VexCldBoundaryLoop& loop : found.loops) {
    const std::size_t n = loop.vertices.size();
    VexCldHoleLeftReason reason = VexCldHoleLeftReason::kNoTriangulation;
    std::vector<Triangle> patch;
    if (n < 3) {
      reason = VexCldHoleLeftReason::kTooFewEdges;
    } else if (n > static_cast<std::size_t>(maxEdges)) {
      reason = VexCldHoleLeftReason::kTooManyEdges;
    } else {
      patch = filler.Fill(loop);
    }
    if (patch.empty()) {
      report.leftOpen.push_back({loop.vertices, reason});
      continue;
    }
    VexCldFilledHole filled;
    filled.vertices = loop.vertices;
    for (const Triangle& t : patch) {
      int id = 0;
      mesh.AddTriangle(t.data(), id);
      filled.triangles.push_back(id);
      report.addedTriangles.push_back(id);
    }
    report.filled.push_back(std::move(filled));
    ++report.loopsFilled;
  }
  for (const VexCldBoundaryLoop& chain : found.openChains) {
    report.leftOpen.push_back({chain.vertices, VexCldHoleLeftReason::kOpenChain});
  }
  return report;
}

}  // namespace vexcld::repair
