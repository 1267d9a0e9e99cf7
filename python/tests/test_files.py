"""read and write: every format, the errors of files, and nothing half-written."""

import os

import numpy as np
import pytest

import vexcld

from conftest import torus, without_times


@pytest.mark.parametrize("extension", ["ply", "off", "obj", "stl"])
def test_write_then_read_gives_the_mesh_back(tmp_path, extension):
    vertices, triangles = torus(8, 6)
    path = tmp_path / f"torus.{extension}"
    vexcld.write(vexcld.Mesh(vertices, triangles), path)
    back = vexcld.read(path)
    assert back.file == str(path)
    # STL stores single-precision points, three per triangle, which the reader welds in
    # the order it meets them.
    if extension == "stl":
        assert np.allclose(back.vertices[back.triangles], vertices[triangles], rtol=0, atol=1e-6)
    else:
        assert np.array_equal(back.triangles, triangles)
        assert np.array_equal(back.vertices, vertices)


def test_write_keeps_every_vertex(tmp_path):
    mesh = vexcld.Mesh([[0, 0, 0], [1, 0, 0], [0, 1, 0], [5, 5, 5]], [[0, 1, 2]])
    vexcld.write(mesh, tmp_path / "m.ply")
    assert len(vexcld.read(tmp_path / "m.ply").vertices) == 4


@pytest.mark.parametrize("name,content", [
    ("missing.ply", None),
    ("truncated.ply", b"ply\nformat binary_little_endian 1.0\nelement vertex 3\n"),
    ("words.off", b"OFF\n3 1 0\n0 0 0\n1 0 zero\n"),
    ("mesh.xyz", b"0 0 0\n"),
], ids=["missing", "truncated", "malformed", "unknown-format"])
def test_files_that_cannot_be_read_are_os_errors(tmp_path, name, content):
    path = tmp_path / name
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(OSError) as error:
        vexcld.read(path)
    assert name in str(error.value)


def test_a_failed_write_leaves_the_existing_file_whole(tmp_path):
    mesh = vexcld.Mesh(*torus(8, 6))
    path = tmp_path / "kept.ply"
    path.write_bytes(b"precious")
    with pytest.raises(OSError, match="exists"):
        vexcld.write(mesh, path, overwrite=False)
    assert path.read_bytes() == b"precious"
    vexcld.write(mesh, path)
    assert len(vexcld.read(path).triangles) == len(mesh.triangles)
    # A coordinate no file can hold: refused before a byte is written.
    bad = vexcld.Mesh([[0, 0, 0], [1, 0, 0], [0, np.nan, 0]], [[0, 1, 2]])
    with pytest.raises(OSError):
        vexcld.write(bad, path)
    assert len(vexcld.read(path).triangles) == len(mesh.triangles)
    assert sorted(os.listdir(tmp_path)) == ["kept.ply"]


@pytest.mark.parametrize("target,error", [("mesh.xyz", ValueError),
                                          ("no/such/folder/mesh.ply", OSError)])
def test_write_errors(tmp_path, target, error):
    with pytest.raises(error):
        vexcld.write(vexcld.Mesh(*torus(4, 4)), tmp_path / target)


def test_read_welds_an_stl_as_the_command_does(tmp_path, command_json):
    path = tmp_path / "torus.stl"
    vexcld.write(vexcld.Mesh(*torus(8, 6)), path)
    mesh = vexcld.read(path, jobs=3)
    assert len(mesh.vertices) == 48
    assert without_times(mesh.check()) == without_times(command_json("check", path))
