#!/usr/bin/python3
"""Checks and cleans every mesh file of a folder on a Dask cluster, writing each cleaned mesh
and one JSON Lines table of the results (a row per file, in the folder's order).

    python3 dask_clean_folder.py MESHES OUT [--scheduler ADDRESS] [--workers N]

Without --scheduler it starts a LocalCluster of N worker processes on this machine; with
the address of a running scheduler (tcp://host:8786) the same code runs on that cluster,
whose workers need the vexcld package and must see MESHES and OUT at the same paths (a
shared file system). A file that cannot be read or cleaned is a row with its error; the
other files go on.
"""

import argparse
import json
import os

import dask.bag
import distributed

import vexcld

FORMATS = (".stl", ".obj", ".ply", ".off")


def clean_file(path, out_dir, steps=None):
    """Cleans one file into out_dir (same name, same format); its row of the table."""
    row = {"file": path}
    try:
        mesh = vexcld.read(path)
        summary = mesh.clean(steps=steps)
        output = os.path.join(out_dir, os.path.basename(path))
        vexcld.write(mesh, output)
    except (OSError, ValueError, MemoryError) as error:
        row.update(error=str(error), error_type=type(error).__name__)
        return row
    before, after = summary["before"], summary["after"]
    row.update(output=output,
               triangles_before=before["triangles"], triangles_after=after["triangles"],
               defects_before=before["defects_found"], defects_after=after["defects_found"],
               watertight_after=after["watertight"], worse=summary["worse"],
               steps={step["step"]: step["found"] for step in summary["steps"]})
    return row


def mesh_files(folder):
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.lower().endswith(FORMATS))


def clean_folder(client, in_dir, out_dir, partitions=None):
    """Cleans every mesh file of in_dir on the client's cluster; the rows, also written to
    out_dir/results.jsonl."""
    os.makedirs(out_dir, exist_ok=True)
    paths = mesh_files(in_dir)
    if not paths:
        rows = []
    else:
        bag = dask.bag.from_sequence(paths, npartitions=partitions or min(len(paths), 64))
        rows = bag.map(clean_file, out_dir).compute(scheduler=client)
    table = os.path.join(out_dir, "results.jsonl")
    with open(table + ".part", "w", encoding="utf-8") as out:
        for row in rows:
            out.write(json.dumps(row) + "\n")
    os.replace(table + ".part", table)
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("meshes", help="folder of mesh files")
    parser.add_argument("out", help="folder of the cleaned files and results.jsonl")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the local cluster")
    arguments = parser.parse_args(argv)
    if arguments.scheduler:
        client = distributed.Client(arguments.scheduler)
        cluster = None
    else:
        cluster = distributed.LocalCluster(n_workers=arguments.workers, threads_per_worker=1)
        client = distributed.Client(cluster)
    try:
        rows = clean_folder(client, arguments.meshes, arguments.out)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    failed = sum("error" in row for row in rows)
    print(f"{len(rows)} files, {failed} failed; table in {os.path.join(arguments.out, 'results.jsonl')}")
    return 1 if failed else 0


if __name__ == "__main__":
    raise SystemExit(main())
