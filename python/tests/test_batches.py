"""check_many over files on threads, and the Dask example on a local cluster."""

import importlib.util
import json
import os

import numpy as np
import pytest

import vexcld

from conftest import torus, with_defects, without_times


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """Generated meshes with defects in each format, a malformed file and a file of no
    triangles."""
    folder = tmp_path_factory.mktemp("batch")
    for k, extension in enumerate(["ply", "off", "obj", "stl", "ply"]):
        vertices, triangles = with_defects(*torus(6 + k, 5))
        vexcld.write(vexcld.Mesh(vertices, triangles), folder / f"m{k}.{extension}")
    (folder / "m5_broken.off").write_bytes(b"OFF\n3 1 0\n0 0 0\n")
    vexcld.write(vexcld.Mesh(np.eye(3), np.zeros((0, 3), dtype=np.int32)), folder / "m6_points.ply")
    return folder


def test_check_many_yields_in_order_with_errors_as_entries(folder):
    paths = sorted(str(p) for p in folder.iterdir()) + [str(folder / "missing.ply")]
    results = list(vexcld.check_many(paths, jobs=3, angle=5.0))
    assert [result["file"] for result in results] == paths
    for path, result in zip(paths, results):
        if "broken" in path or "missing" in path:
            assert result["error_type"] == "OSError" and os.path.basename(path) in result["error"]
        else:
            assert without_times(result) == without_times(vexcld.read(path).check(angle=5.0))


def test_check_many_takes_any_iterable_and_refuses_no_jobs(folder):
    paths = (str(p) for p in sorted(folder.glob("m[0-4].*")))
    assert len(list(vexcld.check_many(paths, jobs=2))) == 5
    with pytest.raises(ValueError, match="jobs"):
        next(vexcld.check_many([], jobs=0))


@pytest.fixture(scope="module")
def example():
    path = os.path.join(os.environ["VEXCLD_PYTHON_EXAMPLES"], "dask_clean_folder.py")
    found = importlib.util.spec_from_file_location("dask_clean_folder", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def test_the_dask_example_cleans_a_folder_on_a_local_cluster(folder, example, tmp_path):
    distributed = pytest.importorskip("distributed")
    out = tmp_path / "out"
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None,
                                  processes=True) as cluster, distributed.Client(cluster) as client:
        rows = example.clean_folder(client, str(folder), str(out), partitions=3)
    table = [json.loads(line) for line in (out / "results.jsonl").read_text().splitlines()]
    assert table == rows
    assert [row["file"] for row in rows] == example.mesh_files(str(folder))
    errors = {os.path.basename(row["file"]): row["error_type"] for row in rows if "error" in row}
    assert errors == {"m5_broken.off": "OSError", "m6_points.ply": "ValueError"}
    for row in rows:
        if "error" in row:
            continue
        # Each cleaned file is what clean gives on one machine, and lost its defects.
        mesh = vexcld.read(row["file"])
        mesh.clean()
        written = vexcld.read(row["output"])
        assert written.check()["triangles"] == row["triangles_after"] == len(mesh.triangles)
        assert row["defects_before"] and row["steps"]["duplicated"] > 0
        assert written.duplicated_triangles().size == written.corrupted_triangles().size == 0


def test_the_dask_example_runs_on_a_scheduler_given_by_address(folder, example, tmp_path):
    """The command line with --scheduler: the same code on a cluster it did not start."""
    distributed = pytest.importorskip("distributed")
    out = tmp_path / "out"
    with distributed.LocalCluster(n_workers=1, threads_per_worker=2, dashboard_address=None,
                                  processes=True) as cluster:
        code = example.main([str(folder), str(out), "--scheduler", cluster.scheduler_address])
    rows = [json.loads(line) for line in (out / "results.jsonl").read_text().splitlines()]
    assert code == 1  # two files fail
    assert [os.path.basename(row["file"]) for row in rows] == sorted(os.listdir(folder))
    assert sum("error" in row for row in rows) == 2
    assert all(os.path.exists(row["output"]) for row in rows if "error" not in row)
