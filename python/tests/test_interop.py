"""Meshes to and from trimesh and Open3D; each test skips, saying so, when its package is not
installed."""

import numpy as np
import pytest

import vexcld

from conftest import torus, with_defects, without_times


@pytest.fixture
def arrays():
    return with_defects(*torus(8, 6))


def test_trimesh_round_trip(arrays):
    trimesh = pytest.importorskip("trimesh", reason="trimesh is not installed: its interop is untested")
    vertices, triangles = arrays
    theirs = trimesh.Trimesh(vertices=vertices, faces=triangles, process=False)
    mesh = vexcld.Mesh.from_trimesh(theirs)
    assert without_times(mesh.check()) == without_times(vexcld.Mesh(*arrays).check())
    back = mesh.to_trimesh()
    assert np.array_equal(back.vertices, vertices) and np.array_equal(back.faces, triangles)


def test_open3d_round_trip(arrays):
    open3d = pytest.importorskip("open3d", reason="Open3D is not installed: its interop is untested")
    vertices, triangles = arrays
    theirs = open3d.geometry.TriangleMesh(open3d.utility.Vector3dVector(vertices),
                                          open3d.utility.Vector3iVector(triangles.astype(np.int32)))
    mesh = vexcld.Mesh.from_open3d(theirs)
    assert without_times(mesh.check()) == without_times(vexcld.Mesh(*arrays).check())
    back = mesh.to_open3d()
    assert np.array_equal(np.asarray(back.vertices), vertices)
    assert np.array_equal(np.asarray(back.triangles), triangles)


def test_open3d_carries_vertex_normals_and_colours(arrays):
    open3d = pytest.importorskip("open3d", reason="Open3D is not installed: its interop is untested")
    vertices, triangles = arrays
    rng = np.random.default_rng(5)
    colours = rng.integers(0, 256, size=(len(vertices), 3), dtype=np.uint8)
    normals = rng.normal(size=(len(vertices), 3))
    mesh = vexcld.Mesh(vertices, triangles)
    mesh.set_vertex_attribute("colour", colours)
    mesh.set_vertex_attribute("normal", normals)
    theirs = mesh.to_open3d()
    assert np.allclose(np.asarray(theirs.vertex_colors), colours / 255.0)
    assert np.array_equal(np.asarray(theirs.vertex_normals), normals)
    back = vexcld.Mesh.from_open3d(theirs)
    assert np.array_equal(back.vertex_attributes["colour"], colours)
    assert np.array_equal(back.vertex_attributes["normal"], normals)
    # A mesh without them gives an Open3D mesh without them, and back.
    plain = vexcld.Mesh(vertices, triangles).to_open3d()
    assert not plain.has_vertex_colors() and not plain.has_vertex_normals()
    assert vexcld.Mesh.from_open3d(plain).vertex_attributes == {}
