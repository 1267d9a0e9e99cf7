"""The Mesh over numpy arrays: construction from each dtype and memory order, the arrays it
hands back, 0-based ids in the answers, edits, and the errors of bad input."""

import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import vexcld

from conftest import grid, with_defects, without_times

INTEGER_TYPES = [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32,
                 np.uint64]


@pytest.fixture
def defective():
    """A 3 x 3 grid with a repeated triangle, one naming a vertex twice, an unused vertex
    and a copy of triangle 2 over a copy of vertex 2: 16 + 2 vertices, 18 + 3 triangles."""
    return with_defects(*grid(3))


def layouts(array):
    """The array in C order, in Fortran order, and as a strided view of a wider array."""
    wide = np.zeros((array.shape[0], 6), dtype=array.dtype)
    wide[:, ::2] = array
    return {"C": np.ascontiguousarray(array), "F": np.asfortranarray(array),
            "strided": wide[:, ::2]}


@pytest.mark.parametrize("dtype", INTEGER_TYPES, ids=lambda t: t.__name__)
def test_triangles_of_every_integer_dtype_and_layout(defective, dtype):
    vertices, triangles = defective
    expected = without_times(vexcld.Mesh(vertices, triangles.astype(np.int32)).check())
    for order, array in layouts(triangles.astype(dtype)).items():
        mesh = vexcld.Mesh(vertices, array)
        assert np.array_equal(mesh.triangles, triangles), order
        assert without_times(mesh.check()) == expected, order


@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.int32], ids=lambda t: t.__name__)
def test_vertices_of_each_dtype_and_layout(defective, dtype):
    vertices, triangles = defective
    for order, array in layouts(vertices.astype(dtype)).items():
        mesh = vexcld.Mesh(array, triangles)
        assert mesh.vertices.dtype == np.float64
        assert np.array_equal(mesh.vertices, vertices), order


def test_arrays_in_the_hosts_layout_come_back_as_read_only_views(defective):
    vertices, triangles = defective
    triangles = triangles.astype(np.int32)
    mesh = vexcld.Mesh(vertices, triangles)
    assert np.shares_memory(mesh.vertices, vertices)
    assert np.shares_memory(mesh.triangles, triangles)
    with pytest.raises(ValueError):
        mesh.vertices[0, 0] = 1.0
    with pytest.raises(ValueError):
        mesh.triangles[0, 0] = 1
    # Other layouts are read once into the host; what comes back is made from it.
    other = vexcld.Mesh(np.asfortranarray(vertices), triangles.astype(np.int64))
    assert other.triangles.dtype == np.int32 and not other.triangles.flags.writeable
    assert np.array_equal(other.triangles, triangles)


def test_sequences_are_taken_as_arrays():
    mesh = vexcld.Mesh([[0, 0, 0], [1, 0, 0], [0, 1, 0]], [[0, 1, 2]])
    assert mesh.free_edges().tolist() == [[0, 1], [0, 2], [1, 2]]


def test_an_empty_mesh_checks_and_its_answers_keep_their_columns():
    mesh = vexcld.Mesh(np.zeros((0, 3)), np.zeros((0, 3), dtype=np.int64))
    report = mesh.check()
    assert (report["vertices"], report["triangles"], report["defects_found"]) == (0, 0, False)
    assert mesh.free_edges().shape == (0, 2)
    assert mesh.confused_points().dtype.names == ("duplicate", "kept")
    assert mesh.zone_triangles() == []
    mesh.fix_orientation()  # the arrays are made again from the empty mesh
    assert mesh.vertices.shape == mesh.triangles.shape == (0, 3)


@pytest.mark.parametrize("seed", [-1, 1, 2 ** 40])
def test_a_seed_that_is_no_triangle_gives_an_empty_answer(seed):
    mesh = vexcld.Mesh(np.eye(3), [[0, 1, 2]])
    assert mesh.connected_triangles(0).tolist() == [0]
    assert mesh.connected_triangles(seed).size == mesh.oriented_triangles(seed).size == 0


def test_answers_name_0_based_ids(defective):
    vertices, triangles = defective
    mesh = vexcld.Mesh(vertices, triangles)
    assert mesh.duplicated_triangles().tolist() == [18, 19]  # the copy, and the corrupted one
    assert mesh.corrupted_triangles().tolist() == [19]
    assert mesh.non_referenced_vertices().tolist() == [16]
    assert mesh.confused_points().tolist() == [(17, 2)]
    assert mesh.confused_points().dtype.names == ("duplicate", "kept")
    assert mesh.connected_zones().dtype.names == ("triangles", "first_triangle")
    assert mesh.connected_zones()["first_triangle"].min() == 0
    assert set(mesh.connected_triangles(0)) <= set(range(len(triangles)))
    assert all(zone.min() >= 0 for zone in mesh.zone_triangles())
    edges = mesh.free_edges()
    assert edges.shape[1] == 2 and edges.min() >= 0 and edges.max() < len(vertices)


def test_a_flipped_triangle_is_a_pair_of_0_based_ids():
    vertices, triangles = grid(2)
    triangles[5] = triangles[5][::-1]
    pairs = vexcld.Mesh(vertices, triangles).non_orientable_triangles()
    assert pairs.dtype.names == ("first", "second")
    assert all(5 in pair for pair in pairs.tolist()) and len(pairs) > 0


def test_removed_triangles_leave_no_gap_and_the_input_is_unchanged(defective):
    vertices, triangles = defective
    kept = vertices.copy(), triangles.copy()
    mesh = vexcld.Mesh(vertices, triangles)
    assert mesh.fix_corrupted_triangles()["triangles_removed"] == 1
    assert mesh.triangles.shape == (20, 3) and len(mesh.vertices) == 18
    assert np.array_equal(mesh.triangles, np.delete(triangles, 19, axis=0))
    # Ids after the edit name rows of the new arrays.
    assert mesh.duplicated_triangles().tolist() == [18]
    assert mesh.check()["triangles"] == 20
    assert np.array_equal(vertices, kept[0]) and np.array_equal(triangles, kept[1])


def test_clean_leaves_the_mesh_compacted(defective):
    mesh = vexcld.Mesh(*defective)
    summary = mesh.clean()
    after = summary["after"]
    assert [after[key] for key in ("duplicated_triangles", "corrupted_triangles",
                                   "confused_points", "non_referenced_vertices")] == [0] * 4
    assert summary["after"]["vertices"] == len(mesh.vertices) == 16
    assert summary["after"]["triangles"] == len(mesh.triangles) == 18


@pytest.mark.parametrize("vertices,triangles,message", [
    (np.zeros((3, 2)), [[0, 1, 2]], "vertices: an (n, 3) array is expected"),
    (np.zeros(9), [[0, 1, 2]], "vertices: an (n, 3) array is expected, not one of shape (9,)"),
    (np.zeros((3, 3)), [[0, 1, 2, 0]], "triangles: an (n, 3) array is expected"),
    (np.zeros((3, 3)), np.array([[0, 1, 2]], dtype=np.float64), "an integer array is expected"),
    (np.zeros((3, 3)), np.array([[0, 1, 2]], dtype=bool), "an integer array is expected"),
    (np.array([["a"] * 3] * 3), [[0, 1, 2]], "a float or integer array is expected"),
    (np.zeros((3, 3)), [[0, 1, 3]], "VexCldIndexedMesh"),
    (np.zeros((3, 3)), [[0, -1, 2]], "VexCldIndexedMesh"),
    # Beyond int's range: must not wrap around onto a vertex that exists.
    (np.zeros((3, 3)), np.array([[0, 1, 2 ** 32]], dtype=np.int64), "VexCldIndexedMesh"),
    (np.zeros((3, 3)), np.array([[0, 1, 2 ** 32 + 2]], dtype=np.uint64), "VexCldIndexedMesh"),
], ids=["vertex-columns", "vertex-1d", "corner-columns", "float-corners", "bool-corners",
        "text-vertices", "corner-past-end", "negative-corner", "int64-wraps", "uint64-wraps"])
def test_bad_arrays_are_value_errors(vertices, triangles, message):
    with pytest.raises(ValueError, match=None) as error:
        vexcld.Mesh(vertices, triangles)
    assert message in str(error.value)


@pytest.mark.parametrize("call,message", [
    (lambda m: m.check(angle=91), "angle: degrees from 0 to 90"),
    (lambda m: m.check(angle=float("nan")), "angle: degrees from 0 to 90"),
    (lambda m: m.check(long_edge=0.0), "long_edge: a positive finite length"),
    (lambda m: m.small_angles_triangles(angle=-1), "angle: degrees from 0 to 90"),
    (lambda m: m.long_edges_triangles(float("inf")), "length: a positive finite length"),
    (lambda m: m.clean(steps=["weld", "polish"]), "unknown step 'polish'"),
    (lambda m: m.clean(steps=[]), "no step given"),
    (lambda m: m.fix_degenerate_triangles(angle=60), "takes angles below 60"),
    (lambda m: m.fix_small_zones(0), "min_zone: at least 1"),
    (lambda m: m.connected_triangles(1.5), "seed: an integer is expected"),
    (lambda m: m.check(jobs=0), "jobs: at least 1"),
    (lambda m: m.clean(jobs=-2), "jobs: at least 1"),
], ids=["angle-high", "angle-nan", "length-zero", "query-angle", "query-length", "step",
        "no-step", "degenerate-angle", "zone-size", "seed", "check-jobs", "clean-jobs"])
def test_bad_settings_are_value_errors_and_change_nothing(defective, call, message):
    mesh = vexcld.Mesh(*defective)
    before = mesh.triangles.copy()
    with pytest.raises(ValueError) as error:
        call(mesh)
    assert message in str(error.value)
    assert np.array_equal(mesh.triangles, before)


def test_a_pickled_mesh_is_the_same_mesh(defective):
    mesh = vexcld.Mesh(*defective)
    mesh.fix_corrupted_triangles()
    copy = pickle.loads(pickle.dumps(mesh))
    assert np.array_equal(copy.vertices, mesh.vertices)
    assert np.array_equal(copy.triangles, mesh.triangles)
    assert without_times(copy.check()) == without_times(mesh.check())


def test_clean_of_a_mesh_without_triangles_is_refused():
    mesh = vexcld.Mesh(np.zeros((3, 3)), np.zeros((0, 3), dtype=np.int32))
    with pytest.raises(ValueError, match="no triangles"):
        mesh.clean()


def test_running_out_of_memory_is_a_memory_error():
    """In a process whose address space is capped: a mesh of more vertices than fit (a
    broadcast array, which itself takes no memory) is refused with MemoryError, and the
    process goes on."""
    script = textwrap.dedent("""
        import resource
        import numpy as np
        import vexcld
        cap = 3 << 30
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
        vertices = np.broadcast_to(np.zeros(3), (400_000_000, 3))
        try:
            vexcld.Mesh(vertices, [[0, 1, 2]])
        except MemoryError:
            print(vexcld.Mesh(np.eye(3), [[0, 1, 2]]).check()["triangles"])
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          check=False)
    assert (done.returncode, done.stdout) == (0, "1\n"), done.stderr
