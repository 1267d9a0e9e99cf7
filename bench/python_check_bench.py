#!/usr/bin/python3
"""The Python package's check on a large numpy mesh, beside the C++ call it wraps and the
Python equivalents of trimesh and Open3D (where those are importable).

Generates a torus with injected defects (vexcld-genmesh, default 5M triangles), reads its
arrays, and times, best of --repeat runs:
  - vexcld.Mesh(vertices, triangles): construction from numpy arrays (int64 corners, as
    numpy and trimesh hold them, and int32);
  - mesh.check() with one thread and with all cores, against the C++ call behind it
    (bench/check_report_bench: RunDiagnostics and the report as JSON, on the same file):
    the difference is the binding's overhead (the lock release, JSON to dict);
  - two threads, each running check() with one thread on its own copy of the mesh, against
    one: the interpreter lock is released, so they run side by side;
  - trimesh and Open3D: building their mesh from the same arrays and their checks of the
    same defect classes.
Writes a Markdown section; with --table FILE it replaces that section of FILE (the
side-by-side table, bench/RESULTS.md), before its "## Notes".

    /usr/bin/python3 bench/python_check_bench.py --build-dir build/dev --table bench/RESULTS.md

Run it with Debian's interpreter (the package is built for it) from the project's root.
"""
import argparse
import json
import os
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SECTION = "## Python: mesh.check() on a numpy mesh"


def best(function, repeat):
    """The least wall time of function over repeat runs, in ms, and its last result."""
    times, result = [], None
    for _ in range(repeat):
        start = time.perf_counter()
        result = function()
        times.append((time.perf_counter() - start) * 1000.0)
    return min(times), result


def cpp_figures(build, path, repeat):
    """The C++ benchmark's ms of CheckReport/1, CheckReport/N and BuildHost, the least of
    repeat repetitions as for ours."""
    program = os.path.join(build, "bench", "check_report_bench")
    done = subprocess.run([program, "--benchmark_format=json",
                           f"--benchmark_repetitions={repeat}"],
                          env=dict(os.environ, VEXCLD_BENCH_MESH=path), capture_output=True,
                          text=True, check=True)
    figures = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue  # the mean, median and deviation of the repetitions
        name = entry["name"].split("/real_time")[0]
        figures[name] = min(figures.get(name, entry["real_time"]), entry["real_time"])
    return figures


def trimesh_checks(vertices, triangles):
    """trimesh's counterparts of check, or None when trimesh is not importable."""
    try:
        import trimesh
    except ImportError:
        return None
    import numpy as np

    def build():
        return trimesh.Trimesh(vertices=vertices, faces=triangles, process=False)

    def checks(mesh):
        sorted_faces = np.sort(mesh.faces, axis=1)
        return {
            "watertight": mesh.is_watertight,
            "winding": mesh.is_winding_consistent,
            "euler": mesh.euler_number,
            "duplicated": len(mesh.faces) - len(trimesh.grouping.unique_rows(sorted_faces)[0]),
            "degenerate": int((~mesh.nondegenerate_faces()).sum())
            if hasattr(mesh, "nondegenerate_faces") else None,
            "broken": len(trimesh.repair.broken_faces(mesh)),
            "unreferenced": int(len(mesh.vertices) - mesh.referenced_vertices.sum()),
            "longest": float(mesh.edges_unique_length.max()),
        }

    return build, checks


def open3d_checks(vertices, triangles):
    """Open3D's counterparts of check, or None when Open3D is not importable."""
    try:
        import open3d
    except ImportError:
        return None

    def build():
        return open3d.geometry.TriangleMesh(open3d.utility.Vector3dVector(vertices),
                                            open3d.utility.Vector3iVector(triangles))

    def checks(mesh):
        return {
            "edge_manifold": mesh.is_edge_manifold(),
            "vertex_manifold": mesh.is_vertex_manifold(),
            "watertight": mesh.is_watertight(),
            "orientable": mesh.is_orientable(),
            "non_manifold_edges": len(mesh.get_non_manifold_edges(allow_boundary_edges=True)),
            "non_manifold_vertices": len(mesh.get_non_manifold_vertices()),
            "boundary_edges": len(mesh.get_non_manifold_edges(allow_boundary_edges=False)),
        }

    return build, checks


def cell(value):
    return "-" if value is None else f"{value:.4g}"


def overhead(ours, cpp):
    """The binding's cost over the C++ call, as the note says it."""
    if cpp is None:
        return "no C++ figure"
    difference = ours - cpp
    share = 100.0 * difference / cpp
    text = f"binding overhead {difference:+.3g} ms ({share:+.1f}%)"
    return text + (", within the noise" if abs(share) < 3.0 else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build", "dev"))
    parser.add_argument("--triangles", type=int, default=5_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--out", default=None, help="folder of the generated mesh")
    parser.add_argument("--table", help="replace the section in this Markdown file")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    sys.path.insert(0, os.path.join(build, "python"))
    import numpy as np
    import vexcld

    out = args.out or os.path.join(build, "python-bench")
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, f"torus_{args.triangles}.ply")
    if not os.path.exists(path):
        subprocess.run([os.path.join(build, "bench", "vexcld-genmesh"), "--triangles",
                        str(args.triangles), "--defects", "-o", path], check=True,
                       stdout=subprocess.DEVNULL)
    read = vexcld.read(path)
    vertices = np.array(read.vertices)
    triangles64 = np.array(read.triangles, dtype=np.int64)
    triangles32 = np.array(read.triangles, dtype=np.int32)
    del read
    count = len(triangles64)
    cores = os.cpu_count() or 1

    rows = []  # operation, ours, C++, trimesh, Open3D, note
    build64, mesh = best(lambda: vexcld.Mesh(vertices, triangles64), args.repeat)
    build32, _ = best(lambda: vexcld.Mesh(vertices, triangles32), args.repeat)
    cpp = cpp_figures(build, path, args.repeat)
    # The repair library's threads follow jobs, as the command sets them.
    vexcld.set_repair_threads(1)
    check1, report = best(lambda: mesh.check(), args.repeat)
    vexcld.set_repair_threads(cores)
    checkn, _ = best(lambda: mesh.check(jobs=cores), args.repeat)
    vexcld.set_repair_threads(1)
    copies = [vexcld.Mesh(vertices, triangles32) for _ in range(2)]

    def two_threads():
        threads = [threading.Thread(target=copy.check) for copy in copies]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    both, _ = best(two_threads, args.repeat)
    vexcld.set_repair_threads(0)

    peers = {}
    for name, make in (("trimesh", trimesh_checks), ("Open3D", open3d_checks)):
        functions = make(vertices, triangles64 if name == "trimesh" else triangles32)
        if functions is None:
            peers[name] = None
            continue
        build_peer, checks = functions
        built_ms, peer_mesh = best(build_peer, args.repeat)
        checks_ms, _ = best(lambda: checks(peer_mesh), args.repeat)
        peers[name] = (built_ms, checks_ms)

    def peer(name, index):
        return cell(peers[name][index]) if peers[name] else "-"

    rows.append(("build from numpy (int64 corners)", cell(build64), cell(cpp.get("BuildHost")),
                 peer("trimesh", 0), peer("Open3D", 0),
                 "C++: the host from std::vector; ours also reads the arrays"))
    rows.append(("build from numpy (int32 corners)", cell(build32), cell(cpp.get("BuildHost")),
                 "-", "-", ""))
    rows.append(("check, 1 thread", cell(check1), cell(cpp.get("CheckReport/1")),
                 peer("trimesh", 1), peer("Open3D", 1),
                 overhead(check1, cpp.get("CheckReport/1")) +
                 "; peers: their checks of the same classes"))
    rows.append((f"check, {cores} threads", cell(checkn), cell(cpp.get(f"CheckReport/{cores}")),
                 "-", "-", overhead(checkn, cpp.get(f"CheckReport/{cores}"))))
    rows.append(("check, 1 thread, on two meshes in two threads", cell(both), "-", "-", "-",
                 f"{both / check1:.2f} x one check: the lock is released"))

    missing = [name for name, figures in peers.items() if figures is None]
    lines = [SECTION, "",
             f"`python3 bench/python_check_bench.py` on {count} triangles (`vexcld-genmesh "
             f"--defects`), {cores} cores, build `{os.path.basename(build)}`, "
             f"{time.strftime('%Y-%m-%d')}. Best of {args.repeat}, milliseconds. Ours: the "
             "Python call; C++: `bench/check_report_bench`, the call it wraps, on the same file. "
             f"Load average at the start: {os.getloadavg()[0]:.1f} (a shared machine: "
             "differences of a few percent either way are noise).", ""]
    if missing:
        lines += [f"Not installed here, so not measured: {', '.join(missing)}.", ""]
    lines += ["| operation | ours (Python) | C++ | trimesh | Open3D | note |",
              "|---|---|---|---|---|---|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    found = [key for key, value in report.items()
             if key not in ("vertices", "triangles") and isinstance(value, int) and
             not isinstance(value, bool) and value and key.endswith(("triangles", "edges", "points",
                                                                     "vertices"))]
    lines += ["", f"The classes check found defects in: {', '.join(found)}.", ""]
    section = "\n".join(lines) + "\n"  # ends with a blank line before the next heading
    print(section)
    if args.table:
        text = open(args.table, encoding="utf-8").read() if os.path.exists(args.table) else ""
        if SECTION in text:
            start = text.index(SECTION)
            end = text.find("\n## ", start + len(SECTION))
            text = text[:start] + section + (text[end + 1:] if end >= 0 else "")
        elif "\n## Notes\n" in text:
            at = text.index("\n## Notes\n") + 1
            text = text[:at] + section + text[at:]
        else:
            text += "\n" + section
        with open(args.table, "w", encoding="utf-8") as out_file:
            out_file.write(text)


if __name__ == "__main__":
    main()
