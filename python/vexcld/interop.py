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
    """A Mesh over an open3d.geometry.TriangleMesh's vertices and triangles, with its vertex
    normals (column "normal", float64) and vertex colours (column "colour", uint8 0-255 from
    Open3D's 0-1 floats) when it has them."""
    result = Mesh(np.asarray(mesh.vertices), np.asarray(mesh.triangles))
    if mesh.has_vertex_normals():
        result.set_vertex_attribute("normal", np.asarray(mesh.vertex_normals, dtype=np.float64))
    if mesh.has_vertex_colors():
        colours = np.clip(np.rint(np.asarray(mesh.vertex_colors) * 255.0), 0, 255)
        result.set_vertex_attribute("colour", colours.astype(np.uint8))
    return result


def _to_open3d(self):
    """An open3d.geometry.TriangleMesh of the mesh, with the vertex columns "normal" (three
    components) and "colour" (three or four; an integer column read as 0-255, the alpha left
    out) as its vertex normals and colours; Open3D holds no other attribute."""
    import open3d

    result = open3d.geometry.TriangleMesh(
        open3d.utility.Vector3dVector(np.array(self.vertices)),
        open3d.utility.Vector3iVector(np.array(self.triangles)))
    columns = self.vertex_attributes
    normal = columns.get("normal")
    if normal is not None and normal.shape[1] == 3:
        result.vertex_normals = open3d.utility.Vector3dVector(normal.astype(np.float64))
    colour = columns.get("colour")
    if colour is not None and colour.shape[1] in (3, 4):
        rgb = colour[:, :3].astype(np.float64)
        if np.issubdtype(colour.dtype, np.integer):
            rgb = rgb / 255.0
        result.vertex_colors = open3d.utility.Vector3dVector(rgb)
    return result


Mesh.from_trimesh = staticmethod(_from_trimesh)
Mesh.to_trimesh = _to_trimesh
Mesh.from_open3d = staticmethod(_from_open3d)
Mesh.to_open3d = _to_open3d
