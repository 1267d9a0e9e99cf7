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
