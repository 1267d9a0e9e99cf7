// open3d_attributes: Open3D on one PLY file with per-vertex normals and colours, for the
// attribute rows of the side-by-side table; one JSON object on stdout (the peer drivers' format).
//
//   open3d_attributes FILE [-o OUT.ply]
//
// Times io::ReadTriangleMesh of the file (what it keeps: vertices, triangles, vertex normals
// and colours), then, with -o, the clean that matches `vexcld clean`'s merging and removals:
// RemoveDuplicatedVertices, RemoveDuplicatedTriangles, RemoveDegenerateTriangles and
// RemoveUnreferencedVertices, in that order, and io::WriteTriangleMesh of the result as a
// binary PLY. Each stage is timed on its own; "total_ms" is their sum. Built by
// bench/compare_peers.py with the flags the peer drivers' Makefile gives open3d_check, against
// their common.hpp.
#include <open3d/Open3D.h>

#include "common.hpp"

using namespace peers;

namespace {

[[noreturn]] void die(const std::string& m) {
  std::fprintf(stderr, "open3d_attributes: %s\n", m.c_str());
  std::exit(2);
}

template <typename Step>
double Timed(Step step) {
  const auto t0 = Clock::now();
  step();
  return ms_between(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-o") {
      if (i + 1 >= argc) die("missing file after -o");
      output = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      die("unknown option " + a);
    } else {
      path = a;
    }
  }
  if (path.empty()) die("no input file");
  if (lower_ext(path) != "ply") die("a PLY file, please: " + path);
  open3d::utility::SetVerbosityLevel(open3d::utility::VerbosityLevel::Error);

  open3d::geometry::TriangleMesh mesh;
  bool ok = false;
  const double load = Timed([&]() { ok = open3d::io::ReadTriangleMesh(path, mesh); });
  if (!ok || mesh.triangles_.empty()) die("could not read a triangle mesh from " + path);

  peers::Json j;
  j.str("peer", "open3d");
  j.str("file", path);
  j.ms("load_ms", load);
  j.integer("vertices", (long long)mesh.vertices_.size());
  j.integer("triangles", (long long)mesh.triangles_.size());
  j.integer("vertex_normals", (long long)mesh.vertex_normals_.size());
  j.integer("vertex_colours", (long long)mesh.vertex_colors_.size());
  j.integer("threads", open3d::utility::EstimateMaxThreads());
  double sum = load;
  if (!output.empty()) {
    j.open("ops");
    auto step = [&](const char* name, auto call) {
      const double ms = Timed(call);
      sum += ms;
      j.open(name);
      j.ms("ms", ms);
      j.integer("vertices_after", (long long)mesh.vertices_.size());
      j.integer("triangles_after", (long long)mesh.triangles_.size());
      j.close();
    };
    step("remove_duplicated_vertices", [&]() { mesh.RemoveDuplicatedVertices(); });
    step("remove_duplicated_triangles", [&]() { mesh.RemoveDuplicatedTriangles(); });
    step("remove_degenerate_triangles", [&]() { mesh.RemoveDegenerateTriangles(); });
    step("remove_unreferenced_vertices", [&]() { mesh.RemoveUnreferencedVertices(); });
    bool written = false;
    const double write = Timed([&]() {
      written = open3d::io::WriteTriangleMesh(output, mesh);  // binary, with normals and colours
    });
    if (!written) die("could not write " + output);
    sum += write;
    j.open("write");
    j.ms("ms", write);
    j.str("file", output);
    j.integer("vertex_normals", (long long)mesh.vertex_normals_.size());
    j.integer("vertex_colours", (long long)mesh.vertex_colors_.size());
    j.close();
    j.close();
  }
  j.ms("total_ms", sum);
  j.num("peak_rss_mb", peak_rss_mb());
  std::fputs(j.finish().c_str(), stdout);
  return 0;
}
