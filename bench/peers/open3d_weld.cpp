// open3d_weld: Open3D's TriangleMesh::MergeCloseVertices on one PLY, OFF or OBJ file, for the
// tolerance weld rows of the side-by-side table; one JSON object on stdout (the peer drivers'
// format).
//
//   open3d_weld FILE [--eps-diagonal F] [--repeat N]
//
// The file is read without any merging (ReadTriangleMeshFromPLY/OFF/OBJ); eps is F (default
// 1e-5) times the diagonal of the points' bounding box. Each run works on a fresh copy made
// before the clock starts, and only MergeCloseVertices sits between the two clock readings.
// Open3D runs its neighbour search on all cores (OpenMP). Built by bench/compare_peers.py with
// the flags the peer drivers' Makefile gives open3d_check, against their common.hpp.
#include <open3d/Open3D.h>

#include "common.hpp"

using namespace peers;

namespace {

[[noreturn]] void die(const std::string& m) {
  std::fprintf(stderr, "open3d_weld: %s\n", m.c_str());
  std::exit(2);
}

bool Read(const std::string& path, open3d::geometry::TriangleMesh& mesh) {
  open3d::io::ReadTriangleMeshOptions options;
  const std::string ext = lower_ext(path);
  if (ext == "ply") return open3d::io::ReadTriangleMeshFromPLY(path, mesh, options);
  if (ext == "off") return open3d::io::ReadTriangleMeshFromOFF(path, mesh, options);
  if (ext == "obj") return open3d::io::ReadTriangleMeshFromOBJ(path, mesh, options);
  die("a PLY, OFF or OBJ file, please: " + path);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  double fraction = 1e-5;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto val = [&]() -> std::string {
      if (i + 1 >= argc) die("missing value after " + a);
      return argv[++i];
    };
    if (a == "--eps-diagonal") fraction = std::atof(val().c_str());
    else if (a == "--repeat") repeat = std::max(1, std::atoi(val().c_str()));
    else if (!a.empty() && a[0] == '-') die("unknown option " + a);
    else path = a;
  }
  if (path.empty()) die("no input file");
  if (!(fraction > 0.0)) die("--eps-diagonal must be above 0");
  open3d::utility::SetVerbosityLevel(open3d::utility::VerbosityLevel::Error);

  open3d::geometry::TriangleMesh loaded;
  const auto t0 = Clock::now();
  const bool ok = Read(path, loaded);
  const auto t1 = Clock::now();
  if (!ok || loaded.triangles_.empty()) die("could not read a triangle mesh from " + path);

  const Eigen::Vector3d extent = loaded.GetMaxBound() - loaded.GetMinBound();
  const double eps = fraction * extent.norm();
  open3d::geometry::TriangleMesh m;
  const Timing t = time_repeated(repeat, [&]() { m = loaded; }, [&]() { m.MergeCloseVertices(eps); });

  peers::Json j;
  j.str("peer", "open3d");
  j.str("file", path);
  j.ms("load_ms", ms_between(t0, t1));
  j.integer("vertices", (long long)loaded.vertices_.size());
  j.integer("triangles", (long long)loaded.triangles_.size());
  j.integer("repeat", repeat);
  j.integer("threads", open3d::utility::EstimateMaxThreads());
  j.open("ops");
  j.open("merge_close_vertices");
  put_timing(j, t);
  j.num("eps", eps);
  j.num("eps_relative_to_bbox_diagonal", fraction);
  j.integer("vertices_after", (long long)m.vertices_.size());
  j.close();
  j.close();
  j.num("peak_rss_mb", peak_rss_mb());
  std::fputs(j.finish().c_str(), stdout);
  return 0;
}
