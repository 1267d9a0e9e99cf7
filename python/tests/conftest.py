"""Shared fixtures: the built command to compare against, the bundled samples, and small
meshes made with numpy."""

import json
import os
import subprocess

import numpy as np
import pytest

import vexcld


def _tool(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        pytest.fail(f"{variable} must name the built program (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def command():
    """Runs the built vexcld with arguments; its exit code, stdout and stderr."""
    binary = _tool("VEXCLD_BUILT_BIN")

    def run(*arguments):
        done = subprocess.run([binary, *map(str, arguments)], capture_output=True, text=True,
                              check=False)
        return done.returncode, done.stdout, done.stderr

    return run


@pytest.fixture(scope="session")
def command_json(command):
    """The JSON that `vexcld ARGUMENTS --json` prints, parsed."""

    def run(*arguments):
        code, out, err = command(*arguments, "--json", "--quiet")
        assert code == 0, err
        return json.loads(out)

    return run


@pytest.fixture(scope="session")
def samples():
    directory = os.environ.get("VEXCLD_SAMPLE_DIR")
    if not directory:
        pytest.fail("VEXCLD_SAMPLE_DIR must name the bundled samples (ctest sets it)")
    return [os.path.join(directory, name) for name in sorted(os.listdir(directory))]


def without_times(report):
    """A report of check or clean with every time replaced by None, its keys kept."""
    if isinstance(report, dict):
        return {key: (None if key in ("time_ms",) else
                      {step: None for step in value} if key == "timings_ms" else
                      without_times(value))
                for key, value in report.items()}
    if isinstance(report, list):
        return [without_times(value) for value in report]
    return report


def grid(n, z=0.0):
    """An n x n grid of unit squares in the plane z, two triangles each, wound towards +z."""
    i, j = np.meshgrid(np.arange(n + 1), np.arange(n + 1), indexing="xy")
    vertices = np.stack([i.ravel(), j.ravel(), np.full(i.size, z)], axis=1).astype(np.float64)
    a = (np.arange(n)[None, :] + (n + 1) * np.arange(n)[:, None]).ravel()
    triangles = np.concatenate([np.stack([a, a + 1, a + n + 2], axis=1),
                                np.stack([a, a + n + 2, a + n + 1], axis=1)])
    return vertices, triangles


def torus(rings, sides, major=3.0, minor=1.0):
    """A closed torus of 2 x rings x sides triangles, wound outward."""
    u = np.repeat(np.arange(rings), sides) * 2 * np.pi / rings
    v = np.tile(np.arange(sides), rings) * 2 * np.pi / sides
    vertices = np.stack([(major + minor * np.cos(v)) * np.cos(u),
                         (major + minor * np.cos(v)) * np.sin(u),
                         minor * np.sin(v)], axis=1)
    r, s = np.meshgrid(np.arange(rings), np.arange(sides), indexing="ij")
    a = (r * sides + s).ravel()
    b = (((r + 1) % rings) * sides + s).ravel()
    c = (((r + 1) % rings) * sides + (s + 1) % sides).ravel()
    d = (r * sides + (s + 1) % sides).ravel()
    triangles = np.concatenate([np.stack([a, b, c], axis=1), np.stack([a, c, d], axis=1)])
    return vertices, triangles


def with_defects(vertices, triangles):
    """The mesh with defects added: triangle 0 repeated, a triangle naming a vertex twice, a
    vertex no triangle uses, and a copy of triangle 2 over a copy of its first vertex (a
    confused point, which once welded makes the copy a repeated triangle)."""
    twin = len(vertices) + 1
    first = triangles[2][0]
    vertices = np.concatenate([vertices, [[100.0, 100.0, 100.0]], vertices[first:first + 1]])
    extra = np.array([triangles[0], [triangles[1][0], triangles[1][0], triangles[1][1]],
                      [twin, triangles[2][1], triangles[2][2]]])
    return vertices, np.concatenate([triangles, extra])


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """Generated meshes as files of every format: a grid with defects, a torus, the torus
    with defects; and, when the benchmark generator is built, its torus with every defect."""
    folder = tmp_path_factory.mktemp("generated")
    meshes = {"grid": with_defects(*grid(6)), "torus": torus(24, 12),
              "torus_defects": with_defects(*torus(24, 12))}
    paths = []
    for name, (vertices, triangles) in meshes.items():
        mesh = vexcld.Mesh(vertices, triangles)
        for extension in ("ply", "off", "obj", "stl"):
            path = folder / f"{name}.{extension}"
            vexcld.write(mesh, path)
            paths.append(str(path))
    generator = os.environ.get("VEXCLD_GENMESH")
    if generator:
        path = folder / "genmesh.ply"
        subprocess.run([generator, "--triangles", "3000", "--defects", "-o", str(path)],
                       check=True, capture_output=True)
        paths.append(str(path))
    return paths
