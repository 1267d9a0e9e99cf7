"""The interpreter lock is released while an operation runs. The interval at which Python
forces a thread to hand the lock over is made longer than the test, so the main thread,
waiting for a worker to start, runs again only when the worker gives the lock up: inside the
operation when it is released (the worker not yet done), or at the worker's end otherwise.
A released lock may be taken back before the main thread wakes, so a mesh large enough for
each operation to take milliseconds is used and a few attempts are made; an operation that
holds the lock throughout is never seen inside, however often it is tried."""

import sys
import threading

import numpy as np
import pytest

import vexcld

from conftest import torus, without_times


@pytest.fixture(scope="module")
def paths(tmp_path_factory):
    folder = tmp_path_factory.mktemp("threads")
    mesh = vexcld.Mesh(*torus(300, 200))
    vexcld.write(mesh, folder / "torus.ply")
    return folder


OPERATIONS = {
    "construct": lambda m, p: vexcld.Mesh(np.asfortranarray(m.vertices), m.triangles),
    "read": lambda m, p: vexcld.read(p / "torus.ply"),
    "write": lambda m, p: vexcld.write(m, p / "out.ply"),
    "check": lambda m, p: m.check(),
    "query": lambda m, p: m.non_manifold_vertices(),
    "repair": lambda m, p: m.fix_orientation(),
    "clean": lambda m, p: m.clean(),
    "vertices": lambda m, p: m.vertices,
}


def seen_inside(operation):
    """Whether the main thread ran while operation ran on a worker."""
    state = {"done": False}

    def work():
        operation()
        state["done"] = True

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()  # returns once the worker gives the lock up
        inside = not state["done"]
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    assert state["done"]
    return inside


@pytest.mark.parametrize("name", list(OPERATIONS))
def test_the_lock_is_released_during_the_operation(paths, name):
    mesh = vexcld.read(paths / "torus.ply")

    def seen():
        if name == "vertices":
            mesh.fix_orientation()  # forgets the arrays, which are then made again
        return seen_inside(lambda: OPERATIONS[name](mesh, paths))

    assert any(seen() for _ in range(5)), f"{name} held the interpreter lock throughout"


def test_threads_query_one_mesh_while_others_edit_theirs(paths):
    """Queries of one mesh run side by side, edits of another mesh beside them; each
    answer is that of the same call alone."""
    shared = vexcld.read(paths / "torus.ply")
    expected = shared.check()["connected_zones"]
    results, errors = [], []

    def query():
        try:
            for _ in range(20):
                results.append(len(shared.connected_zones()))
        except Exception as error:  # noqa: BLE001 - reported below
            errors.append(error)

    def edit():
        try:
            own = vexcld.read(paths / "torus.ply")
            for _ in range(10):
                own.fix_orientation()
                own.clean()
        except Exception as error:  # noqa: BLE001
            errors.append(error)

    threads = [threading.Thread(target=query) for _ in range(3)]
    threads += [threading.Thread(target=edit) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors
    assert results == [expected] * 60


def test_the_repair_threads_change_no_answer(paths):
    mesh = vexcld.read(paths / "torus.ply")
    flipped = np.array(mesh.triangles)
    flipped[::3] = flipped[::3, ::-1]  # windings for the orientation to mend
    was = vexcld.get_repair_threads()
    try:
        reports = []
        for threads in (1, 4):
            vexcld.set_repair_threads(threads)
            assert vexcld.get_repair_threads() == threads
            copy = vexcld.Mesh(mesh.vertices, flipped)
            reports.append((without_times(copy.check()), copy.fix_orientation()["found"],
                            copy.triangles.tolist()))
    finally:
        vexcld.set_repair_threads(was)
    assert reports[0][1] > 0 and reports[0] == reports[1]
