"""The package against the command: check, every query, every repair, clean and
`python3 -m vexcld check` give what `vexcld` gives on the same files."""

import json
import subprocess
import sys

import numpy as np
import pytest

import vexcld
from vexcld import _core

from conftest import without_times

# The report rows and the query behind each, and the steps of clean, from the catalogue.
QUERIES = {op["key"]: op["name"] for op in _core._operations()
           if op["kind"] == "query" and op["key"]}
STEPS = [op["step"] for op in _core._operations() if op["kind"] == "repair"]


# The methods made from the catalogue, by the query or step each runs.
METHODS = [method for method in vars(vexcld.Mesh).values() if hasattr(method, "operation")]
QUERY_METHODS = {method.operation: method for method in METHODS if method.step is None}
STEP_METHODS = {method.step: method for method in METHODS if method.step is not None}


@pytest.fixture(scope="module")
def files(samples, generated):
    return samples + generated


@pytest.mark.parametrize("options", [{}, {"angle": 5.0, "long_edge": 1.5}],
                         ids=["defaults", "limits"])
def test_check_is_the_commands_json(files, command_json, options):
    flags = []
    if options:
        flags = ["--angle", options["angle"], "--long-edge", options["long_edge"]]
    for path in files:
        ours = vexcld.read(path).check(**options)
        theirs = command_json("check", path, *flags)
        assert without_times(ours) == without_times(theirs), path
        assert list(ours) == list(theirs) and list(ours["timings_ms"]) == list(theirs["timings_ms"])


def test_check_holds_plain_python_values(samples):
    def plain(value):
        if isinstance(value, dict):
            return all(isinstance(k, str) and plain(v) for k, v in value.items())
        if isinstance(value, list):
            return all(plain(v) for v in value)
        return value is None or type(value) in (bool, int, float, str)

    assert plain(vexcld.read(samples[0]).check())


def test_check_of_arrays_names_no_file(samples):
    read = vexcld.read(samples[0])
    made = vexcld.Mesh(read.vertices, read.triangles)
    report = made.check()
    assert report["file"] is None and report["format"] is None
    assert "load" not in report["timings_ms"] and "build" in report["timings_ms"]
    expected = without_times(read.check())
    expected.update(file=None, format=None)
    expected["timings_ms"].pop("load")
    assert without_times(report) == expected


def test_every_query_counts_what_check_reports(files):
    for path in files:
        mesh = vexcld.read(path)
        report = mesh.check(long_edge=1.5)
        for key, name in QUERIES.items():
            answer = QUERY_METHODS[name](mesh, **({"length": 1.5} if key == "long_edge_triangles" else {}))
            if key == "multi_layer":
                layers, ids = answer
                assert report[key] == {"layers": layers, "triangles": len(ids)}, (path, key)
            elif key == "max_edge_length":
                assert answer == report[key], (path, key)
            else:
                assert len(answer) == report[key], (path, key)


def test_the_component_analysis_is_checks_shape(files):
    for path in files:
        mesh = vexcld.read(path)
        shape, report = mesh.component_analysis(), mesh.check()
        assert shape["components"] == (shape["orientable_components"] +
                                       shape["non_orientable_components"]), path
        shape.pop("components")
        assert shape == {key: report[key] for key in shape}, path


@pytest.mark.parametrize("step", STEPS)
def test_each_repair_is_the_commands_step(samples, command_json, tmp_path, step):
    """Each fix method does what `vexcld clean --steps STEP` does: the same entry of the steps
    and the same mesh after (its counts as the command finds them in the file it wrote)."""
    options = {"small-zones": {"min_zone": 3}, "weld": {"weld_tolerance": "0.01d"},
               "fill-holes": {"max_hole_edges": 6, "refine_holes": True}}.get(step, {})
    if step in ("degenerate", "small-angle-collapse"):
        options["angle"] = 5.0
    flags = flags_of(options)
    for path in samples:
        mesh = vexcld.read(path)
        entry = STEP_METHODS[step](mesh, **options)
        out = tmp_path / "out.ply"
        theirs = command_json("clean", path, "-o", out, "--force", "--steps", step, *flags)
        assert without_times([entry]) == without_times(theirs["steps"]), (path, step)
        # The command writes the mesh compacted: ours keeps the vertices no triangle uses.
        mine, after = without_times(mesh.check()), without_times(theirs["after"])
        for key in ("file", "format", "vertices", "non_referenced_vertices", "defects_found",
                    "timings_ms"):
            mine.pop(key), after.pop(key)
        assert mine == after, (path, step)


# clean's settings and the command's flags that give them.
FLAGS = {"steps": "--steps", "min_zone": "--min-zone", "angle": "--angle",
         "weld_tolerance": "--weld-tolerance", "max_hole_edges": "--max-hole-edges",
         "refine_holes": "--refine-holes", "watertight": "--watertight"}


def flags_of(arguments):
    flags = []
    for name, value in arguments.items():
        if value is True:
            flags.append(FLAGS[name])
        else:
            flags += [FLAGS[name], value if isinstance(value, (str, int, float)) else ",".join(value)]
    return flags


@pytest.mark.parametrize("arguments", [
    {},
    {"steps": ["weld", "small-zones"], "min_zone": 2},
    {"steps": "default,non-orientable", "angle": 10.0},
    {"steps": ["weld", "corrupted", "duplicated"], "weld_tolerance": "0.02d"},
    {"steps": ["weld"], "weld_tolerance": 0.25},
    {"watertight": True, "max_hole_edges": 8, "refine_holes": True},
], ids=["default", "weld-zones", "angle", "relative-tolerance", "tolerance", "watertight"])
def test_clean_is_the_commands_summary(files, command_json, tmp_path, arguments):
    flags = flags_of(arguments)
    for path in files:
        if path.endswith(".stl"):
            continue  # the command's summary after an STL is of the file rounded to floats
        mesh = vexcld.read(path)
        ours = mesh.clean(**arguments)
        out = tmp_path / "out.ply"
        theirs = command_json("clean", path, "-o", out, "--force", *flags)
        for report in (ours["after"], theirs["after"]):
            report.pop("file"), report.pop("format")
        # Nothing is written: no write time, no rounding and no warnings of the format.
        theirs["after"]["timings_ms"].pop("write")
        theirs.pop("rounding", None)
        theirs.pop("warnings", None)
        assert without_times(ours) == without_times(theirs), path
        written = vexcld.read(out)
        assert np.array_equal(mesh.vertices, written.vertices)
        assert np.array_equal(mesh.triangles, written.triangles)


def test_module_check_prints_the_commands_json(files, command):
    for path in files[:3]:
        done = subprocess.run([sys.executable, "-m", "vexcld", "check", path, "--json"],
                              capture_output=True, text=True, check=False)
        code, out, _ = command("check", path, "--json")
        assert done.returncode == code == 0, done.stderr
        assert without_times(json.loads(done.stdout)) == without_times(json.loads(out))


@pytest.mark.parametrize("flags,code", [(["--fail-on-defects"], 1), ([], 0)])
def test_module_check_exit_codes_are_the_commands(samples, command, flags, code):
    done = subprocess.run([sys.executable, "-m", "vexcld", "check", samples[0], *flags],
                          capture_output=True, text=True, check=False)
    theirs = command("check", samples[0], *flags)
    assert done.returncode == theirs[0] == code
    assert done.stdout == theirs[1]


def test_module_check_reports_a_missing_file_as_the_command(command, tmp_path):
    missing = str(tmp_path / "none.ply")
    done = subprocess.run([sys.executable, "-m", "vexcld", "check", missing],
                          capture_output=True, text=True, check=False)
    code, _, err = command("check", missing)
    assert (done.returncode, done.stderr) == (code, err) and code == 3
