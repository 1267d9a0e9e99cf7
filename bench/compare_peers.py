#!/usr/bin/env python3
"""Side-by-side comparison of vexcld with other mesh libraries, in one run.

Builds a Release tree, generates the standard meshes with the project's generator (closed
torus; the same with injected defects; the same as an STL triangle soup; the same stacked
twice; the defect torus also as OBJ and OFF for the text readers), checks that `vexcld check`
finds the counts the generator injected, runs `vexcld check --json`, `vexcld clean` and the
per-file benchmark suite on them, runs the peer drivers on the same files when they are
given, and writes a Markdown table: operation, ours, each peer, ratio, target.

    python3 bench/compare_peers.py --peers-dir DIR --table bench/RESULTS.md

  --peers-dir DIR   a writable copy of the peer drivers after their install.sh and build.sh
                    (build/open3d_check, build/cgal_check, meshlab_check.sh, admesh_check.sh,
                    run_all.sh); without it only our own figures are measured
  --sizes LIST      base triangle counts (default 100000,1000000,5000000)
  --out DIR         meshes, JSON outputs and comparison.md (default build/compare)
  --build-dir DIR   the Release tree (default build/bench-release)
  --no-build        use the tree as it is
  --reuse-peers     keep peer outputs already in OUT/peers (they take minutes at 5M)
  --table FILE      also write the table to FILE (keeping its Python and "## Notes" sections)
  --repairs-only    measure only the repair library's rows (orient, split, degenerate removal at
                    the largest size) and replace their section in --table, keeping the rest
  --weld-holes-only measure only the rows of the tolerance weld and hole filling (at the largest
                    size) and replace their section in --table, keeping the rest
  --attributes-only measure only the rows of the mesh with per-vertex normals and colours (at the
                    largest size) and replace their section in --table, keeping the rest
  --clean-sizes LIST sizes of the rows of `vexcld clean` written as binary STL against `admesh -b`
                    (default 2000000,5000000; generated for these rows only)
  --floor-size N    size of the rows of each diagnostic against the floor of its reads through
                    T_Mesh (bench/interface_floor_bench.cpp; default 2000000)
  --scale-triangles N  the scale rows: a generated mesh of N triangles (binary PLY and STL) through
                    `check` and the default `clean`, against the size nearest 1M; and from them the
                    section on 10^9 triangles (default 50000000, 0 to skip; the large files are
                    deleted when measured)
  --profile         `perf record -g` of `vexcld check` on the STL nearest 1M and of the host build
                    benchmark on the largest PLY; the top symbols into OUT/profiles.md

--peers-dir may be the drivers as they come: when it holds no build, they are copied to OUT/peerscopy
and built there. The table ends with the run time of each phase.

The repair rows run on meshes of their own: the torus with shuffled windings, with closed
tetrahedra touching it at single vertices, and with needles and caps. The peers' side of them is
bench/peers/cgal_repairs.cpp (built here with the peer drivers' flags, against their
common.hpp) and Open3D's OrientTriangles through build/open3d_check.

The weld and hole rows run on a triangle soup of the torus whose corners are jittered
(`vexcld-genmesh --soup --jitter`) and on the torus with holes cut into it (`--holes`). Their
peers: bench/peers/open3d_weld.cpp (MergeCloseVertices), cgal_repairs --op holes
(triangulate_hole over every border cycle) and MeshLab's Merge Close Vertices and Close Holes
filters through meshlab_check.sh, when meshlabserver is installed.

The attribute rows run on the defect torus with per-vertex normals and colours
(`vexcld-genmesh --defects --attributes`): reading it, and `vexcld clean` of it written back as
a PLY, against bench/peers/open3d_attributes.cpp (ReadTriangleMesh; RemoveDuplicatedVertices,
RemoveDuplicatedTriangles, RemoveDegenerateTriangles, RemoveUnreferencedVertices; WriteTriangleMesh).
The normals and colours of both written files are counted from the files themselves.
"""
import argparse
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PEERS = ["Open3D", "CGAL", "MeshLab", "ADMesh"]
# The heading of the section bench/python_check_bench.py writes into the table.
PYTHON_SECTION = "\n## Python: mesh.check() on a numpy mesh\n"

# Targets: fastest peer / ours at least this.
OPERATION_TARGET = 3.0
BINARY_READER_TARGET = 4.0
TEXT_READER_TARGET = 2.0
CHECK_BYTES_PER_TRIANGLE = 100.0
SCALE_LIMIT = 1.5
# `vexcld check` against the peers' load plus their equivalent checks.
CHECK_PEER_TARGET = 10.0
# `check --jobs N` against one job: 5x on 15 cores, a third of the cores on smaller machines.
JOBS_TARGET = min(5.0, (os.cpu_count() or 1) / 3.0)
# Memory and --jobs targets hold from this size up.
TARGETS_FROM = 1000000


def log(message):
    sys.stderr.write(f"[compare] {message}\n")
    sys.stderr.flush()


def run(cmd, env=None, ok=(0,)):
    """Runs a command; returns (stdout, wall ms). Fails loudly on an unexpected exit code."""
    start = time.perf_counter()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          check=False)
    wall = (time.perf_counter() - start) * 1000.0
    if proc.returncode not in ok:
        sys.stderr.write(proc.stderr[-4000:])
        raise SystemExit(f"command failed ({proc.returncode}): {' '.join(cmd)}")
    return proc.stdout, wall


def peak_rss_mb(cmd):
    """Peak RSS of one command, in a fresh interpreter so that earlier children do not mask it."""
    probe = ("import resource,subprocess,sys;"
             "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
             "print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe] + cmd, stdout=subprocess.PIPE, text=True,
                         check=True).stdout.split()
    if out[0] != "0":
        raise SystemExit(f"command failed ({out[0]}): {' '.join(cmd)}")
    return int(out[1]) / 1024.0


def build(build_dir):
    deps = subprocess.run(["bash", os.path.join(ROOT, "scripts", "install-deps.sh")], check=False)
    if deps.returncode != 0:
        raise SystemExit("the build dependencies are missing (see above)")
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DVEXCLD_BUILD_TESTS=OFF", "-DVEXCLD_BUILD_BENCHMARKS=ON", "-DVEXCLD_BUILD_TOOLS=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "vexcld", "vexcld-genmesh", "mesh_file_bench",
                    "interface_floor_bench"],
                   check=True, stdout=subprocess.DEVNULL)


# ---------------------------------------------------------------------------------------------
# Meshes


def generate(gen, meshes, size):
    """The standard files of one size: {kind: (path, generator report)}."""
    files = {
        "clean": (f"torus{size}.ply", []),
        "defects": (f"torus{size}_defects.ply", ["--defects"]),
        "stl": (f"torus{size}_defects.stl", ["--defects"]),
        "layers": (f"torus{size}_layers.ply", ["--layers", "2"]),
        "obj": (f"torus{size}_defects.obj", ["--defects"]),
        "off": (f"torus{size}_defects.off", ["--defects"]),
    }
    return generate_files(gen, meshes, size, files)


def generate_files(gen, meshes, size, files):
    """{kind: (path, generator report)} for {kind: (file name, generator options)}, each file
    generated unless it and its report exist already."""
    out = {}
    for kind, (name, extra) in files.items():
        path = os.path.join(meshes, name)
        report = path + ".gen.json"
        if not (os.path.exists(path) and os.path.exists(report)):
            log(f"generating {name}")
            text, _ = run([gen, "--triangles", str(size), *extra, "-o", path])
            with open(report, "w") as fh:
                fh.write(text)
        with open(report) as fh:
            out[kind] = (path, json.load(fh))
    return out


def check_counts(check, expected):
    """Mismatches between the generator's expected counts and what `vexcld check` found."""
    found = dict(check)
    found["multi_layer_layers"] = check.get("multi_layer", {}).get("layers")
    found["multi_layer_triangles"] = check.get("multi_layer", {}).get("triangles")
    return [f"{k}: expected {v}, found {found.get(k)}" for k, v in expected.items() if found.get(k) != v]


# ---------------------------------------------------------------------------------------------
# Our figures


def suite(bench, path, only=None, counters=None, prefix=()):
    """Milliseconds per operation of the per-file suite on one mesh; with `counters` (a dict),
    also each operation's user counters. `prefix` goes before the command (e.g. taskset)."""
    env = dict(os.environ, VEXCLD_BENCH_MESH=path)
    cmd = [*prefix, bench, "--benchmark_format=json", "--benchmark_min_time=0.2"]
    if only:
        cmd.append(f"--benchmark_filter={only}")
    text, _ = run(cmd, env=env)
    ms = {}
    for b in json.loads(text)["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or "error_occurred" in b:
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        name = b["name"].split("/")[0]  # "Name/iterations:3" -> "Name"
        ms[name] = b["real_time"] * scale
        if counters is not None:
            counters[name] = b
    return ms


def vexcld_check(vexcld, path, jobs=None):
    cmd = [vexcld, "check", path, "--json", "--quiet"] + (["--jobs", str(jobs)] if jobs else [])
    walls, report = [], None
    for _ in range(3):  # minimum of three runs: start-up and page-cache noise
        text, wall = run(cmd)
        walls.append(wall)
        report = json.loads(text)
    return report, min(walls), peak_rss_mb(cmd)


def vexcld_clean(vexcld, path, work):
    cleaned = os.path.join(work, "cleaned_" + os.path.basename(path) + ".ply")
    cmd = [vexcld, "clean", path, "-o", cleaned, "--force", "--quiet", "--json"]
    _, wall = run(cmd)
    mb = peak_rss_mb(cmd)
    if os.path.exists(cleaned):
        os.remove(cleaned)
    return wall, mb


def ours(tools, files, work):
    bench, vexcld = tools["bench"], tools["vexcld"]
    our = {}
    for kind in ("defects", "stl", "layers", "clean"):
        log(f"our suite on {os.path.basename(files[kind][0])}")
        our[kind] = {"ops": suite(bench, files[kind][0])}
    for kind in ("obj", "off"):
        our[kind] = {"ops": suite(bench, files[kind][0], only="^Load$")}
    for kind in ("defects", "stl", "layers", "clean"):
        log(f"vexcld check on {os.path.basename(files[kind][0])}")
        report, wall, mb = vexcld_check(vexcld, files[kind][0])
        # The generator's counts are what `vexcld check` finds, for an STL after its weld.
        expected = files[kind][1].get("expected", {})
        our[kind].update(check=report, check_ms=wall, check_mb=mb, mismatches=check_counts(report, expected))
    report, wall, _ = vexcld_check(vexcld, files["defects"][0], jobs=1)
    our["defects"]["check_serial_ms"] = wall
    log("vexcld clean on the STL")
    our["stl"]["clean_ms"], our["stl"]["clean_mb"] = vexcld_clean(vexcld, files["stl"][0], work)
    return our


# ---------------------------------------------------------------------------------------------
# Peers


def peer_name(path, raw=False):
    base = os.path.basename(path)
    stem, ext = base.rsplit(".", 1)
    return f"{stem}_{ext}" + ("_raw" if raw else "")


def load_peer(out, path, peer, raw=False):
    p = os.path.join(out, f"{peer_name(path, raw)}.{peer}.json")
    try:
        with open(p) as fh:
            return json.load(fh)
    except (OSError, json.JSONDecodeError):
        return {}


def run_peers(peers_dir, files, out, reuse):
    """Runs the drivers on the defect files (PLY, STL; OBJ and OFF for loading only)."""
    runner = os.path.join(peers_dir, "run_all.sh")
    o3d = os.path.join(peers_dir, "build", "open3d_check")
    if not (os.path.exists(runner) and os.access(o3d, os.X_OK)):
        raise SystemExit(f"{peers_dir}: no run_all.sh and build/open3d_check (run its install.sh and build.sh)")
    os.makedirs(out, exist_ok=True)
    for kind in ("defects", "stl"):
        path = files[kind][0]
        wanted = ["open3d", "cgal", "meshlab"] + (["admesh"] if kind == "stl" else [])
        have = all(load_peer(out, path, p) for p in wanted)
        if kind == "stl":
            have = have and load_peer(out, path, "open3d", raw=True) and load_peer(out, path, "cgal", raw=True)
        if reuse and have:
            log(f"peers on {os.path.basename(path)}: reusing")
            continue
        log(f"peers on {os.path.basename(path)} (minutes at 5M)")
        subprocess.run(["bash", runner, "--out", out, "--stl-raw", path], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for kind in ("obj", "off"):
        path = files[kind][0]
        target = os.path.join(out, f"{peer_name(path)}.open3d.json")
        if reuse and load_peer(out, path, "open3d"):
            continue
        text, _ = run([o3d, path, "--only", "none"], ok=(0, 1))
        with open(target, "w") as fh:
            fh.write(text)


def dig(obj, *keys):
    for k in keys:
        if not isinstance(obj, dict) or k not in obj:
            return None
        obj = obj[k]
    return obj


def total(*values):
    return None if any(v is None for v in values) else sum(values)


# ---------------------------------------------------------------------------------------------
# The repair library against its counterparts

# Our limit of degenerate removal, in degrees; CGAL's thresholds are derived from it.
DEGENERATE_ANGLE = 5.0
# Each repair: our suite entry and its counter, the mesh it runs on (generator options by size),
# the CGAL operation and its count, Open3D's operation and its count (or None).
REPAIRS = [
    ("orient: shuffled windings", "FixOrientation", "flipped", "shuffled", lambda n: ["--shuffle-windings"],
     "orient", "orient_polygon_soup", "reversed", ("orient_triangles", "triangles_changed"),
     "triangles flipped; half of the triangles turned at random (never the first)"),
    ("split non-manifold vertices", "FixNonManifoldVertices", "added", "nmv",
     lambda n: ["--nm-vertices", str(max(1, n // 1000))],
     "split", "duplicate_non_manifold_vertices", "vertices_added", None,
     "vertices added; a closed tetrahedron touching the torus at one vertex per 1000 triangles; "
     "CGAL's Surface_mesh is built halfedge by halfedge (not timed), its soup conversion refuses such a soup"),
    ("degenerate removal", "FixDegenerateTriangles", "removed", "thin",
     lambda n: ["--needles", str(max(2, n // 1000)), "--caps", str(max(1, n // 1000))],
     "degenerate", "remove_almost_degenerate_faces", "faces_removed", None,
     f"triangles removed; ours at {DEGENERATE_ANGLE:g} degrees, CGAL at the matching needle ratio "
     f"1/sin({DEGENERATE_ANGLE:g} deg) = {1 / math.sin(math.radians(DEGENERATE_ANGLE)):.2f} and cap angle "
     f"{180 - 2 * DEGENERATE_ANGLE:g} degrees, no collapse length limit; a needle pair and a cap per 1000 "
     "triangles (caps are flipped, not removed)"),
]


def pkg_flags(*args):
    return subprocess.run(["pkg-config", *args], stdout=subprocess.PIPE, text=True, check=False).stdout.split()


def build_peer_driver(name, peers_dir, build_dir):
    """bench/peers/NAME.cpp with the flags the peers' Makefile gives cgal_check (cgal_*) or
    open3d_check (open3d_*), against their common.hpp."""
    out = os.path.join(build_dir, "peers", name)
    source = os.path.join(ROOT, "bench", "peers", name + ".cpp")
    if os.path.exists(out) and os.path.getmtime(out) >= os.path.getmtime(source):
        return out
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if name.startswith("cgal"):
        flags, libs = ["-DCGAL_NDEBUG", "-frounding-math", *pkg_flags("--cflags", "eigen3")], ["-lmpfr", "-lgmp"]
    else:
        flags = ["-DFMT_SHARED", "-D_GLIBCXX_USE_CXX11_ABI=1", *pkg_flags("--cflags", "eigen3"),
                 *pkg_flags("--cflags", "fmt")]
        libs = ["-lOpen3D", *pkg_flags("--libs", "fmt")]
    log(f"building {name} (up to a minute)")
    run(["g++", "-std=c++17", "-O2", "-DNDEBUG", "-g0", *flags, "-I", peers_dir, "-o", out, source, *libs])
    return out


def build_cgal_repairs(peers_dir, build_dir):
    return build_peer_driver("cgal_repairs", peers_dir, build_dir)


def repair_results(tools, meshes, peers_out, peers_dir, build_dir, size, reuse):
    """{label: {"ours": ms, "one_core": ms, "count": n, peer: (ms, count)}} for the repair rows."""
    cgal = build_cgal_repairs(peers_dir, build_dir) if peers_dir else None
    o3d = os.path.join(peers_dir, "build", "open3d_check") if peers_dir else None
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else None
    results = {}
    for label, op, counter, kind, options, cgal_op, cgal_key, cgal_count, o3d_op, _ in REPAIRS:
        path = os.path.join(meshes, f"torus{size}_{kind}.ply")
        if not os.path.exists(path):
            log(f"generating {os.path.basename(path)}")
            run([tools["gen"], "--triangles", str(size), *options(size), "-o", path])
        log(f"ours: {op} on {os.path.basename(path)}")
        counts = {}
        r = {"ours": suite(tools["bench"], path, only=f"^{op}/", counters=counts).get(op)}
        r["count"] = counts.get(op, {}).get(counter)
        if one_core:
            r["one_core"] = suite(tools["bench"], path, only=f"^{op}/", prefix=one_core).get(op)
        if cgal:
            target = os.path.join(peers_out, f"{peer_name(path)}.cgal_repairs.json")
            if not (reuse and load_json(target)):
                log(f"CGAL {cgal_op} on {os.path.basename(path)}")
                text, _ = run([cgal, path, "--op", cgal_op, "--angle", str(DEGENERATE_ANGLE)])
                with open(target, "w") as fh:
                    fh.write(text)
            data = load_json(target)
            r["CGAL"] = (dig(data, "ops", cgal_key, "ms"), dig(data, "ops", cgal_key, cgal_count))
        if o3d and o3d_op and os.access(o3d, os.X_OK):
            target = os.path.join(peers_out, f"{peer_name(path)}.open3d_repairs.json")
            if not (reuse and load_json(target)):
                log(f"Open3D {o3d_op[0]} on {os.path.basename(path)} (half a minute at 5M)")
                text, _ = run([o3d, path, "--only", o3d_op[0]])
                with open(target, "w") as fh:
                    fh.write(text)
            data = load_json(target)
            r["Open3D"] = (dig(data, "ops", o3d_op[0], "ms"), dig(data, "ops", o3d_op[0], o3d_op[1]))
        results[label] = r
    return results


def load_json(path):
    try:
        with open(path) as fh:
            return json.load(fh)
    except (OSError, json.JSONDecodeError):
        return {}


def repair_section(size, results, missed, alone=False):
    cores = os.cpu_count()
    lines = [f"## Repairs at {size} base triangles", "",
             f"The repair library (`VexCld::Repair`) through `VexCldIndexedMesh`, each repair on a fresh "
             f"mesh of its own (not timed), mean of three runs; the peers once each, on the same file. "
             f"Measured {time.strftime('%Y-%m-%d')} on the machine above ({cores} cores). Ours reads a "
             "large `VexCldIndexedMesh` and sorts out its components and fans on up to 8 threads; "
             "\"one core\" is the same run pinned to one core (`taskset -c 0`). CGAL and Open3D's "
             "`OrientTriangles` run on one thread. The counts are what each changed."
             + (" Only this section was measured in this run (`--repairs-only`); the sections above are "
                "from the run named at the top." if alone else ""), "",
             "| operation | ours | ours, one core | Open3D | CGAL | ratio | target | counts: ours / Open3D / CGAL | note |",
             "|---|---|---|---|---|---|---|---|---|"]
    for label, _, _, _, _, _, _, _, _, note in REPAIRS:
        r = results.get(label, {})
        theirs = {p: r[p][0] for p in ("Open3D", "CGAL") if p in r and r[p][0] is not None}
        ratio = min(theirs.values()) / r["ours"] if theirs and r.get("ours") else None
        mark = ""
        if ratio is not None:
            target = OPERATION_TARGET
            mark = f"{target:g}: met" if ratio >= target else f"{target:g}: missed by {target / ratio:.2f}x"
            if ratio < target:
                missed.append((size, label, ratio, target))

        def count(v):
            return "-" if v is None else f"{v:.0f}"
        counts = " / ".join(count(x) for x in (r.get("count"), r.get("Open3D", (None, None))[1],
                                               r.get("CGAL", (None, None))[1]))
        lines.append(f"| {label} | {fmt(r.get('ours'))} | {fmt(r.get('one_core'))} | "
                     f"{fmt(theirs.get('Open3D'))} | {fmt(theirs.get('CGAL'))} | {fmt(ratio)} | {mark} | "
                     f"{counts} | {note} |")
    lines.append("")
    return lines


def splice_section(previous, section, head="\n## Repairs at "):
    """The table text with its section that starts with `head` replaced by `section` (or put
    before the scale, targets or notes section, whichever comes first)."""
    text = "\n".join(section).rstrip("\n") + "\n\n"
    if head in previous:
        begin = previous.index(head) + 1
        nxt = previous.find("\n## ", begin)
        end = nxt + 1 if nxt >= 0 else len(previous)
        return previous[:begin] + text + previous[end:]
    for marker in ("\n## Scale", "\n## Targets", "\n## Notes"):
        if marker in previous:
            at = previous.index(marker) + 1
            return previous[:at] + text + previous[at:]
    return previous.rstrip("\n") + "\n\n" + text


# ---------------------------------------------------------------------------------------------
# The tolerance weld and hole filling against their counterparts

# Each corner of the soup moves by up to this fraction of the diagonal; the weld joins within
# the second (so copies, at most twice the first apart, join; torus vertices stay apart).
WELD_JITTER = 1e-6
WELD_TOLERANCE = 1e-5
WELD_HOLES_HEAD = "\n## Tolerance weld and hole filling at "


def holes_for(size):
    return max(1, size // 1000)


def weld_holes_meshes(gen, meshes, size):
    """{"weld": (path, report), "holes": (path, report)}: the jittered soup and the holed torus."""
    return generate_files(gen, meshes, size, {
        "weld": (f"torus{size}_jittered.ply", ["--soup", "--jitter", f"{WELD_JITTER:g}"]),
        "holes": (f"torus{size}_holes.ply", ["--holes", str(holes_for(size))])})


def vexcld_clean_json(vexcld, path, work, steps, runs=2):
    """`vexcld clean --json` of one file: (report, least wall ms of `runs`); the output removed."""
    cleaned = os.path.join(work, "cleaned_" + os.path.basename(path))
    cmd = [vexcld, "clean", path, "-o", cleaned, "--force", "--quiet", "--json", *steps]
    walls, report = [], None
    for _ in range(runs):
        text, wall = run(cmd)
        walls.append(wall)
        report = json.loads(text)
    if os.path.exists(cleaned):
        os.remove(cleaned)
    return report, min(walls)


def meshlab_script(path, filter_xml, measures):
    with open(path, "w") as fh:
        fh.write("<!DOCTYPE FilterScript>\n<FilterScript>\n" + filter_xml
                 + (' <filter name="Compute Topological Measures"/>\n' if measures else "") + "</FilterScript>\n")


def meshlab_log_number(data, prefix, index=0):
    """The index-th number of the first log line of a meshlab_check.sh output that starts with prefix."""
    for line in (data or {}).get("log", []):
        if line.startswith(prefix):
            numbers = [int(w) for w in line.replace(":", " ").split() if w.isdigit()]
            return numbers[index] if len(numbers) > index else None
    return None


def run_meshlab(peers_dir, path, target, filter_xml, reuse):
    """MeshLab on one file: the timed run without measures, and a second run with Compute
    Topological Measures after the filter for the counts. {} when MeshLab is not installed."""
    script = os.path.join(peers_dir, "meshlab_check.sh") if peers_dir else None
    if not script or not os.path.exists(script) or not shutil.which("meshlabserver"):
        return {}
    results = {}
    for label, measures in (("timed", False), ("counts", True)):
        out = target.replace(".json", f"_{label}.json")
        if not (reuse and load_json(out)):
            mlx = out.replace(".json", ".mlx")
            meshlab_script(mlx, filter_xml, measures)
            log(f"MeshLab ({label}) on {os.path.basename(path)}")
            text, _ = run(["bash", script, path, "--script", mlx], ok=(0, 2))
            with open(out, "w") as fh:
                fh.write(text)
        results[label] = load_json(out)
    return results


def weld_holes_results(tools, meshes, peers_out, peers_dir, build_dir, size, reuse):
    files = weld_holes_meshes(tools["gen"], meshes, size)
    one_core = ["taskset", "-c", "0"] if shutil.which("taskset") else None
    work = os.path.dirname(meshes)
    r = {"files": files}
    # Ours: the library on the file's arrays, then the command end to end.
    os.environ["VEXCLD_BENCH_WELD_TOLERANCE"] = f"{WELD_TOLERANCE:g}"
    for kind, op, only in (("weld", "WeldPointsWithin", "^WeldPointsWithin/"),
                           ("holes", "FixHoles", "^(FixHoles/|GetBoundaryLoops$)")):
        path = files[kind][0]
        log(f"ours: {op} on {os.path.basename(path)}")
        counters = {}
        ms = suite(tools["bench"], path, only=only, counters=counters)
        r[kind] = {"ours": ms.get(op), "loops_ms": ms.get("GetBoundaryLoops"), "counters": counters.get(op, {})}
        if one_core:
            r[kind]["one_core"] = suite(tools["bench"], path, only=f"^{op}/", prefix=one_core).get(op)
    log("ours: vexcld clean --steps weld --weld-tolerance")
    r["weld"]["command"] = vexcld_clean_json(tools["vexcld"], files["weld"][0], work,
                                             ["--steps", "weld", "--weld-tolerance", f"{WELD_TOLERANCE:g}d"])
    log("ours: vexcld clean --steps fill-holes")
    r["holes"]["command"] = vexcld_clean_json(tools["vexcld"], files["holes"][0], work, ["--steps", "fill-holes"])
    if not peers_dir:
        return r
    # Open3D's MergeCloseVertices and CGAL's triangulate_hole.
    for kind, driver, options, suffix in (
            ("weld", "open3d_weld", ["--eps-diagonal", f"{WELD_TOLERANCE:g}"], "open3d_weld"),
            ("holes", "cgal_repairs", ["--op", "holes"], "cgal_holes")):
        path = files[kind][0]
        target = os.path.join(peers_out, f"{peer_name(path)}.{suffix}.json")
        if not (reuse and load_json(target)):
            exe = build_peer_driver(driver, peers_dir, build_dir)
            log(f"{driver} on {os.path.basename(path)} (a minute or more at 5M)")
            text, _ = run([exe, path, *options])
            with open(target, "w") as fh:
                fh.write(text)
        r[kind]["Open3D" if kind == "weld" else "CGAL"] = load_json(target)
    # MeshLab: the threshold is absolute, from the bounds the command saw.
    bounds = r["weld"]["command"][0]["before"]["bounds"]
    diagonal = math.dist(bounds["min"], bounds["max"])
    eps = WELD_TOLERANCE * diagonal
    r["weld"]["MeshLab"] = run_meshlab(
        peers_dir, files["weld"][0], os.path.join(peers_out, f"{peer_name(files['weld'][0])}.meshlab_weld.json"),
        f' <filter name="Merge Close Vertices">\n  <Param type="RichAbsPerc" value="{eps!r}" min="0" '
        f'max="{diagonal!r}" name="Threshold"/>\n </filter>\n', reuse)
    r["holes"]["MeshLab"] = run_meshlab(
        peers_dir, files["holes"][0], os.path.join(peers_out, f"{peer_name(files['holes'][0])}.meshlab_holes.json"),
        ' <filter name="Close Holes">\n  <Param type="RichInt" value="1000000" name="MaxHoleSize"/>\n'
        '  <Param type="RichBool" value="false" name="Selected"/>\n'
        '  <Param type="RichBool" value="false" name="NewFaceSelected"/>\n'
        '  <Param type="RichBool" value="true" name="SelfIntersection"/>\n </filter>\n', reuse)
    return r


def target_mark(size, label, ratio, missed, target=OPERATION_TARGET):
    """The target column for a ratio ("" without one); a miss is added to `missed`."""
    if ratio is None:
        return ""
    if ratio < target:
        missed.append((size, label, ratio, target))
        return f"{target:g}: missed by {target / ratio:.2f}x"
    return f"{target:g}: met"


def weld_holes_section(size, r, missed, alone=False):
    cores = os.cpu_count()
    weld, holes = r["weld"], r["holes"]
    wgen, hgen = r["files"]["weld"][1], r["files"]["holes"][1]
    meshlab = bool(weld.get("MeshLab") or holes.get("MeshLab"))
    lines = [f"{WELD_HOLES_HEAD.lstrip()}{size} base triangles", "",
             f"The weld: a soup of the {wgen.get('base_triangles')}-triangle torus ({wgen.get('vertices')} points, three "
             f"per triangle), every point moved on its own by up to {WELD_JITTER:g} of the bounding-box diagonal "
             f"(`vexcld-genmesh --soup --jitter {WELD_JITTER:g}`, a double-precision PLY), welded within "
             f"{WELD_TOLERANCE:g} of the diagonal; the {wgen.get('welded_vertices')} vertices of the torus are the "
             "answer. Hole filling: the torus with "
             f"{hgen.get('injected', {}).get('holes')} holes cut into it (`--holes`: around each seed vertex, the "
             f"triangles of the seed and its neighbours; {hgen.get('triangles')} triangles left, "
             f"{hgen.get('expected', {}).get('free_edges')} free edges, loops of 12 edges), every loop filled. "
             f"Measured {time.strftime('%Y-%m-%d')} on the machine above ({cores} cores). Library rows: ours "
             "through the library (`WeldPointsWithin` on the file's point array, up to 8 threads, with the "
             "corners renumbered and the points compacted; `FixHoles` on a `VexCldIndexedMesh` built before the "
             'clock starts), mean of three runs; "one core" pinned with `taskset -c 0`. Open3D\'s '
             "`MergeCloseVertices` (its neighbour search on all cores) and CGAL's `triangulate_hole` over the "
             "cycles of `extract_boundary_cycles` (one thread, on a `Surface_mesh` built before the clock) once "
             "each, only the call timed. MeshLab is a whole process: its library figure is the filter's estimate "
             "(the run minus a run that only loads the file), its end-to-end figure the whole run (load and "
             "filter, no save). Command rows: `vexcld clean` read, repair and write, least of two runs; Open3D: "
             "load + merge; CGAL: load + mesh build + filling."
             + ("" if meshlab else " MeshLab could not be run here (no `meshlabserver`).")
             + (" Only this section was measured in this run (`--weld-holes-only`); the sections above are "
                "from the runs they name." if alone else ""), "",
             "| operation | ours | ours, one core | Open3D | CGAL | MeshLab | ratio | target | result: ours / Open3D / CGAL / MeshLab | note |",
             "|---|---|---|---|---|---|---|---|---|---|"]

    o3d = dig(weld, "Open3D", "ops", "merge_close_vertices") or {}
    o3d_load = dig(weld, "Open3D", "load_ms")
    ml_w = weld.get("MeshLab", {})
    wc, _ = weld["command"]
    ml_w_loaded = dig(ml_w, "counts", "vertices")
    ml_w_merged = meshlab_log_number(ml_w.get("counts"), "Successfully merged")
    ml_w_after = meshlab_log_number(ml_w.get("counts"), "V:")
    cg = dig(holes, "CGAL", "ops", "triangulate_hole") or {}
    cg_pre = total(dig(holes, "CGAL", "load_ms"), dig(holes, "CGAL", "ops", "polygon_soup_to_polygon_mesh", "ms"))
    ml_h = holes.get("MeshLab", {})
    hc, _ = holes["command"]
    fill_step = next((s for s in hc.get("steps", []) if s.get("step") == "fill-holes"), {})
    ml_closed = meshlab_log_number(ml_h.get("counts"), "Closed")
    ml_added = meshlab_log_number(ml_h.get("counts"), "Closed", 1)
    ml_open = meshlab_log_number(ml_h.get("counts"), "Mesh has")

    def count(v):
        return "-" if v is None else f"{v:.0f}" if isinstance(v, (int, float)) else str(v)

    def closed(v):
        return None if v is None else ("closed" if v else "open")

    weld_step = next((s for s in wc.get("steps", []) if s.get("step") == "weld"), {})
    wc_counters = weld.get("counters", {})
    hc_counters = holes.get("counters", {})
    hole_ours = (f"{count(hc_counters.get('filled'))} filled, +{count(hc_counters.get('added'))}, "
                 + ("closed" if hc_counters.get("free_edges_after") == 0 else "open"))
    hole_cmd = (f"{count(fill_step.get('found'))} found, +{count(fill_step.get('triangles_added'))}, "
                + closed(dig(hc, "after", "watertight") is True) if fill_step else "-")
    hole_cgal = (f"{count(cg.get('holes_filled'))} filled, +{count(cg.get('faces_added'))}, {closed(cg.get('closed'))}"
                 if cg else "-")
    hole_ml = (f"{count(ml_closed)} filled, +{count(ml_added)}, " + ("closed" if ml_open == 0 else "open")
               if ml_closed is not None else "-")
    ml_w_ms = dig(ml_w, "timed", "filters_ms_estimate")
    ml_h_ms = dig(ml_h, "timed", "filters_ms_estimate")
    rows = [
        ("tolerance weld (library)", weld.get("ours"), weld.get("one_core"),
         {"Open3D": o3d.get("ms"), "MeshLab": ml_w_ms},
         [wc_counters.get("vertices"), o3d.get("vertices_after"), None,
          ml_w_after if ml_w_after is not None else total(ml_w_loaded, -ml_w_merged if ml_w_merged else None)],
         "vertices after; ours: the weld's map applied to the arrays"),
        ("tolerance weld: `vexcld clean --steps weld --weld-tolerance 1e-5d`", wc and r["weld"]["command"][1], None,
         {"Open3D": total(o3d_load, o3d.get("ms")), "MeshLab": dig(ml_w, "timed", "wall_ms_total")},
         [dig(wc, "after", "vertices"), o3d.get("vertices_after"), None, ml_w_after],
         f"vertices after; ours reads, welds and writes the PLY, and runs every check before and after "
         f"(as `clean` always does); the weld step is {fmt(weld_step.get('time_ms'))} ms of it. The peers read "
         "and weld"),
        ("hole filling (library)", holes.get("ours"), holes.get("one_core"),
         {"CGAL": cg.get("ms"), "MeshLab": ml_h_ms}, [hole_ours, None, hole_cgal, hole_ml],
         f"holes filled, triangles added, closed after; ours: `FixHoles`, of which finding the loops "
         f"(`GetBoundaryLoops`) {fmt(holes.get('loops_ms'))} ms; CGAL finds its cycles on the halfedges it has"),
        ("hole filling: `vexcld clean --steps fill-holes`", r["holes"]["command"][1], None,
         {"CGAL": total(cg_pre, cg.get("ms")), "MeshLab": dig(ml_h, "timed", "wall_ms_total")},
         [hole_cmd, None, hole_cgal, hole_ml],
         f"ours reads, fills and writes the PLY, and runs every check before and after; the fill-holes step is "
         f"{fmt(fill_step.get('time_ms'))} ms of it. The peers read and fill (CGAL: load + mesh build + filling)"),
    ]
    for label, mine, one, theirs, results, note in rows:
        known = [v for v in theirs.values() if v is not None]
        ratio = min(known) / mine if known and mine else None
        mark = target_mark(size, label, ratio, missed)
        lines.append(f"| {label} | {fmt(mine)} | {fmt(one)} | {fmt(theirs.get('Open3D'))} | {fmt(theirs.get('CGAL'))} "
                     f"| {fmt(theirs.get('MeshLab'))} | {fmt(ratio)} | {mark} | "
                     + " / ".join(count(v) for v in results) + f" | {note} |")
    lines.append("")
    return lines


# ---------------------------------------------------------------------------------------------
# A mesh with per-vertex normals and colours: reading it, and cleaning it end to end

ATTRIBUTES_HEAD = "\n## Attributes at "
# The steps of `vexcld clean` that match Open3D's four removals: merging equal points, dropping
# triangles with a repeated vertex, and dropping duplicated triangles.
MATCHING_STEPS = "weld,corrupted,duplicated"
READ_RUNS = 3
PLY_TYPES = {"char": "b", "int8": "b", "uchar": "B", "uint8": "B", "short": "h", "int16": "h",
             "ushort": "H", "uint16": "H", "int": "i", "int32": "i", "uint": "I", "uint32": "I",
             "float": "f", "float32": "f", "double": "d", "float64": "d"}


def count_ply_attributes(path):
    """What a binary little-endian PLY's vertex element holds: {"vertices", "faces", "normals"
    (records whose nx, ny, nz are of unit length within 1e-3), "colours" (records with red, green
    and blue), "normal_type"}. The vertex element must come first and hold no lists."""
    with open(path, "rb") as fh:
        header = []
        while True:
            line = fh.readline()
            if not line:
                raise SystemExit(f"{path}: no end_header")
            line = line.decode("ascii", "replace").strip()
            header.append(line)
            if line == "end_header":
                break
        if "format binary_little_endian 1.0" not in header:
            raise SystemExit(f"{path}: not a binary little-endian PLY")
        elements, current = [], None
        for line in header:
            words = line.split()
            if words[:1] == ["element"]:
                current = (words[1], int(words[2]), [])
                elements.append(current)
            elif words[:1] == ["property"] and current is not None:
                current[2].append(words[1:])
        if not elements or elements[0][0] != "vertex" or any(p[0] == "list" for p in elements[0][2]):
            raise SystemExit(f"{path}: the vertex element does not come first with fixed-size properties")
        _, count, props = elements[0]
        names = [p[1] for p in props]
        layout = struct.Struct("<" + "".join(PLY_TYPES[p[0]] for p in props))
        data = fh.read(layout.size * count)
    faces = next((n for name, n, _ in elements if name == "face"), 0)
    result = {"vertices": count, "faces": faces, "normals": 0, "colours": 0, "normal_type": None}
    if all(c in names for c in ("red", "green", "blue")):
        result["colours"] = count
    if all(c in names for c in ("nx", "ny", "nz")):
        at = [names.index(c) for c in ("nx", "ny", "nz")]
        result["normal_type"] = props[at[0]][0]
        unit = 0
        for record in layout.iter_unpack(data):
            length = math.sqrt(sum(record[k] * record[k] for k in at))
            unit += abs(length - 1.0) <= 1e-3
        result["normals"] = unit
    return result


def attributes_mesh(gen, meshes, size):
    return generate_files(gen, meshes, size, {
        "attributes": (f"torus{size}_attributes.ply", ["--defects", "--attributes"])})["attributes"]


def timed_run_with_output(cmd, output, runs=2):
    """Least wall ms of `runs` runs of a command that writes `output`, the stdout of that run, and
    the attributes counted in the output (the file then removed)."""
    best, text = None, ""
    for _ in range(runs):
        out, wall = run(cmd)
        if best is None or wall < best:
            best, text = wall, out
    counts = count_ply_attributes(output)
    os.remove(output)
    return best, text, counts


def attributes_results(tools, meshes, peers_out, peers_dir, build_dir, size, reuse):
    path, report = attributes_mesh(tools["gen"], meshes, size)
    work = os.path.dirname(meshes)
    r = {"file": path, "report": report, "input": count_ply_attributes(path)}
    # The read rows: least of three suite runs, each read into fresh arrays (at 5M a run is one or
    # two iterations, so page faults and the machine's load move single figures a lot).
    log(f"ours: Load and BuildIndexedMeshWithAttributes on {os.path.basename(path)} (three runs)")
    r["ops"] = {}
    for _ in range(READ_RUNS):
        for op, ms in suite(tools["bench"], path, only="^(Load|BuildIndexedMesh|BuildIndexedMeshWithAttributes)$").items():
            r["ops"][op] = min(ms, r["ops"].get(op, ms))
    r["clean"] = {}
    for label, steps in (("default", []), ("matching", ["--steps", MATCHING_STEPS])):
        output = os.path.join(work, f"cleaned_{label}_" + os.path.basename(path))
        log(f"ours: vexcld clean {' '.join(steps)} on {os.path.basename(path)}")
        wall, text, counts = timed_run_with_output(
            [tools["vexcld"], "clean", path, "-o", output, "--force", "--quiet", "--json", *steps], output)
        r["clean"][label] = {"wall_ms": wall, "report": json.loads(text), "written": counts}
    if not peers_dir:
        return r
    target = os.path.join(peers_out, f"{peer_name(path)}.open3d_attributes.json")
    if not (reuse and load_json(target)):
        exe = build_peer_driver("open3d_attributes", peers_dir, build_dir)
        output = os.path.join(work, "open3d_cleaned_" + os.path.basename(path))
        log(f"open3d_attributes on {os.path.basename(path)}")
        loads = [json.loads(run([exe, path])[0])["load_ms"] for _ in range(READ_RUNS)]
        wall, text, counts = timed_run_with_output([exe, path, "-o", output], output)
        with open(target, "w") as fh:
            json.dump({"wall_ms": wall, "load_ms": min(loads), "driver": json.loads(text), "written": counts}, fh)
    r["Open3D"] = load_json(target)
    return r


def attributes_section(size, r, missed, alone=False):
    cores = os.cpu_count()
    gen, o3d = r["report"], r.get("Open3D", {})
    drv = o3d.get("driver", {})
    ops, inp = r["ops"], r["input"]
    default, matching = r["clean"]["default"], r["clean"]["matching"]

    def written(w):
        if not w:
            return "-"
        return (f"{w['vertices']} v / {w['faces']} t; normals {w['normals']} ({w['normal_type']}), "
                f"colours {w['colours']}")

    def step_ms(report, name):
        return next((s.get("time_ms") for s in report.get("steps", []) if s.get("step") == name), None)

    o3d_clean = total(*[dig(drv, "ops", k, "ms") for k in (
        "remove_duplicated_vertices", "remove_duplicated_triangles", "remove_degenerate_triangles",
        "remove_unreferenced_vertices")])
    lines = [f"{ATTRIBUTES_HEAD.lstrip()}{size} base triangles", "",
             f"The defect torus (`vexcld-genmesh --defects --attributes`: {gen.get('triangles')} triangles, "
             f"{gen.get('vertices')} vertices) with a float normal (nx, ny, nz) and a uchar colour (red, green, "
             f"blue) per vertex, a binary PLY; the file holds {inp['normals']} unit normals and {inp['colours']} "
             f"colours. Measured {time.strftime('%Y-%m-%d')} on the machine above ({cores} cores). Read rows: "
             "ours through the library (`ReadMesh` into `MeshData`, then a `VexCldIndexedMesh` built with "
             "`SetAttributes` over the vertex columns, copied out of the file before the clock starts), the "
             "least of three runs of the suite; Open3D's `io::ReadTriangleMesh` of the same file (vertices, "
             "triangles, vertex normals and colours), the least of three runs of its driver. Clean rows: whole "
             "processes, read + clean + write of a binary PLY, least of two runs each; ours `vexcld clean`, which also runs every check before and "
             "after; Open3D: load, `RemoveDuplicatedVertices`, `RemoveDuplicatedTriangles`, "
             "`RemoveDegenerateTriangles`, `RemoveUnreferencedVertices` and `WriteTriangleMesh` "
             "(bench/peers/open3d_attributes.cpp). The written files' normals (of unit length) and colours are "
             "counted from the files."
             + (" Only this section was measured in this run (`--attributes-only`); the sections above are "
                "from the runs they name." if alone else ""), "",
             "| operation | ours | Open3D | ratio | target | result: ours / Open3D | note |",
             "|---|---|---|---|---|---|---|"]
    load, build_attr = ops.get("Load"), ops.get("BuildIndexedMeshWithAttributes")
    o3d_counts = (f"{drv.get('vertices')} v, {drv.get('vertex_normals')} normals, {drv.get('vertex_colours')} colours"
                  if drv else "-")
    rows = [
        ("read the PLY with normals and colours", load, o3d.get("load_ms"),
         [f"{gen.get('vertices')} v, columns kept", o3d_counts], "ours: `ReadMesh` into `MeshData`"),
        ("read + build `VexCldIndexedMesh` with its attribute columns", total(load, build_attr), o3d.get("load_ms"),
         ["-", o3d_counts],
         f"the build alone {fmt(build_attr)} ms ({fmt(ops.get('BuildIndexedMesh'))} ms without the columns); "
         "Open3D's mesh is its arrays as read"),
        ("`vexcld clean` end to end, default steps", default["wall_ms"], o3d.get("wall_ms"),
         [written(default["written"]), written(o3d.get("written"))],
         "ours also splits non-manifold vertices, orients, looks for degenerate and multi-layer triangles "
         f"(steps: weld {fmt(step_ms(default['report'], 'weld'))} ms, orient "
         f"{fmt(step_ms(default['report'], 'orient'))} ms); Open3D in process: load "
         f"{fmt(dig(drv, 'load_ms'))}, removals {fmt(o3d_clean)}, write {fmt(dig(drv, 'ops', 'write', 'ms'))} ms"),
        (f"`vexcld clean --steps {MATCHING_STEPS}` end to end", matching["wall_ms"], o3d.get("wall_ms"),
         [written(matching["written"]), written(o3d.get("written"))],
         "the steps that match Open3D's removals; Open3D keeps reversed copies of a triangle, ours removes "
         "them; ours writes float normals as read, Open3D doubles"),
    ]
    for label, mine, theirs, results, note in rows:
        ratio = theirs / mine if theirs and mine else None
        mark = target_mark(size, label, ratio, missed)
        lines.append(f"| {label} | {fmt(mine)} | {fmt(theirs)} | {fmt(ratio)} | {mark} | "
                     + " / ".join(results) + f" | {note} |")
    lines.append("")
    return lines


# ---------------------------------------------------------------------------------------------
# The table


def fmt(v):
    if v is None:
        return "-"
    if v >= 100:
        return f"{v:.0f}"
    return f"{v:.1f}" if v >= 10 else f"{v:.2f}"


def check_equivalents(o3d, cg):
    """{peer: ms} of Open3D's and CGAL's load plus their counterparts of `vexcld check`'s queries."""
    def o3(k):
        return dig(o3d, "ops", k, "ms")

    def cgs(k):
        return dig(cg, "soup", k, "ms")
    cg_mesh = [dig(cg, "mesh", k, "ms") for k in ("connected_components", "non_manifold_vertices",
                                                  "degenerate_faces", "needles", "caps", "border_edges")]
    return {"Open3D": total(dig(o3d, "load_ms"), *[o3(k) for k in (
                "remove_duplicated_triangles", "remove_degenerate_triangles", "remove_duplicated_vertices",
                "get_non_manifold_edges", "get_non_manifold_and_border_edges", "get_non_manifold_vertices",
                "cluster_connected_triangles", "is_orientable")]),
            "CGAL": total(dig(cg, "load_ms"), cgs("merge_duplicate_points"), cgs("merge_duplicate_polygons"),
                          cgs("orient_polygon_soup"), dig(cg, "soup", "polygon_soup_to_polygon_mesh", "ms"),
                          *cg_mesh)}


def rows_for(files, our, peers_out):
    """Rows (operation, ours ms, {peer: ms}, target ratio or None, note) for one size."""
    d, s, lay = our["defects"]["ops"], our["stl"]["ops"], our["layers"]["ops"]
    ply, stl = files["defects"][0], files["stl"][0]
    o3d = load_peer(peers_out, ply, "open3d")
    cg = load_peer(peers_out, ply, "cgal")
    ml = load_peer(peers_out, ply, "meshlab")
    o3d_stl = load_peer(peers_out, stl, "open3d")
    o3d_raw = load_peer(peers_out, stl, "open3d", raw=True)
    cg_raw = load_peer(peers_out, stl, "cgal", raw=True)
    ml_stl = load_peer(peers_out, stl, "meshlab")
    adm = load_peer(peers_out, stl, "admesh")
    o3d_obj = load_peer(peers_out, files["obj"][0], "open3d")
    o3d_off = load_peer(peers_out, files["off"][0], "open3d")
    cg_build = dig(cg, "soup", "polygon_soup_to_polygon_mesh", "ms")

    def o3(*k):
        return dig(o3d, "ops", *k, "ms")

    def cgs(op, data=cg):
        return dig(data, "soup", op, "ms")

    def cgm(*ops):  # CGAL mesh operations need the Surface_mesh built first
        return total(cg_build, *[dig(cg, "mesh", op, "ms") for op in ops])

    built = "CGAL: mesh build + operation"
    op, rd = OPERATION_TARGET, None
    rows = [
        ("read binary PLY", d.get("Load"), {"Open3D": dig(o3d, "load_ms"), "CGAL": dig(cg, "load_ms")},
         BINARY_READER_TARGET, "ratio against Open3D's reader"),
        ("read binary STL (as a soup)", s.get("Load"),
         {"Open3D": dig(o3d_stl, "load_ms"), "CGAL": dig(load_peer(peers_out, stl, "cgal"), "load_ms")},
         BINARY_READER_TARGET, "ratio against Open3D's reader; both peers' readers also join points"),
        ("read OBJ (text)", our["obj"]["ops"].get("Load"), {"Open3D": dig(o3d_obj, "load_ms")},
         TEXT_READER_TARGET, ""),
        ("read OFF (text)", our["off"]["ops"].get("Load"), {"Open3D": dig(o3d_off, "load_ms")},
         TEXT_READER_TARGET, ""),
        ("free edges", d.get("GetFreeEdges"),
         {"Open3D": o3("get_non_manifold_and_border_edges"), "CGAL": cgm("border_edges")}, op,
         "Open3D: border and non-manifold edges; " + built),
        ("non-manifold edges", d.get("GetNonManifoldEdges"), {"Open3D": o3("get_non_manifold_edges")}, op, ""),
        ("free vertices", d.get("GetFreeVertices"), {}, rd, "no counterpart"),
        ("non-referenced vertices", d.get("GetNonReferencedVertices"),
         {"Open3D": o3("remove_unreferenced_vertices")}, op, "Open3D removes them"),
        ("connected zones", d.get("GetConnectedZones"),
         {"Open3D": o3("cluster_connected_triangles"), "CGAL": cgm("connected_components")}, op, built),
        ("oriented zones", d.get("GetOrientedZones"),
         {"Open3D": o3("is_orientable"), "CGAL": cgs("orient_polygon_soup")}, op, "peers: orientation check"),
        ("non-orientable triangles", d.get("GetNonOrientableTriangles"),
         {"Open3D": o3("is_orientable"), "CGAL": cgs("orient_polygon_soup")}, op, "peers: orientation check"),
        ("duplicated triangles", d.get("GetDuplicatedTriangles"),
         {"Open3D": o3("remove_duplicated_triangles"), "CGAL": cgs("merge_duplicate_polygons")}, op,
         "peers find and remove; Open3D ignores reversed copies"),
        ("duplicated triangles: find + remove", d.get("FindAndFixDuplicatedTriangles"),
         {"Open3D": o3("remove_duplicated_triangles"), "CGAL": cgs("merge_duplicate_polygons")}, op, ""),
        ("multi-layer triangles (two layers)", lay.get("GetMultiLayerTriangles"), {}, rd,
         "no counterpart; on the stacked torus"),
        ("corrupted triangles", d.get("GetCorruptedTriangles"),
         {"Open3D": o3("remove_degenerate_triangles"), "CGAL": cgm("degenerate_faces")}, op,
         "Open3D finds and removes; " + built),
        ("corrupted triangles: find + remove", d.get("FindAndFixCorruptedTriangles"),
         {"Open3D": o3("remove_degenerate_triangles"), "CGAL": cgm("remove_degenerate_faces")}, op, built),
        ("non-manifold vertices", d.get("GetNonManifoldVertices"),
         {"Open3D": o3("get_non_manifold_vertices"), "CGAL": cgm("non_manifold_vertices")}, op, built),
        ("confused points (PLY)", d.get("GetConfusedPoints"),
         {"Open3D": o3("remove_duplicated_vertices"), "CGAL": cgs("merge_duplicate_points")}, op,
         "peers find and merge"),
        ("confused points: find + merge (PLY)", d.get("FindAndFixConfusedPoints"),
         {"Open3D": o3("remove_duplicated_vertices"), "CGAL": cgs("merge_duplicate_points")}, op, ""),
        ("weld the STL soup: find + merge confused points", s.get("FindAndFixConfusedPoints"),
         {"Open3D": dig(o3d_raw, "ops", "remove_duplicated_vertices", "ms"),
          "CGAL": cgs("merge_duplicate_points", cg_raw)}, op, "peers on the same soup (raw STL loader)"),
        ("longest edge", d.get("GetMaxEdgeLength"), {}, rd, "no counterpart"),
        ("long-edge triangles", d.get("GetLongEdgesTriangles"), {}, rd, "no counterpart"),
        ("small-angle triangles", d.get("GetSmallAnglesTriangles"), {"CGAL": cgm("needles", "caps")}, op,
         "CGAL: mesh build + needles + caps"),
        ("small angles: find + collapse", d.get("FindAndCollapseSmallAngles"), {}, rd, "no counterpart"),
        ("`vexcld check` end to end (PLY)", our["defects"]["check_ms"],
         dict(check_equivalents(o3d, cg), MeshLab=dig(ml, "wall_ms_total")), op,
         "whole process; peers: load + their equivalent checks (MeshLab: whole process)"),
        ("`vexcld check` end to end (STL) against ADMesh", our["stl"]["check_ms"],
         {"ADMesh": dig(adm, "wall_ms_total")}, op,
         "whole processes on the same binary STL; ADMesh: its whole pass (matching, repairs, statistics), "
         "no output written"),
        ("`vexcld check` end to end (STL) against load + checks", our["stl"]["check_ms"],
         check_equivalents(o3d_stl, load_peer(peers_out, stl, "cgal")), CHECK_PEER_TARGET,
         "whole process; peers: their STL loader (which joins points) + their equivalent checks"),
        ("`vexcld clean` end to end (STL)", our["stl"]["clean_ms"],
         {"ADMesh": dig(adm, "wall_ms_total"), "MeshLab": dig(ml_stl, "wall_ms_total")}, rd,
         "whole processes, read + repair + write"),
    ]
    memory = {}
    for kind, peers in (("defects", (("Open3D", o3d), ("CGAL", cg), ("MeshLab", ml))),
                        ("stl", (("Open3D", o3d_stl), ("CGAL", load_peer(peers_out, stl, "cgal")),
                                 ("MeshLab", ml_stl), ("ADMesh", adm)))):
        triangles = our[kind]["check"].get("triangles") or 1
        memory[kind] = {"ours": our[kind]["check_mb"] * 2**20 / triangles}
        for peer, data in peers:
            if dig(data, "peak_rss_mb") is not None:
                memory[kind][peer] = data["peak_rss_mb"] * 2**20 / triangles
    return rows, memory


def upper_mark(size, label, value, missed, limit=CHECK_BYTES_PER_TRIANGLE):
    """The target column of a figure that must stay at most `limit` (memory, growth)."""
    if value <= limit:
        return f"{limit:g}: met"
    missed.append((size, label, value, limit))
    return f"{limit:g}: missed by {value / limit:.2f}x"


def section(size, files, our, peers_out, missed):
    rows, memory = rows_for(files, our, peers_out)
    d = our["defects"]
    lines = [f"## {size} base triangles ({d['check'].get('triangles')} with the defects)", "",
             "| operation | ours | " + " | ".join(PEERS) + " | ratio | target | note |",
             "|---|---|" + "---|" * len(PEERS) + "---|---|---|",
             f"| build `VexCldIndexedMesh` | {fmt(d['ops'].get('BuildIndexedMesh'))} | "
             + " | ".join("-" for _ in PEERS) + " | | | not part of the rows below |"]
    for name, mine, theirs, target, note in rows:
        known = [v for v in theirs.values() if v is not None]
        ratio = min(known) / mine if known and mine else None
        mark = target_mark(size, name, ratio, missed, target) if target is not None else ""
        lines.append(f"| {name} | {fmt(mine)} | " + " | ".join(fmt(theirs.get(p)) for p in PEERS)
                     + f" | {fmt(ratio)} | {mark} | {note} |")
    for kind, label in (("defects", "PLY"), ("stl", "STL")):
        ours_b = memory[kind]["ours"]
        mark = "-: from 1M up"
        if size >= TARGETS_FROM:
            mark = upper_mark(size, f"peak memory of check ({label}), bytes per triangle", ours_b, missed)
        lines.append(f"| peak memory of `vexcld check` ({label}), bytes per triangle | {fmt(ours_b)} | "
                     + " | ".join(fmt(memory[kind].get(p)) for p in PEERS)
                     + f" | | {mark} | peers: peak of their driver (ADMesh: its whole pass); lower is better |")
    jobs = d["check_ms"] and d["check_serial_ms"] / d["check_ms"]
    jobs_mark = (target_mark(size, "check --jobs against one job", jobs, missed, target=JOBS_TARGET)
                 if size >= TARGETS_FROM else "-: from 1M up")
    lines.append(f"| `vexcld check` (PLY), one job / all cores | {fmt(d['check_serial_ms'])} / {fmt(d['check_ms'])} | "
                 + " | ".join("-" for _ in PEERS) + f" | {fmt(jobs)} | {jobs_mark} | "
                 f"`--jobs 1` against the default (one job per core, {os.cpu_count()} here); the ratio is the speed-up |")
    lines.append("")
    lines.append(f"`vexcld check` with one thread: {fmt(d['check_serial_ms'])} ms; "
                 f"`vexcld clean` of the STL: peak {fmt(our['stl']['clean_mb'])} MB.")
    bad = [f"{k}: {m}" for k in ("clean", "defects", "layers") for m in our[k]["mismatches"]]
    lines.append("Counts found by `vexcld check` on the clean, defect and stacked tori against those "
                 "the generator reports: "
                 + ("all agree." if not bad else "; ".join(bad)))
    lines.append("")
    return lines


def scale_section(sizes, results, missed):
    lo, hi = sizes[0], sizes[-1]
    lines = [f"## Scale: ns per triangle at {lo} and {hi} base triangles", "",
             "Defect torus (PLY) unless said; the weld is on the STL soup, the multi-layer query on the "
             "stacked torus.", "",
             "| operation | ns/triangle small | ns/triangle large | large / small | target |",
             "|---|---|---|---|---|"]
    # The merge alone scales with the number of confused points, not of triangles.
    entries = [(op, "defects") for op in results[hi]["defects"]["ops"] if op != "FixConfusedPoints"]
    entries += [("FindAndFixConfusedPoints", "stl"), ("Load", "stl"), ("GetMultiLayerTriangles", "layers")]
    for op, kind in entries:
        a, b = results[lo][kind]["ops"].get(op), results[hi][kind]["ops"].get(op)
        ta = results[lo][kind]["check"].get("triangles") or lo
        tb = results[hi][kind]["check"].get("triangles") or hi
        if not a or not b:
            continue
        na, nb = a * 1e6 / ta, b * 1e6 / tb
        growth = nb / na
        mark = upper_mark(hi, f"scale of {op} ({kind})", growth, missed, SCALE_LIMIT)
        label = op if kind == "defects" else f"{op} ({kind})"
        lines.append(f"| {label} | {na:.1f} | {nb:.1f} | {growth:.2f} | {mark} |")
    lines.append("")
    return lines


# ---------------------------------------------------------------------------------------------
# `vexcld clean` of the STL written as binary STL, against `admesh -b` writing its output

CLEAN_HEAD = "\n## `vexcld clean` of the STL against ADMesh writing its output\n"


def timed_peak(cmd):
    """(wall ms, peak RSS MB) of one run of a command, both from the same run, in a fresh
    interpreter so that earlier children do not mask the peak."""
    probe = ("import resource,subprocess,sys,time;t=time.perf_counter();"
             "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL);"
             "print(r.returncode,(time.perf_counter()-t)*1e3,"
             "resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    out = subprocess.run([sys.executable, "-c", probe] + cmd, stdout=subprocess.PIPE, text=True,
                         check=True).stdout.split()
    if out[0] != "0":
        raise SystemExit(f"command failed ({out[0]}): {' '.join(cmd)}")
    return float(out[1]), int(out[2]) / 1024.0


def least_of(cmd, runs):
    """(least wall ms, largest peak MB) over `runs` runs of a command."""
    walls, peaks = zip(*(timed_peak(cmd) for _ in range(runs)))
    return min(walls), max(peaks)


def clean_results(tools, meshes, peers_out, peers_dir, sizes, runs=2):
    """{size: {"ours": (ms, MB), "ADMesh": json, "triangles": n}}: `vexcld clean` of the defect
    torus as STL, written as binary STL, and `admesh -b` of the same file writing its output."""
    script = os.path.join(peers_dir, "admesh_check.sh") if peers_dir else None
    results = {}
    for size in sizes:
        path, gen = generate_files(tools["gen"], meshes, size,
                                   {"stl": (f"torus{size}_defects.stl", ["--defects"])})["stl"]
        written = os.path.join(meshes, f"cleaned_{size}.stl")
        log(f"vexcld clean of {os.path.basename(path)} to binary STL")
        r = {"ours": least_of([tools["vexcld"], "clean", path, "-o", written, "--force", "--quiet"], runs),
             "triangles": gen.get("triangles")}
        if script and shutil.which("admesh"):
            log(f"admesh -b of {os.path.basename(path)}")
            text, _ = run(["bash", script, path, "--repeat", str(runs), "--write", written])
            with open(os.path.join(peers_out, f"{peer_name(path)}.admesh_write.json"), "w") as fh:
                fh.write(text)
            r["ADMesh"] = json.loads(text)
        if os.path.exists(written):
            os.remove(written)
        results[size] = r
    return results


def clean_section(results, missed):
    lines = [CLEAN_HEAD.strip(), "",
             "The defect torus as binary STL: `vexcld clean FILE -o OUT.stl` (read, weld, the default "
             "steps, the checks before and after, written as binary STL) against ADMesh's whole pass "
             "writing its output (`admesh --write-binary-stl`, i.e. `-b`), least of two runs each, whole "
             "processes. Peak memory in bytes per triangle of the input.", "",
             "| base triangles | ours ms | ADMesh ms | ratio | target | ours B/triangle | ADMesh B/triangle |",
             "|---|---|---|---|---|---|---|"]
    for size, r in sorted(results.items()):
        ms, mb = r["ours"]
        adm = r.get("ADMesh", {})
        theirs = adm.get("wall_ms_total")
        ratio = theirs / ms if theirs and ms else None
        tri = r.get("triangles") or size
        adm_b = adm["peak_rss_mb"] * 2**20 / tri if adm.get("peak_rss_mb") else None
        lines.append(f"| {size} | {fmt(ms)} | {fmt(theirs)} | {fmt(ratio)} | "
                     f"{target_mark(size, 'vexcld clean (STL) against admesh -b', ratio, missed)} | "
                     f"{fmt(mb * 2**20 / tri)} | {fmt(adm_b)} |")
    lines.append("")
    return lines


# ---------------------------------------------------------------------------------------------
# Each diagnostic against the floor of the reads it must make through T_Mesh

# Diagnostic of the suite -> (floor of interface_floor_bench, what sets it).
FLOORS = [
    ("GetFreeEdges", ("TriangleScan",), "one GetTriangle per triangle: its neighbour slots"),
    ("GetNonManifoldEdges", ("TriangleScan",), "one GetTriangle per triangle: its neighbour slots"),
    ("GetFreeVertices", ("TriangleScan",), "one GetTriangle per triangle, then a mark per vertex"),
    ("GetNonReferencedVertices", ("CornerPass",), "the host answers from its own corners: one pass over them"),
    ("GetConnectedZones", ("TriangleScan",), "one GetTriangle per triangle; the walk then runs on its own copy"),
    ("GetOrientedZones", ("TriangleScan",), "one GetTriangle per triangle; the walk then runs on its own copy"),
    ("GetNonOrientableTriangles", ("TriangleScan",), "one GetTriangle per triangle: each linked pair once"),
    ("GetDuplicatedTriangles", ("TriangleScan",), "one GetTriangle per triangle, then a sort of the corner triples"),
    ("GetCorruptedTriangles", ("TriangleScan",), "one virtual GetTriangle per triangle"),
    ("GetNonManifoldVertices", ("VertexFans",), "one GetVertexTriangles array per vertex"),
    ("GetConfusedPoints", ("VertexCoordinates",), "one GetVertexCoordinates per vertex, then a sort of the points"),
    ("GetMaxEdgeLength", ("TriangleScan", "VertexCoordinates"), "one GetTriangle per triangle and one "
     "GetVertexCoordinates per vertex"),
    ("GetLongEdgesTriangles", ("TriangleScan", "VertexCoordinates"), "one GetTriangle per triangle and one "
     "GetVertexCoordinates per vertex"),
    ("GetSmallAnglesTriangles", ("TriangleScan", "VertexCoordinates"), "one GetTriangle per triangle and one "
     "GetVertexCoordinates per vertex"),
]


def floor_results(tools, meshes, size):
    """({diagnostic: ns/triangle}, {floor: ns/triangle}, triangles) on the defect torus (PLY) of `size`."""
    path, gen = generate_files(tools["gen"], meshes, size,
                               {"defects": (f"torus{size}_defects.ply", ["--defects"])})["defects"]
    log(f"diagnostics and their floors on {os.path.basename(path)}")
    diag, floors = {}, {}
    suite(tools["bench"], path, only="^(" + "|".join(op for op, _, _ in FLOORS) + ")$", counters=diag)
    suite(tools["floor"], path, counters=floors)
    ns = {k: v.get("ns_per_triangle") for k, v in diag.items()}
    return ns, {k: v.get("ns_per_triangle") for k, v in floors.items()}, gen.get("triangles")


def floor_section(size, ns, floors, triangles):
    lines = [f"## Diagnostics through the host at {size} base triangles, against their floors", "",
             f"Each query of the cleaner on the defect torus ({triangles} triangles, PLY) through "
             "`VexCldIndexedMesh`, in ns per triangle, against the floor of the reads it must make through "
             "`T_Mesh` (bench/interface_floor_bench.cpp on the same file: the same virtual calls, summing what "
             "they get and doing nothing else). The memory floor of one pass over the corners (no interface) "
             f"is {fmt(floors.get('CornerPass'))} ns per triangle; a walk that reads each neighbour through "
             f"the interface instead of copying the adjacency once would cost {fmt(floors.get('NeighbourReads'))}. "
             "A query cannot go below its floor without "
             "reading the host's arrays in bulk, which the interface does not offer.", "",
             "| diagnostic | ns/triangle | floor | floor ns/triangle | diagnostic / floor | what sets the floor |",
             "|---|---|---|---|---|---|"]
    for op, parts, why in FLOORS:
        a, b = ns.get(op), total(*[floors.get(f) for f in parts])
        lines.append(f"| {op} | {fmt(a)} | {' + '.join(parts)} | {fmt(b)} | {fmt(a / b if a and b else None)} | {why} |")
    lines.append("")
    return lines


# ---------------------------------------------------------------------------------------------
# Scale: a large generated mesh through `check` and the default `clean`, against the 1M figures

SCALE_HEAD = "\n## Scale: "


def scale_run(tools, path, work, runs):
    """{"check": (ms, MB), "clean": (ms, MB)} of one file; the cleaned file (same format) removed."""
    cleaned = os.path.join(work, "scale_cleaned" + os.path.splitext(path)[1])
    r = {"check": least_of([tools["vexcld"], "check", path, "--json", "--quiet"], runs),
         "clean": least_of([tools["vexcld"], "clean", path, "-o", cleaned, "--force", "--quiet"], runs)}
    if os.path.exists(cleaned):
        os.remove(cleaned)
    return r


def big_scale_results(tools, meshes, reference, triangles):
    """{fmt: {size: {"check", "clean", "triangles"}}} for the defect torus of `reference` and of
    `triangles` base triangles, as binary PLY and STL; the large files are deleted afterwards."""
    out = {}
    for ext in ("ply", "stl"):
        out[ext] = {}
        for size, runs in ((reference, 2), (triangles, 1)):
            name = f"torus{size}_defects.{ext}"
            path, gen = generate_files(tools["gen"], meshes, size, {"f": (name, ["--defects"])})["f"]
            gen_ms, gen_mb = (None, None)
            if size == triangles:
                # The generator's own time and peak, from a fresh run into a scratch name.
                scratch = os.path.join(meshes, f"gen_probe.{ext}")
                gen_ms, gen_mb = timed_peak([tools["gen"], "--triangles", str(size), "--defects", "-o", scratch])
                os.remove(scratch)
            log(f"check and clean of {name}")
            r = scale_run(tools, path, meshes, runs)
            r.update(triangles=gen.get("triangles") or size, generator=(gen_ms, gen_mb))
            out[ext][size] = r
            if size == triangles:
                os.remove(path)
                os.remove(path + ".gen.json")
    return out


def big_scale_section(reference, triangles, r, missed):
    lines = [f"{SCALE_HEAD.lstrip()}{triangles} triangles through `check` and `clean`", "",
             f"The defect torus of {triangles} base triangles, generated in this run as binary PLY and STL, "
             "through `vexcld check` and the default `vexcld clean` (written in the format read), whole "
             f"processes, one run each; against the same of {reference} base triangles (least of two runs). "
             "Time in ns and peak memory in bytes per triangle of the input; the target is the large figure "
             f"within {SCALE_LIMIT:g}x of the small one.", "",
             "| file | command | ns/triangle small | ns/triangle large | large / small | target | "
             "B/triangle small | B/triangle large | large / small | target |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for ext in ("ply", "stl"):
        small, large = r[ext][reference], r[ext][triangles]
        for cmd in ("check", "clean"):
            (ms_a, mb_a), (ms_b, mb_b) = small[cmd], large[cmd]
            ns_a, ns_b = ms_a * 1e6 / small["triangles"], ms_b * 1e6 / large["triangles"]
            b_a, b_b = mb_a * 2**20 / small["triangles"], mb_b * 2**20 / large["triangles"]
            marks = [upper_mark(triangles, f"scale of {cmd} ({ext.upper()}), {what}: large / small", growth, missed,
                                SCALE_LIMIT) for what, growth in (("time", ns_b / ns_a), ("memory", b_b / b_a))]
            lines.append(f"| {ext.upper()} | `{cmd}` | {ns_a:.0f} | {ns_b:.0f} | {ns_b / ns_a:.2f} | {marks[0]} | "
                         f"{b_a:.0f} | {b_b:.0f} | {b_b / b_a:.2f} | {marks[1]} |")
    gens = [(ext, r[ext][triangles]["generator"]) for ext in ("ply", "stl")]
    lines += ["", "The generator itself at this size: " + "; ".join(
        f"{ext.upper()} {fmt(ms / 1e3)} s, peak {fmt(mb / 1024)} GB" for ext, (ms, mb) in gens if ms) + ".", ""]
    return lines


def paper_section(r, reference, triangles):
    """What 10^9 triangles would take, from the largest measured figures."""
    n = 10**9
    rows = []
    for ext in ("ply", "stl"):
        large = r[ext][triangles]
        for cmd in ("check", "clean"):
            ms, mb = large[cmd]
            bpt = mb * 2**20 / large["triangles"]
            nspt = ms * 1e6 / large["triangles"]
            rows.append(f"| {ext.upper()} | `{cmd}` | {bpt:.0f} | {bpt * n / 2**30:.0f} | {nspt:.0f} | "
                        f"{nspt * n / 1e9:.0f} |")
    file_gb = {"ply": None, "stl": 50 * n / 2**30}
    return [
        "## On paper: a mesh of 10^9 triangles", "",
        f"From the {triangles}-triangle figures above (per triangle of the input, scaled linearly):", "",
        "| file | command | B/triangle | GB for 10^9 | ns/triangle | s for 10^9 |", "|---|---|---|---|---|---|",
        *rows, "",
        f"A binary STL of 10^9 triangles is {file_gb['stl']:.0f} GB on disk (50 bytes per triangle); a binary "
        "PLY of the same surface about a third of it. One process would need the memory in the table at "
        "once, several times this machine's, and more: the host mesh numbers corners in 32-bit ints "
        f"(`VexCldIndexedMesh::kMaxTriangleCount`, {0x7fffffff // 3} triangles), as the cleaner's interface "
        "does, so a single mesh of 10^9 triangles cannot be held at all without widening every id of the "
        "interface, and with it about half again the bytes per triangle.",
        "",
        "Such meshes are cut into tiles (by a grid over the bounding box, each tile with a thin overlap so "
        "that the weld and the edge tests at its border see their neighbours) and each tile runs as an "
        "independent job: a tile of 10 to 50 million triangles fits one worker's memory with the figures "
        "above, the jobs share nothing, a failed job is run again alone, and the work spreads over as many "
        "machines as there are. Scheduling, retries, data placement and the workers' memory limits are what "
        "an existing engine already does well, so the project does not build its own: the Python package's "
        "route (`vexcld.batch.check_many` on one machine, `python/examples/dask_clean_folder.py` on a Dask "
        "cluster) runs `check` and `clean` per tile file and gathers one row per tile. What stays for the "
        "caller is the cut and the join: counts of the per-tile reports add up except along the cuts, where "
        "the overlap is counted once by ownership of the triangle's lowest vertex.", ""]


# ---------------------------------------------------------------------------------------------
# Profiles


def perf_top(data, limit=15):
    """The top symbols (self time) of one perf.data, as Markdown rows."""
    text, _ = run(["perf", "report", "-i", data, "--stdio", "--no-children", "-g", "none",
                   "--percent-limit", "0.5", "--sort", "symbol"], ok=(0,))
    rows = []
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 3 and words[0].endswith("%") and words[1].startswith("["):
            symbol = " ".join(words[2:])
            symbol = symbol[:-4] if symbol.endswith(" - -") else symbol
            rows.append(f"| {words[0]} | `{symbol[:100]}` |")
        if len(rows) >= limit:
            break
    return rows


def profiles(tools, files_by_size, out):
    """perf record -g of `vexcld check` on the 1M STL (or the size nearest) and of the host build
    benchmark on the largest PLY; the top symbols into OUT/profiles.md."""
    if not shutil.which("perf"):
        log("perf is not installed: no profiles")
        return
    sizes = sorted(files_by_size)
    mid = min(sizes, key=lambda n: abs(n - 1000000))
    stl, ply = files_by_size[mid]["stl"][0], files_by_size[sizes[-1]]["defects"][0]
    pdir = os.path.join(out, "profiles")
    os.makedirs(pdir, exist_ok=True)
    jobs = [(f"`vexcld check` of {os.path.basename(stl)}", "check_stl",
             [tools["vexcld"], "check", stl, "--json", "--quiet"], None),
            (f"host build (`mesh_file_bench --benchmark_filter=^BuildIndexedMesh$`) on {os.path.basename(ply)}",
             "host_build", [tools["bench"], "--benchmark_filter=^BuildIndexedMesh$", "--benchmark_min_time=1"],
             dict(os.environ, VEXCLD_BENCH_MESH=ply))]
    lines = ["# Profiles", "", f"`perf record -g`, {time.strftime('%Y-%m-%d %H:%M')}; self time per symbol.", ""]
    for title, name, cmd, env in jobs:
        data = os.path.join(pdir, name + ".data")
        log(f"perf record: {title}")
        run(["perf", "record", "-g", "-o", data, "--", *cmd], env=env)
        lines += [f"## {title}", "", "| self | symbol |", "|---|---|", *perf_top(data), ""]
    with open(os.path.join(out, "profiles.md"), "w") as fh:
        fh.write("\n".join(lines))
    log(f"profiles in {os.path.join(out, 'profiles.md')}")


# ---------------------------------------------------------------------------------------------
# The peer drivers


def prepare_peers(peers_dir, out):
    """A built copy of the peer drivers: `peers_dir` itself when it is built, else a copy under
    OUT built with its build.sh."""
    if os.access(os.path.join(peers_dir, "build", "open3d_check"), os.X_OK):
        return peers_dir
    copy = os.path.join(out, "peerscopy")
    if not os.access(os.path.join(copy, "build", "open3d_check"), os.X_OK):
        log(f"copying the peer drivers to {copy} and building them (minutes)")
        shutil.copytree(peers_dir, copy, dirs_exist_ok=True)
        subprocess.run(["bash", os.path.join(copy, "build.sh")], check=True, stdout=subprocess.DEVNULL)
    return copy



def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "compare"))
    ap.add_argument("--sizes", default="100000,1000000,5000000")
    ap.add_argument("--peers-dir", default=os.environ.get("VEXCLD_PEERS_DIR"))
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench-release"))
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--reuse-peers", action="store_true")
    ap.add_argument("--table", default=None)
    ap.add_argument("--repairs-only", action="store_true")
    ap.add_argument("--weld-holes-only", action="store_true")
    ap.add_argument("--attributes-only", action="store_true")
    ap.add_argument("--clean-sizes", default="2000000,5000000")
    ap.add_argument("--floor-size", type=int, default=2000000)
    ap.add_argument("--scale-triangles", type=int, default=50000000)
    ap.add_argument("--profile", action="store_true")
    args = ap.parse_args()
    clean_sizes = sorted(int(x) for x in args.clean_sizes.split(",") if x)
    sizes = sorted(int(x) for x in args.sizes.split(",") if x)
    if not sizes or min(sizes) < 1000:
        raise SystemExit("--sizes: base triangle counts of at least 1000")

    if not args.no_build:
        log(f"building {args.build_dir}")
        build(args.build_dir)
    tools = {"bench": os.path.join(args.build_dir, "bench", "mesh_file_bench"),
             "gen": os.path.join(args.build_dir, "bench", "vexcld-genmesh"),
             "vexcld": os.path.join(args.build_dir, "tools", "vexcld"),
             "floor": os.path.join(args.build_dir, "bench", "interface_floor_bench")}
    for name, path in tools.items():
        if not os.access(path, os.X_OK):
            raise SystemExit(f"{path} is missing: build the tree (without --no-build)")
    meshes = os.path.join(args.out, "meshes")
    peers_out = os.path.join(args.out, "peers")
    os.makedirs(meshes, exist_ok=True)
    os.makedirs(peers_out, exist_ok=True)
    if args.peers_dir:
        args.peers_dir = prepare_peers(args.peers_dir, args.out)

    if args.repairs_only or args.weld_holes_only or args.attributes_only:
        missed = []
        if args.attributes_only:
            part, head = attributes_section(sizes[-1], attributes_results(
                tools, meshes, peers_out, args.peers_dir, args.build_dir, sizes[-1], args.reuse_peers),
                missed, alone=True), ATTRIBUTES_HEAD
        elif args.repairs_only:
            part, head = repair_section(sizes[-1], repair_results(tools, meshes, peers_out, args.peers_dir,
                                                                      args.build_dir, sizes[-1], args.reuse_peers),
                                           missed, alone=True), "\n## Repairs at "
        else:
            part, head = weld_holes_section(sizes[-1], weld_holes_results(
                tools, meshes, peers_out, args.peers_dir, args.build_dir, sizes[-1], args.reuse_peers),
                missed, alone=True), WELD_HOLES_HEAD
        if missed:
            part += ["Missed here (size, what, measured, target):", ""]
            part += [f"- {size}: {what}: {value:.2f} against {target:g}" for size, what, value, target in missed]
            part.append("")
        if args.table:
            previous = ""
            if os.path.exists(args.table):
                with open(args.table) as fh:
                    previous = fh.read()
            with open(args.table, "w") as fh:
                fh.write(splice_section(previous, part, head))
        print("\n".join(part))
        return

    started = time.perf_counter()
    phases = []

    def phase(name, fn):
        begin = time.perf_counter()
        value = fn()
        phases.append((name, time.perf_counter() - begin))
        log(f"{name}: {phases[-1][1]:.0f} s")
        return value

    results, all_files = {}, {}
    for size in sizes:
        files = phase(f"meshes at {size}", lambda: generate(tools["gen"], meshes, size))
        all_files[size] = files
        results[size] = phase(f"ours at {size}", lambda: ours(tools, files, args.out))
        if args.peers_dir:
            phase(f"peers at {size}", lambda: run_peers(args.peers_dir, files, peers_out, args.reuse_peers))
    cleans = phase("clean against admesh -b", lambda: clean_results(tools, meshes, peers_out, args.peers_dir,
                                                                     clean_sizes))
    floors = phase("diagnostics and floors", lambda: floor_results(tools, meshes, args.floor_size))
    reference = min(sizes, key=lambda n: abs(n - 1000000))
    big = (phase(f"scale at {args.scale_triangles}", lambda: big_scale_results(
        tools, meshes, reference, args.scale_triangles)) if args.scale_triangles > 0 else None)

    cores = os.cpu_count()
    lines = ["# Side by side: vexcld and other mesh libraries", "",
             f"One run of `python3 bench/compare_peers.py` on a machine with {cores} cores, "
             f"{time.strftime('%Y-%m-%d')}. Times in milliseconds; ratio = fastest peer / ours (above 1: "
             "we are faster); target = the least ratio asked for. **Absolute times on a shared machine "
             "are noisy; the ratios, measured in one run, are what count.**", "",
             "Our operations run through `VexCldIndexedMesh` on the torus with injected defects "
             "(`vexcld-genmesh --defects`), the weld on the same torus written as a binary STL (a soup "
             "of three corners per triangle). Building the indexed mesh is shown on its own row and is "
             "not part of our operations; where a peer needs a structure of its own first (CGAL's "
             "Surface_mesh), its build is added to its operation, as the note says. Open3D runs its "
             "parallel operations on all cores; `vexcld check` runs the read-only diagnostics on all "
             "cores (`--jobs`), the library itself on one.", ""]
    if not args.peers_dir:
        lines += ["No peer drivers were given (`--peers-dir`): only our figures.", ""]
    if args.peers_dir and args.reuse_peers:
        lines += ["The peer figures were reused from an earlier run on the same files (`--reuse-peers`).", ""]
    missed = []
    for size in sizes:
        lines += section(size, all_files[size], results[size], peers_out, missed)
    lines += clean_section(cleans, missed)
    lines += floor_section(args.floor_size, *floors)
    lines += repair_section(sizes[-1], phase("repairs", lambda: repair_results(
        tools, meshes, peers_out, args.peers_dir, args.build_dir, sizes[-1], args.reuse_peers)), missed)
    lines += weld_holes_section(sizes[-1], phase("weld and holes", lambda: weld_holes_results(
        tools, meshes, peers_out, args.peers_dir, args.build_dir, sizes[-1], args.reuse_peers)), missed)
    lines += attributes_section(sizes[-1], phase("attributes", lambda: attributes_results(
        tools, meshes, peers_out, args.peers_dir, args.build_dir, sizes[-1], args.reuse_peers)), missed)
    if len(sizes) > 1:
        lines += scale_section(sizes, results, missed)
    if big:
        lines += big_scale_section(reference, args.scale_triangles, big, missed)
        lines += paper_section(big, reference, args.scale_triangles)
    if args.profile:
        phase("profiles", lambda: profiles(tools, all_files, args.out))
    minutes = (time.perf_counter() - started) / 60.0
    lines += ["## Run time", "",
              f"This run took {minutes:.0f} minutes (meshes generated in it included): "
              + "; ".join(f"{name} {sec / 60:.1f}" for name, sec in phases) + " (minutes).", ""]
    lines += ["## Targets", ""]
    if missed:
        lines += ["Missed in this run (size, what, measured, target):", ""]
        lines += [f"- {size}: {what}: {value:.2f} against {target:g}" for size, what, value, target in missed]
    else:
        lines.append("Every target with a counterpart was met in this run.")
    lines.append("")
    table = "\n".join(lines)
    with open(os.path.join(args.out, "comparison.md"), "w") as fh:
        fh.write(table)
    with open(os.path.join(args.out, "results.json"), "w") as fh:
        json.dump({str(k): v for k, v in results.items()}, fh, indent=1)
    if args.table:
        # The Python package's section (python_check_bench.py writes it) and a hand-written
        # "## Notes" section of the previous table (why a target is missed, what would close
        # it) are carried over.
        notes = ""
        if os.path.exists(args.table):
            with open(args.table) as fh:
                previous = fh.read()
            kept = [previous.index(mark) for mark in (PYTHON_SECTION, "\n## Notes\n")
                    if mark in previous]
            if kept:
                notes = previous[min(kept) + 1:]
        with open(args.table, "w") as fh:
            fh.write(table + ("\n" + notes if notes else ""))
    print(table)


if __name__ == "__main__":
    main()
