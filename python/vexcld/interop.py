"""Meshes to and from trimesh and Open3D, where those packages are importable."""

import numpy as np

from ._core import Mesh


def _from_trimesh(mesh):
    """A Mesh over a trimesh.Trimesh's vertices and faces."""
    return Mesh(np.asarray(mesh.vertices), np.asarray(mesh.faces))


def _to_trimesh(self, process=False):
    """A trimesh.Trimesh of the mesh (process=False keeps its vertices and faces as they are)."""
    import trimesh

    return trimesh.Trimesh(vertices=np.array(self.vertices), faces=np.array(self.triangles),
                           process=process)


def _from_open3d(mesh):
    """A Mesh over an open3d.geometry.TriangleMesh's vertices and triangles."""
    return Mesh(np.asarray(mesh.vertices), np.asarray(mesh.triangles))


def _to_open3d(self):
    """An open3d.geometry.TriangleMesh of the mesh."""
    import open3d

    return open3d.geometry.TriangleMesh(
        open3d.utility.Vector3dVector(np.array(self.vertices)),
        open3d.utility.Vector3iVector(np.array(self.triangles)))


Mesh.from_trimesh = staticmethod(_from_trimesh)
Mesh.to_trimesh = _to_trimesh
Mesh.from_open3d = staticmethod(_from_open3d)
Mesh.to_open3d = _to_open3d
