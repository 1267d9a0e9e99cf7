#!/usr/bin/env python3
"""Side-by-side comparison of vexcld with other mesh libraries, in one run.

Generates the standard meshes with the project's generator (closed torus, the same with
injected defects, the same as an STL triangle soup, the same stacked twice), runs
`vexcld check --json`, `vexcld clean` and the project's per-file benchmark suite on them,
runs the peer drivers on the same files when they are built, and writes a Markdown table.

    python3 bench/compare_peers.py [--out DIR] [--sizes 100000,1000000,5000000]
                                   [--peers-dir DIR] [--build-dir DIR] [--table FILE]

--peers-dir names a writable copy of the peer drivers after their install.sh and build.sh
(it holds build/open3d_check, build/cgal_check, meshlab_check.sh, admesh_check.sh and
run_all.sh); without it only our own figures are measured.
"""
import argparse
import json
import os
import resource
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, env=None, capture=True):
    """Runs a command; returns (stdout, wall ms, peak RSS of the child in MB)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE if capture else None,
                          stderr=subprocess.PIPE, text=True, check=False)
    wall = (time.perf_counter() - start) * 1000.0
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if proc.returncode not in (0, 1):
        sys.stderr.write(proc.stderr)
        raise SystemExit(f"command failed ({proc.returncode}): {' '.join(cmd)}")
    # ru_maxrss of children is the maximum over all children so far: only a rise is ours.
    return proc.stdout, wall, (peak / 1024.0 if peak > before else None)


def peak_rss_mb(cmd, env=None):
    """Peak RSS of one command, measured in a fresh interpreter so earlier children do not mask it."""
    probe = ("import resource,subprocess,sys;"
             "subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe] + cmd, env=env, stdout=subprocess.PIPE,
                         text=True, check=True).stdout
    return int(out.strip()) / 1024.0


def build(build_dir):
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "install-deps.sh")], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVEXCLD_BUILD_TESTS=OFF", "-DVEXCLD_BUILD_BENCHMARKS=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "vexcld", "vexcld-genmesh",
                    "mesh_file_bench"], check=True, stdout=subprocess.DEVNULL)


def generate(tools, meshes, size):
    gen = os.path.join(tools["bench"], "vexcld-genmesh")
    files = {
        "clean": (f"torus{size}.ply", []),
        "defects": (f"torus{size}_defects.ply", ["--defects"]),
        "stl": (f"torus{size}_defects.stl", ["--defects"]),
        "layers": (f"torus{size}_layers.ply", ["--layers", "2"]),
    }
    out = {}
    for kind, (name, extra) in files.items():
        path = os.path.join(meshes, name)
        if not os.path.exists(path):
            subprocess.run([gen, "--triangles", str(size), *extra, "-o", path], check=True,
                           stdout=subprocess.DEVNULL)
        out[kind] = path
    return out


def ours(tools, path, work):
    """Our figures on one file: per-operation suite, check and clean wall times and memory."""
    env = dict(os.environ, VEXCLD_BENCH_MESH=path)
    suite, _, _ = run([os.path.join(tools["bench"], "mesh_file_bench"), "--benchmark_format=json",
                       "--benchmark_min_time=0.2", "--benchmark_repetitions=1"], env=env)
    ms = {}
    for b in json.loads(suite)["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        ms[b["name"]] = b["real_time"] * scale
    vexcld = tools["vexcld"]
    check_json, check_ms, _ = run([vexcld, "check", path, "--json", "--quiet"])
    check_mb = peak_rss_mb([vexcld, "check", path, "--json", "--quiet"])
    cleaned = os.path.join(work, "cleaned_" + os.path.basename(path) + ".ply")
    _, clean_ms, _ = run([vexcld, "clean", path, "-o", cleaned, "--force", "--quiet", "--json"])
    if os.path.exists(cleaned):
        os.remove(cleaned)
    return {"ops": ms, "check": json.loads(check_json), "check_ms": check_ms, "check_mb": check_mb,
            "clean_ms": clean_ms}


def run_peers(peers_dir, files, out):
    runner = os.path.join(peers_dir, "run_all.sh")
    if not os.access(runner, os.X_OK) or not os.path.exists(os.path.join(peers_dir, "build", "cgal_check")):
        return False
    subprocess.run(["bash", runner, "--out", out, "--stl-raw", *files], check=False)
    return True


def load_peer(out, path, peer, raw=False):
    base = os.path.basename(path)
    name = base.rsplit(".", 1)[0] + "_" + base.rsplit(".", 1)[1] + ("_raw" if raw else "")
    p = os.path.join(out, f"{name}.{peer}.json")
    if not os.path.exists(p):
        return None
    try:
        with open(p) as f:
            return json.load(f)
    except json.JSONDecodeError:
        return None


def dig(obj, *keys):
    for k in keys:
        if not isinstance(obj, dict) or k not in obj:
            return None
        obj = obj[k]
    return obj


def total(*values):
    return None if any(v is None for v in values) else sum(values)


def fmt(v):
    if v is None:
        return "-"
    return f"{v:.0f}" if v >= 100 else (f"{v:.1f}" if v >= 10 else f"{v:.2f}")


def rows_for(size, f, our, peers_out):
    """(operation, ours ms, {peer: ms}, note) rows for one size."""
    d, s = our["defects"], our["stl"]
    o3d = load_peer(peers_out, f["defects"], "open3d") or {}
    cg = load_peer(peers_out, f["defects"], "cgal") or {}
    o3d_raw = load_peer(peers_out, f["stl"], "open3d", raw=True) or {}
    cg_raw = load_peer(peers_out, f["stl"], "cgal", raw=True) or {}
    ml = load_peer(peers_out, f["defects"], "meshlab") or {}
    ml_stl = load_peer(peers_out, f["stl"], "meshlab") or {}
    adm = load_peer(peers_out, f["stl"], "admesh") or {}
    cg_build = dig(cg, "soup", "polygon_soup_to_polygon_mesh", "ms")
    cgm = lambda op: total(cg_build, dig(cg, "mesh", op, "ms"))  # noqa: E731
    o = d["ops"].get
    rows = [
        ("load binary PLY", o("Load"), {"Open3D": dig(o3d, "load_ms"), "CGAL": dig(cg, "load_ms")}, ""),
        ("load binary STL (soup)", s["ops"].get("Load"),
         {"Open3D": dig(o3d_raw, "load_ms"), "CGAL": dig(cg_raw, "load_ms")}, "peers: raw STL loader"),
        ("duplicated triangles: find + remove", o("FindAndFixDuplicatedTriangles"),
         {"Open3D": dig(o3d, "ops", "remove_duplicated_triangles", "ms"),
          "CGAL": dig(cg, "soup", "merge_duplicate_polygons", "ms")}, "Open3D ignores reversed copies"),
        ("weld STL soup: confused points found + merged", s["ops"].get("FindAndFixConfusedPoints"),
         {"Open3D": dig(o3d_raw, "ops", "remove_duplicated_vertices", "ms"),
          "CGAL": dig(cg_raw, "soup", "merge_duplicate_points", "ms")}, ""),
        ("connected zones", o("GetConnectedZones"),
         {"Open3D": dig(o3d, "ops", "cluster_connected_triangles", "ms"), "CGAL": cgm("connected_components")},
         "CGAL: mesh build + operation"),
        ("non-manifold vertices", o("GetNonManifoldVertices"),
         {"Open3D": dig(o3d, "ops", "get_non_manifold_vertices", "ms"), "CGAL": cgm("non_manifold_vertices")},
         "CGAL: mesh build + operation"),
        ("non-manifold edges", o("GetNonManifoldEdges"),
         {"Open3D": dig(o3d, "ops", "get_non_manifold_edges", "ms")}, ""),
        ("free (border) edges", o("GetFreeEdges"),
         {"Open3D": dig(o3d, "ops", "get_non_manifold_and_border_edges", "ms"), "CGAL": cgm("border_edges")},
         "CGAL: mesh build + operation"),
        ("orientation: inconsistent neighbour pairs", o("GetNonOrientableTriangles"),
         {"Open3D": dig(o3d, "ops", "is_orientable", "ms"),
          "CGAL": dig(cg, "soup", "orient_polygon_soup", "ms")}, ""),
        ("corrupted (degenerate) triangles: find + remove", o("FindAndFixCorruptedTriangles"),
         {"Open3D": dig(o3d, "ops", "remove_degenerate_triangles", "ms"), "CGAL": cgm("remove_degenerate_faces")},
         "CGAL: mesh build + operation"),
        ("small angles / needles and caps", o("GetSmallAnglesTriangles"),
         {"CGAL": total(cg_build, dig(cg, "mesh", "needles", "ms"), dig(cg, "mesh", "caps", "ms"))},
         "CGAL: mesh build + needles + caps"),
        ("non-referenced vertices", o("GetNonReferencedVertices"),
         {"Open3D": dig(o3d, "ops", "remove_unreferenced_vertices", "ms")}, ""),
        ("`vexcld check` end to end (PLY)", d["check_ms"],
         {"Open3D": total(dig(o3d, "load_ms"), *[dig(o3d, "ops", k, "ms") for k in (
             "get_non_manifold_edges", "get_non_manifold_and_border_edges", "get_non_manifold_vertices",
             "cluster_connected_triangles", "is_orientable")]),
          "CGAL": total(dig(cg, "load_ms"), cg_build, *[dig(cg, "mesh", k, "ms") for k in (
              "connected_components", "non_manifold_vertices", "degenerate_faces", "needles", "caps",
              "border_edges")]),
          "MeshLab": dig(ml, "wall_ms_total")}, "peers: load + their equivalent checks"),
        ("`vexcld clean` end to end (STL)", s["clean_ms"],
         {"ADMesh": dig(adm, "wall_ms_total"), "MeshLab": dig(ml_stl, "wall_ms_total")}, "whole processes"),
    ]
    mem = ("peak memory of check, bytes per triangle", None, {}, "")
    tri = d["check"].get("triangles") or 1
    mem_row = {"ours": d["check_mb"] * 2**20 / tri}
    for peer, data in (("Open3D", o3d), ("CGAL", cg), ("MeshLab", ml)):
        if dig(data, "peak_rss_mb") is not None:
            mem_row[peer] = dig(data, "peak_rss_mb") * 2**20 / tri
    return rows, (mem, mem_row)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "compare"))
    ap.add_argument("--sizes", default="100000,1000000,5000000")
    ap.add_argument("--peers-dir", default=os.environ.get("VEXCLD_PEERS_DIR"))
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench-release"))
    ap.add_argument("--table", default=None, help="also write the table to this file")
    args = ap.parse_args()

    build(args.build_dir)
    tools = {"bench": os.path.join(args.build_dir, "bench"),
             "vexcld": os.path.join(args.build_dir, "tools", "vexcld")}
    meshes = os.path.join(args.out, "meshes")
    os.makedirs(meshes, exist_ok=True)
    sizes = [int(x) for x in args.sizes.split(",") if x]

    results = {}
    for size in sizes:
        f = generate(tools, meshes, size)
        our = {kind: ours(tools, path, args.out) for kind, path in f.items()}
        peers_out = os.path.join(args.out, "peers")
        have_peers = bool(args.peers_dir) and run_peers(args.peers_dir, [f["defects"], f["stl"]], peers_out)
        results[size] = (f, our, peers_out if have_peers else "")

    peers = ["Open3D", "CGAL", "MeshLab", "ADMesh"]
    lines = ["# Side by side: vexcld and other mesh libraries", "",
             f"One run of `python3 bench/compare_peers.py` on this machine ({os.cpu_count()} cores), "
             f"{time.strftime('%Y-%m-%d')}. Times in milliseconds; ratio = fastest peer / ours "
             "(above 1: we are faster). Absolute times on a shared machine are noisy; the ratios, "
             "measured in one run, are what count.", "",
             "Our operations run through `VexCldIndexedMesh` on the torus with injected defects "
             "(`vexcld-genmesh --defects`); building the indexed mesh is shown on its own row. "
             "Where a peer needs a prebuilt structure for an operation, its build is added to the "
             "operation, as the notes say.", ""]
    for size in sizes:
        f, our, peers_out = results[size]
        rows, (mem, mem_row) = rows_for(size, f, our, peers_out)
        lines += [f"## {size} triangles", "",
                  "| operation | ours | " + " | ".join(peers) + " | ratio | note |",
                  "|---|---|" + "---|" * len(peers) + "---|---|"]
        lines.append(f"| build `VexCldIndexedMesh` | {fmt(our['defects']['ops'].get('BuildIndexedMesh'))} | "
                     + " | ".join("-" for _ in peers) + " | | not in the operation rows |")
        for name, mine, theirs, note in rows:
            known = [v for v in theirs.values() if v is not None]
            ratio = f"{min(known) / mine:.1f}" if known and mine else "-"
            lines.append(f"| {name} | {fmt(mine)} | " + " | ".join(fmt(theirs.get(p)) for p in peers)
                         + f" | {ratio} | {note} |")
        lines.append(f"| {mem[0]} | {fmt(mem_row.get('ours'))} | "
                     + " | ".join(fmt(mem_row.get(p)) for p in peers) + " | | lower is better |")
        lines.append("")
    # Scaling of our linear operations: ns per triangle at the smallest and largest size.
    if len(sizes) > 1:
        lo, hi = sizes[0], sizes[-1]
        lines += [f"## Scaling: ns per triangle at {lo} and {hi} triangles (defect torus)", "",
                  "| operation | small | large | large / small |", "|---|---|---|---|"]
        for op in sorted(results[hi][1]["defects"]["ops"]):
            a = results[lo][1]["defects"]["ops"].get(op)
            b = results[hi][1]["defects"]["ops"].get(op)
            if a and b:
                na, nb = a * 1e6 / lo, b * 1e6 / hi
                lines.append(f"| {op} | {na:.1f} | {nb:.1f} | {nb / na:.2f} |")
        lines.append("")
    table = "\n".join(lines)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "comparison.md"), "w") as fh:
        fh.write(table)
    if args.table:
        with open(args.table, "w") as fh:
            fh.write(table)
    print(table)


if __name__ == "__main__":
    main()
