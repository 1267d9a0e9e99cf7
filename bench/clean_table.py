#!/usr/bin/env python3
"""What `vexcld clean` does to a folder of meshes, one row per file.

For each mesh: clean it with the given steps (the default ones unless --steps), then clean
the output again. A row says how many triangles the clean removed against what its steps
report removing (corrupted, duplicated, degenerate), which defect classes rose (free edges
that detaching a non-manifold edge opens are named apart), whether the bounding box stayed,
and whether the second clean changed nothing (a fixed point). The table is Markdown, for
the closing notes of a change; the exit code is 1 when a row fails a check.

    bench/clean_table.py --vexcld build/release/tools/vexcld MESH_DIR [--steps LIST]
        [--watertight [--refine-holes]] [--weld-tolerance D|Fd]

With --watertight a row also fails when the mesh written is not watertight, not winding
consistent or of no positive volume.
"""
import argparse
import json
import pathlib
import subprocess
import sys
import tempfile

MESH_SUFFIXES = {".off", ".obj", ".ply", ".stl"}
REMOVING_STEPS = {"corrupted", "duplicated", "multi-layer", "degenerate"}

def clean(vexcld, source, target, settings):
    command = [vexcld, "clean", "--json", "--quiet", "--force", str(source), "-o", str(target)]
    command += settings
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        return None, run.stderr.strip().splitlines()[-1] if run.stderr.strip() else "failed"
    return json.loads(run.stdout), None

def changed(first, second):
    """Whether the second clean changed anything: a step that acted or a count that moved."""
    if any(step["acted"] for step in second["steps"]):
        return True
    keep = lambda r: {k: v for k, v in r.items() if k not in ("file", "format", "timings_ms")}
    return keep(second["before"]) != keep(second["after"])

def row(vexcld, mesh, settings, work):
    once = work / ("once" + mesh.suffix)
    twice = work / ("twice" + mesh.suffix)
    first, error = clean(vexcld, mesh, once, settings)
    if first is None:
        return {"mesh": mesh.name, "error": error.replace(str(mesh), mesh.name)}
    second, error = clean(vexcld, once, twice, settings)
    before, after = first["before"], first["after"]
    reported = sum(step["triangles_removed"] for step in first["steps"]
                   if step["step"] in REMOVING_STEPS)
    added = sum(step.get("triangles_added", 0) for step in first["steps"])
    removed = before["triangles"] - (after["triangles"] - added)
    split = next((s["found"] for s in first["steps"] if s["step"] == "split-non-manifold"), 0)
    worse = first["worse"]
    # Detaching a non-manifold edge opens free edges; splitting a vertex where boundaries
    # touch makes more free vertices and parts the loops that met there.
    opened = [key for key in worse
              if key in ("free_edges", "free_vertices", "boundary_loops") and split > 0]
    # STL stores no shared vertices: its next load welds the copies of a split (warned).
    undone = bool(first.get("warnings")) and mesh.suffix.lower() == ".stl"
    return {
        "mesh": mesh.name,
        "triangles": before["triangles"],
        "removed": removed,
        "added": added,
        "reported": reported,
        "worse": [key for key in worse if key not in opened],
        "opened": opened,
        "bounds": before["bounds"] == after["bounds"],
        "fixed": second is not None and not changed(first, second),
        "undone": undone,
        "flipped": next((s["found"] for s in first["steps"] if s["step"] == "orient"), 0),
        "watertight": (before["watertight"], after["watertight"]),
        "consistent": (before["winding_consistent"], after["winding_consistent"]),
        "closed": (after["watertight"] and after["winding_consistent"]
                   and (after["volume"] or 0) > 0),
    }

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vexcld", required=True)
    parser.add_argument("--steps")
    parser.add_argument("--watertight", action="store_true")
    parser.add_argument("--weld-tolerance")
    parser.add_argument("--refine-holes", action="store_true")
    parser.add_argument("folders", nargs="+", type=pathlib.Path)
    arguments = parser.parse_args()
    meshes = sorted(path for folder in arguments.folders for path in folder.iterdir()
                    if path.suffix.lower() in MESH_SUFFIXES)
    settings = ["--steps", arguments.steps] if arguments.steps else []
    settings += ["--watertight"] if arguments.watertight else []
    settings += ["--refine-holes"] if arguments.refine_holes else []
    settings += ["--weld-tolerance", arguments.weld_tolerance] if arguments.weld_tolerance else []
    failures = 0
    print("| mesh | triangles | removed (reported) | added | worse | opened by the split "
          "| bbox kept | fixed point | watertight | winding consistent |")
    print("|---|---:|---:|---:|---|---|---|---|---|---|")
    flag = lambda pair: f"{'yes' if pair[0] else 'no'} -> {'yes' if pair[1] else 'no'}"
    with tempfile.TemporaryDirectory() as folder:
        for mesh in meshes:
            r = row(arguments.vexcld, mesh, settings, pathlib.Path(folder))
            if "error" in r:
                print(f"| {r['mesh']} | refused: {r['error']} | | | | | | | | |")
                continue
            fixed = "yes" if r["fixed"] else ("no: STL undoes the split" if r["undone"] else "NO")
            ok = (r["removed"] <= r["reported"] and not r["worse"] and r["bounds"] and
                  (r["fixed"] or r["undone"]) and (r["closed"] or not arguments.watertight))
            failures += 0 if ok else 1
            print(f"| {r['mesh']} | {r['triangles']} | {r['removed']} ({r['reported']}) | {r['added']} "
                  f"| {', '.join(r['worse']) or '-'} | {', '.join(r['opened']) or '-'} "
                  f"| {'yes' if r['bounds'] else 'NO'} | {fixed} "
                  f"| {flag(r['watertight'])} | {flag(r['consistent'])} |")
    print(f"\n{len(meshes)} meshes, {failures} failing a check")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
