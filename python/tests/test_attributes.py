"""Attributes through read, write, the repairs and clean: as the command keeps them."""

import json
import pickle
import warnings

import numpy as np
import pytest

import vexcld
from conftest import torus, with_defects


def _colours(count):
    """A distinct colour per vertex, so that a record shows which vertex it came from."""
    index = np.arange(count)
    return np.stack([index % 251, index // 251 % 251, (7 * index) % 253], axis=1).astype(np.uint8)


def _write_ply(path, vertices, triangles):
    """An ASCII PLY with vertex normals, colours and uv."""
    normals = vertices / np.linalg.norm(vertices, axis=1, keepdims=True)
    colours = _colours(len(vertices))
    uv = vertices[:, :2] / 8.0 + 0.5
    lines = ["ply", "format ascii 1.0", f"element vertex {len(vertices)}",
             "property float x", "property float y", "property float z",
             "property float nx", "property float ny", "property float nz",
             "property uchar red", "property uchar green", "property uchar blue",
             "property float u", "property float v",
             f"element face {len(triangles)}", "property list uchar int vertex_indices",
             "end_header"]
    for p, n, c, t in zip(vertices.astype(np.float32), normals.astype(np.float32), colours,
                          uv.astype(np.float32)):
        lines.append(" ".join(map(repr, [*map(float, p), *map(float, n)])) + " " +
                     " ".join(map(str, c)) + " " + " ".join(map(repr, map(float, t))))
    lines += [f"3 {a} {b} {c}" for a, b, c in triangles]
    path.write_text("\n".join(lines) + "\n")


def _write_obj(path, vertices, triangles):
    """An OBJ with a uv (vt) and a normal (vn) per corner, a seam of uv where u wraps."""
    lines = [f"v {x!r} {y!r} {z!r}" for x, y, z in vertices]
    for k, (a, b, c) in enumerate(triangles):
        for corner, v in enumerate((a, b, c)):
            lines.append(f"vt {k / len(triangles)!r} {corner / 3!r}")
            lines.append(f"vn {vertices[v][0]!r} {vertices[v][1]!r} {vertices[v][2]!r}")
        base = 3 * k + 1
        lines.append("f " + " ".join(f"{v + 1}/{base + i}/{base + i}" for i, v in enumerate((a, b, c))))
    path.write_text("\n".join(lines) + "\n")


def _write_quad_obj(path, vertices, triangles):
    """An OBJ of the torus's quads (each pair of triangles a, b, c and a, c, d of torus()),
    a vt per vertex, then any triangles beyond them (the defects) as triangles."""
    half = len(torus(12, 8)[1]) // 2
    quads = np.concatenate([triangles[:half], triangles[half:2 * half, 2:]], axis=1)
    lines = [f"v {x!r} {y!r} {z!r}" for x, y, z in vertices]
    lines += [f"vt {x / 8 + 0.5!r} {y / 8 + 0.5!r}" for x, y, _ in vertices]
    for face in [*quads, *triangles[2 * half:]]:
        lines.append("f " + " ".join(f"{v + 1}/{v + 1}" for v in face))
    path.write_text("\n".join(lines) + "\n")


_WRITERS = {"ply": _write_ply, "obj": _write_obj, "quads.obj": _write_quad_obj}


@pytest.fixture
def defective_ply(tmp_path):
    path = tmp_path / "defects.ply"
    _write_ply(path, *with_defects(*torus(12, 8)))
    return path


def test_read_shows_the_files_attributes(tmp_path):
    vertices, triangles = torus(12, 8)
    _write_ply(tmp_path / "a.ply", vertices, triangles)
    mesh = vexcld.read(tmp_path / "a.ply")
    columns = mesh.vertex_attributes
    assert {name: (a.shape, a.dtype) for name, a in columns.items()} == {
        "normal": ((96, 3), np.float32), "colour": ((96, 3), np.uint8), "uv": ((96, 2), np.float32)}
    assert np.array_equal(columns["colour"], _colours(96))
    _write_obj(tmp_path / "a.obj", vertices, triangles)
    corners = vexcld.read(tmp_path / "a.obj").corner_attributes
    assert corners["uv"].shape == (3 * len(triangles), 2)
    assert np.array_equal(corners["normal"][3:6], vertices[triangles[1]])


@pytest.mark.parametrize("extension", ["ply", "obj", "quads.obj"])
@pytest.mark.parametrize("clean", [False, True])
def test_write_is_the_commands_output_byte_for_byte(tmp_path, command, extension, clean):
    """Read then write (or clean then write) gives the file `vexcld clean` writes from the
    same input: on a clean torus clean changes nothing, on one with defects it edits (and
    the quads it leaves alone stay quads)."""
    path = tmp_path / f"in.{extension}"
    mesh_arrays = with_defects(*torus(12, 8)) if clean else torus(12, 8)
    _WRITERS[extension](path, *mesh_arrays)
    theirs = tmp_path / f"theirs.{extension}"
    code, _, err = command("clean", path, "-o", theirs, "--quiet")
    assert code == 0, err
    mesh = vexcld.read(path)
    if clean:
        mesh.clean()
    ours = tmp_path / f"ours.{extension}"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert vexcld.write(mesh, ours) == []
    assert ours.read_bytes() == theirs.read_bytes()
    again = vexcld.read(ours)
    for kind in ("vertex_attributes", "corner_attributes", "triangle_attributes"):
        before, after = getattr(mesh, kind), getattr(again, kind)
        assert before.keys() == after.keys()
        for name in before:
            assert np.array_equal(before[name], after[name]), (kind, name)


def test_clean_keeps_the_colour_of_every_surviving_vertex(defective_ply):
    # The defects leave a vertex unused and a copy for the weld: neither survives.
    mesh = vexcld.read(defective_ply)
    colours = mesh.vertex_attributes["colour"]
    summary = mesh.clean(map=True)
    provenance = summary.pop("map")
    assert set(summary) == {"before", "after", "steps", "worse"}
    vertices = provenance["vertices"]
    assert vertices.dtype == np.int64 and len(vertices) == len(mesh.vertices)
    assert len(provenance["triangles"]) == len(mesh.triangles)
    assert len(vertices) == len(colours) - 2
    assert np.all(vertices >= 0)  # no step makes a vertex here
    assert np.array_equal(mesh.vertex_attributes["colour"], colours[vertices])


@pytest.mark.parametrize("extension", ["ply", "stl", "quads.obj"])
def test_clean_map_is_the_commands(tmp_path, command, extension):
    """The map's input rows are the file's: an STL's points after the weld, a polygon's
    triangles in file order."""
    path = tmp_path / f"in.{extension}"
    arrays = with_defects(*torus(12, 8))
    if extension == "stl":
        vexcld.write(vexcld.Mesh(*arrays), path)
    else:
        _WRITERS[extension](path, *arrays)
    code, _, err = command("clean", path, "-o", tmp_path / "out.ply", "--quiet",
                           "--map", tmp_path / "map.json")
    assert code == 0, err
    theirs = json.loads((tmp_path / "map.json").read_text())
    provenance = vexcld.read(path).clean(map=True)["map"]
    assert provenance["vertices"].tolist() == theirs["vertices"]
    assert provenance["triangles"].tolist() == theirs["triangles"]


def test_clean_map_names_rows_an_earlier_repair_made():
    """Two triangles meeting at one vertex: the split gives the second its own copy, a row
    of its own, which the map of a later clean names as that row."""
    mesh = vexcld.Mesh([[0, 0, 0], [1, 0, 0], [0, 1, 0], [-1, 0, 0], [0, -1, 0]],
                       [[0, 1, 2], [0, 3, 4]])
    mesh.fix_non_manifold()
    assert len(mesh.vertices) == 6
    mesh.set_vertex_attribute("row", np.arange(6, dtype=np.int32))
    provenance = mesh.clean(steps="duplicated", map=True)["map"]
    assert provenance["vertices"].tolist() == mesh.vertex_attributes["row"][:, 0].tolist()
    assert provenance["triangles"].tolist() == [0, 1]


REPAIR_STEPS = {method.step: method for method in vars(vexcld.Mesh).values()
                if getattr(method, "step", None) is not None}
REPAIR_OPTIONS = {"small-zones": {"min_zone": 3}, "weld": {"weld_tolerance": "0.01d"},
                  "fill-holes": {"refine_holes": True}, "degenerate": {"angle": 5.0},
                  "small-angle-collapse": {"angle": 5.0}}


@pytest.mark.parametrize("step", sorted(REPAIR_STEPS))
def test_each_repairs_map_is_cleans(step):
    """A repair's map is that of clean with that step alone, but that the repair keeps every
    vertex where clean drops the unused ones; the rows it names hold what they held before."""
    vertices, triangles = with_defects(*torus(12, 8))
    # Two triangles meeting at one vertex (two fans), and holes where triangles 0-2 were.
    bowtie = len(vertices) + np.array([[0, 1, 2], [0, 3, 4]])
    vertices = np.concatenate([vertices, [[50, 0, 0], [51, 0, 0], [50, 1, 0], [49, 0, 0],
                                          [50, -1, 0]]])
    triangles = np.concatenate([triangles[3:], bowtie])
    options = REPAIR_OPTIONS.get(step, {})
    mesh, cleaned = vexcld.Mesh(vertices, triangles), vexcld.Mesh(vertices, triangles)
    before, before_triangles = mesh.vertices.copy(), mesh.triangles.copy()
    provenance = REPAIR_STEPS[step](mesh, map=True, **options).pop("map")
    theirs = cleaned.clean(steps=step, map=True, **options)["map"]
    assert len(provenance["vertices"]) == len(mesh.vertices)
    assert provenance["triangles"].tolist() == theirs["triangles"].tolist()
    used = np.unique(mesh.triangles)
    assert provenance["vertices"][used].tolist() == theirs["vertices"].tolist()
    kept = provenance["vertices"] >= 0
    assert np.array_equal(mesh.vertices[kept], before[provenance["vertices"][kept]])
    assert "map" not in REPAIR_STEPS[step](mesh, **options)


def test_repairs_keep_attributes_and_close_gaps(defective_ply):
    """A repair that removes triangles rebuilds the rows; the records move with their
    triangles and the vertex records stay with their vertices."""
    mesh = vexcld.read(defective_ply)
    triangles = mesh.triangles.copy()
    mesh.set_triangle_attribute("tag", np.arange(len(triangles), dtype=np.int32))
    colours = mesh.vertex_attributes["colour"]
    removed = mesh.fix_duplicated_triangles()["triangles_removed"]
    assert removed > 0
    tags = mesh.triangle_attributes["tag"][:, 0]
    assert len(tags) == len(triangles) - removed and np.all(np.diff(tags) > 0)
    assert np.array_equal(mesh.triangles, triangles[tags])
    assert np.array_equal(mesh.vertex_attributes["colour"], colours)


def test_set_attributes_round_trip_and_pickle(tmp_path):
    vertices, triangles = torus(6, 4)
    mesh = vexcld.Mesh(vertices, triangles)
    weight = np.linspace(0, 1, len(vertices))
    mesh.set_vertex_attribute("weight", weight)
    # A uv of its own at every corner: a seam everywhere, so it stays a corner column.
    mesh.set_corner_attribute("uv", np.arange(6 * len(triangles), dtype=np.float32).reshape(-1, 2))
    swapped = np.arange(len(triangles), dtype=">u2")  # another byte order is taken as values
    mesh.set_triangle_attribute("part", swapped)
    assert mesh.triangle_attributes["part"].dtype == np.uint16
    assert np.array_equal(mesh.triangle_attributes["part"][:, 0], swapped)
    assert not mesh.vertex_attributes["weight"].flags.writeable
    copy = pickle.loads(pickle.dumps(mesh))
    assert np.array_equal(copy.vertex_attributes["weight"][:, 0], weight)
    vexcld.write(mesh, tmp_path / "w.ply")
    back = vexcld.read(tmp_path / "w.ply")
    assert np.array_equal(back.vertex_attributes["weight"][:, 0], weight)
    assert np.array_equal(back.corner_attributes["uv"], mesh.corner_attributes["uv"])
    mesh.set_vertex_attribute("weight", None)
    assert "weight" not in mesh.vertex_attributes


@pytest.mark.parametrize("setter, name, values, message", [
    ("set_vertex_attribute", "w", np.zeros(5), "one record per vertex"),
    ("set_corner_attribute", "w", np.zeros(8), "one record per corner"),
    ("set_triangle_attribute", "w", np.zeros((8, 2, 2)), "shape"),
    ("set_vertex_attribute", "w", np.zeros(24, np.int64), "dtype"),
    ("set_vertex_attribute", "w", np.zeros(24, bool), "dtype"),
    ("set_vertex_attribute", "w", np.zeros((24, 0)), "at least 1 component"),
    ("set_vertex_attribute", "two words", np.zeros(24), "one word"),
    ("set_vertex_attribute", "", np.zeros(24), "one word"),
])
def test_set_attribute_refuses_bad_input_and_changes_nothing(setter, name, values, message):
    mesh = vexcld.Mesh(*torus(6, 4))
    mesh.set_vertex_attribute("w", np.ones(24, np.float32))
    with pytest.raises(ValueError, match=message):
        getattr(mesh, setter)(name, values)
    assert list(mesh.vertex_attributes) == ["w"] and np.all(mesh.vertex_attributes["w"] == 1)
    assert not mesh.corner_attributes and not mesh.triangle_attributes


def test_obj_labels_and_a_column_replaced_over_them(tmp_path):
    path = tmp_path / "groups.obj"
    vertices, triangles = torus(6, 4)
    lines = [f"v {x!r} {y!r} {z!r}" for x, y, z in vertices]
    for k, (a, b, c) in enumerate(triangles):
        if k % 24 == 0:
            lines.append(f"g part{k // 24}")
        lines.append(f"f {a + 1} {b + 1} {c + 1}")
    path.write_text("\n".join(lines) + "\n")
    mesh = vexcld.read(path)
    labels = mesh.triangle_labels["group"]
    groups = mesh.triangle_attributes["group"][:, 0]
    assert [labels[g] for g in groups] == [f"part{k // 24}" for k in range(48)]
    mesh.set_triangle_attribute("group", np.zeros(48, np.int32))
    assert mesh.triangle_labels == {}


def test_write_warns_of_what_the_format_cannot_hold(tmp_path):
    mesh = vexcld.Mesh(*torus(6, 4))
    mesh.set_vertex_attribute("weight", np.full(24, np.nan))
    with pytest.warns(vexcld.AttributeWarning, match="OBJ cannot hold the vertex attribute"):
        messages = vexcld.write(mesh, tmp_path / "w.obj")
    assert len(messages) == 1
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vexcld.write(mesh, tmp_path / "w.ply")  # PLY holds NaN as a binary float
    assert np.isnan(vexcld.read(tmp_path / "w.ply").vertex_attributes["weight"]).all()


def test_write_copies_the_material_libraries_an_obj_names(tmp_path):
    source, target = tmp_path / "in", tmp_path / "out"
    source.mkdir()
    target.mkdir()
    (source / "look.mtl").write_text("newmtl red\nKd 1 0 0\n")
    (source / "part.obj").write_text("mtllib look.mtl missing.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                     "usemtl red\nf 1 2 3\n")
    mesh = vexcld.read(source / "part.obj")
    with pytest.warns(vexcld.AttributeWarning, match="missing.mtl"):
        vexcld.write(mesh, target / "part.obj")
    assert (target / "look.mtl").read_text() == (source / "look.mtl").read_text()
    assert "mtllib look.mtl missing.mtl" in (target / "part.obj").read_text()
