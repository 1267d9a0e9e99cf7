// cgal_repairs: the CGAL repairs that the repair library's rows of the side-by-side table
// set against ours, on one mesh file, with one JSON object on stdout (the peer drivers' format:
// per operation its time in ms and what it changed).
//
//   cgal_repairs FILE --op orient|split|degenerate|holes [--repeat N] [--angle DEG]
//
// orient      PMP::orient_polygon_soup on the soup as read: polygons reversed (its visitor).
// split       PMP::duplicate_non_manifold_vertices on a Surface_mesh built from the soup
//             halfedge by halfedge, so that a vertex of two fans keeps both (the soup-to-mesh
//             conversion refuses such a soup): vertices added. The soup must have every edge
//             in exactly two triangles that run it in opposite directions.
// degenerate  PMP::experimental::remove_almost_degenerate_faces on the Surface_mesh of the
//             soup, at the thresholds that match a smallest-angle limit of DEG degrees
//             (default 5): a needle when longest / shortest edge > 1 / sin(DEG), a cap when
//             an angle is above 180 - 2 DEG; no limit on the length of a collapsed edge.
//             Faces removed.
// holes       PMP::triangulate_hole (its defaults) on every border cycle of the Surface_mesh of
//             the soup, the cycles found by PMP::extract_boundary_cycles inside the clock: holes
//             filled (cycles whose patch added faces), faces added, and whether the mesh is
//             closed afterwards (CGAL::is_closed, outside the clock). The build of the
//             Surface_mesh from the soup is timed on its own (polygon_soup_to_polygon_mesh).
//
// The file is read once (load_ms); each run works on a fresh copy made before the clock
// starts, and only the library call sits between the two clock readings. Built by
// bench/compare_peers.py with the flags of the peer drivers, against their common.hpp.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/border.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/version.h>

#include <cmath>
#include <unordered_map>

#include "common.hpp"

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef K::Point_3 Point;
typedef std::vector<std::size_t> Polygon;
typedef std::vector<Point> Points;
typedef std::vector<Polygon> Polygons;
typedef CGAL::Surface_mesh<Point> Mesh;
namespace PMP = CGAL::Polygon_mesh_processing;
using namespace peers;

namespace {

[[noreturn]] void die(const std::string& m) {
  std::fprintf(stderr, "cgal_repairs: %s\n", m.c_str());
  std::exit(2);
}

struct ReversedCount : public PMP::Default_orientation_visitor {
  std::size_t* reversed = nullptr;
  ReversedCount() = default;
  explicit ReversedCount(std::size_t* r) : reversed(r) {}
  void polygon_orientation_reversed(std::size_t) {
    if (reversed) ++*reversed;
  }
};

// The Surface_mesh of a closed, edge-manifold, consistently wound triangle soup, built from its
// halfedges directly: each undirected edge becomes one halfedge pair, and a vertex keeps one
// incoming halfedge whatever number of fans it has.
Mesh BuildHalfedgeByHalfedge(const Points& points, const Polygons& polygons) {
  Mesh m;
  m.reserve(Mesh::size_type(points.size()), Mesh::size_type(polygons.size() * 3 / 2),
            Mesh::size_type(polygons.size()));
  for (const Point& p : points) m.add_vertex(p);
  std::unordered_map<std::uint64_t, Mesh::Halfedge_index> open;  // directed a->b, waiting for b->a
  open.reserve(polygons.size() * 2);
  auto key = [](std::size_t a, std::size_t b) { return (std::uint64_t(a) << 32) | std::uint64_t(b); };
  for (const Polygon& f : polygons) {
    if (f.size() != 3) die("split: only triangles");
    const Mesh::Face_index face = m.add_face();
    Mesh::Halfedge_index h[3];
    for (int k = 0; k < 3; ++k) {
      const std::size_t a = f[k], b = f[(k + 1) % 3];
      if (a == b) die("split: a triangle names a vertex twice");
      auto back = open.find(key(b, a));
      if (back != open.end()) {
        h[k] = m.opposite(back->second);
        open.erase(back);
      } else {
        const auto slot = open.emplace(key(a, b), Mesh::Halfedge_index());
        if (!slot.second) die("split: an edge run twice one way");
        h[k] = m.add_edge();
        m.set_target(h[k], Mesh::Vertex_index(Mesh::size_type(b)));
        m.set_target(m.opposite(h[k]), Mesh::Vertex_index(Mesh::size_type(a)));
        slot.first->second = h[k];
      }
      m.set_face(h[k], face);
      m.set_halfedge(Mesh::Vertex_index(Mesh::size_type(b)), h[k]);
    }
    for (int k = 0; k < 3; ++k) m.set_next(h[k], h[(k + 1) % 3]);
    m.set_halfedge(face, h[0]);
  }
  if (!open.empty()) die("split: the soup is not closed (an edge with one triangle)");
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, op;
  int repeat = 1;
  double angle = 5.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto val = [&]() -> std::string {
      if (i + 1 >= argc) die("missing value after " + a);
      return argv[++i];
    };
    if (a == "--repeat") repeat = std::max(1, std::atoi(val().c_str()));
    else if (a == "--op") op = val();
    else if (a == "--angle") angle = std::atof(val().c_str());
    else if (!a.empty() && a[0] == '-') die("unknown option " + a);
    else path = a;
  }
  if (path.empty()) die("no input file");
  if (op != "orient" && op != "split" && op != "degenerate" && op != "holes") {
    die("--op is orient, split, degenerate or holes");
  }
  if (!(angle > 0.0 && angle < 60.0)) die("--angle must be within (0, 60)");

  Points P0;
  Polygons F0;
  const auto t0 = Clock::now();
  const bool ok = CGAL::IO::read_polygon_soup(path, P0, F0, CGAL::parameters::verbose(false));
  const auto t1 = Clock::now();
  if (!ok || F0.empty()) die("could not read a polygon soup from " + path);

  Json j;
  j.str("peer", "cgal");
  j.str("version", CGAL_VERSION_STR);
  j.str("file", path);
  j.ms("load_ms", ms_between(t0, t1));
  j.integer("points", (long long)P0.size());
  j.integer("polygons", (long long)F0.size());
  j.integer("repeat", repeat);
  j.open("ops");
  if (op == "orient") {
    Points P;
    Polygons F;
    std::size_t reversed = 0;
    const Timing t = time_repeated(
        repeat,
        [&]() {
          P = P0;
          F = F0;
          reversed = 0;
        },
        [&]() { PMP::orient_polygon_soup(P, F, CGAL::parameters::visitor(ReversedCount(&reversed))); });
    j.open("orient_polygon_soup");
    put_timing(j, t);
    j.num("reversed", double(reversed));
    j.num("points_added", double(P.size()) - double(P0.size()));
    j.close();
  } else if (op == "split") {
    const Mesh base = BuildHalfedgeByHalfedge(P0, F0);
    Mesh m;
    std::size_t added = 0;
    const Timing t = time_repeated(repeat, [&]() { m = base; },
                                   [&]() { added = PMP::duplicate_non_manifold_vertices(m); });
    j.open("duplicate_non_manifold_vertices");
    put_timing(j, t);
    j.num("vertices_added", double(added));
    j.close();
  } else if (op == "holes") {
    if (!PMP::is_polygon_soup_a_polygon_mesh(F0)) die("holes: the soup is no polygon mesh");
    Mesh base;
    const auto b0 = Clock::now();
    PMP::polygon_soup_to_polygon_mesh(P0, F0, base);
    j.open("polygon_soup_to_polygon_mesh");
    j.ms("ms", ms_between(b0, Clock::now()));
    j.close();
    Mesh m;
    std::size_t cycles = 0, filled = 0, added = 0;
    const Timing t = time_repeated(repeat, [&]() { m = base; }, [&]() {
      std::vector<Mesh::Halfedge_index> borders;
      PMP::extract_boundary_cycles(m, std::back_inserter(borders));
      cycles = borders.size(), filled = 0, added = 0;
      std::vector<Mesh::Face_index> patch;
      for (const Mesh::Halfedge_index h : borders) {
        patch.clear();
        PMP::triangulate_hole(m, h, std::back_inserter(patch));
        filled += patch.empty() ? 0 : 1;
        added += patch.size();
      }
    });
    j.open("triangulate_hole");
    put_timing(j, t);
    j.num("border_cycles", double(cycles));
    j.num("holes_filled", double(filled));
    j.num("faces_added", double(added));
    j.boolean("closed", CGAL::is_closed(m));
    j.close();
  } else {
    if (!PMP::is_polygon_soup_a_polygon_mesh(F0)) die("degenerate: the soup is no polygon mesh");
    Mesh base;
    PMP::polygon_soup_to_polygon_mesh(P0, F0, base);
    const double pi = 3.141592653589793;
    const double capCosine = std::cos((180.0 - 2.0 * angle) * pi / 180.0);
    const double needleRatio = 1.0 / std::sin(angle * pi / 180.0);
    Mesh m;
    bool all = false;
    const Timing t = time_repeated(repeat, [&]() { m = base; }, [&]() {
      all = PMP::experimental::remove_almost_degenerate_faces(m, capCosine, needleRatio, 0.0);
    });
    j.open("remove_almost_degenerate_faces");
    put_timing(j, t);
    j.num("angle_deg", angle);
    j.num("cap_angle_deg", 180.0 - 2.0 * angle);
    j.num("needle_ratio", needleRatio);
    j.num("faces_removed", double(base.number_of_faces()) - double(m.number_of_faces()));
    j.boolean("all_removed", all);
    j.close();
  }
  j.close();
  j.num("peak_rss_mb", peak_rss_mb());
  std::fputs(j.finish().c_str(), stdout);
  return 0;
}
