"""Check and repair triangle meshes held as numpy arrays.

A Mesh is built from an (n, 3) array of coordinates and an (m, 3) array of 0-based vertex
indices, or read from an STL, OBJ, PLY or OFF file. Its methods are the command's: every
diagnostic (answering numpy arrays of 0-based ids or structured records), check() (the dict
of ``vexcld check --json``), every repair, and clean() (the summary of ``vexcld clean
--json``). Each releases the interpreter lock while it runs, so threads run in parallel.

Errors: ValueError for bad input, OSError for a file that cannot be read or written,
MemoryError when memory runs out, each with the library's message.
"""

import inspect
import json
import os
import re
import warnings

from . import _core
from ._core import Mesh, get_repair_threads, set_repair_threads

__all__ = ["Mesh", "read", "write", "check_many", "set_repair_threads", "get_repair_threads",
           "AttributeWarning"]


class AttributeWarning(UserWarning):
    """What a file written by write() leaves out: an attribute its format cannot hold, a
    polygon written as triangles, what the reader of the input passed over."""

# Queries whose catalogue name has a qualifier, and the method each becomes.
_QUERY_METHODS = {
    "GetConnectedTriangles(limit)": "connected_triangles_within",
    "GetConnectedZones(records)": "zone_triangles",
}
# The queries that grow from a seed triangle, and those that take a limit on the normals.
_SEEDED = {"GetConnectedTriangles", "GetConnectedTriangles(limit)", "GetOrientedTriangles"}
_NORMAL_LIMITED = {"GetConnectedTriangles(limit)"}
# The settings of clean that a step alone takes, beyond an angle: (name, default); no
# default: required.
_STEP_SETTINGS = {
    "small-zones": [("min_zone", inspect.Parameter.empty)],
    "weld": [("weld_tolerance", None)],
    "fill-holes": [("max_hole_edges", None), ("refine_holes", False)],
}


def _snake(name):
    return re.sub(r"(?<!^)(?=[A-Z])", "_", name).lower()


def _method_name(operation):
    name = operation["name"]
    if operation["kind"] == "query":
        return _QUERY_METHODS.get(name) or _snake(name[3:] if name.startswith("Get") else name)
    if name[:1].isupper():
        return _snake(name)
    return "fix_" + operation["step"].replace("-", "_")


def _signature(*parameters):
    self = inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)
    return inspect.Signature([self, *parameters])


def _settings(signature, self, args, kwargs):
    """The arguments of a call by name, defaults filled in, without self."""
    bound = signature.bind(self, *args, **kwargs)
    bound.apply_defaults()
    settings = dict(bound.arguments)
    del settings["self"]
    return settings


def _parameter(name, default=inspect.Parameter.empty):
    return inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD, default=default)


def _make_query(operation):
    name = operation["name"]
    parameters = []
    if name in _SEEDED:
        parameters.append(_parameter("seed"))
    if name in _NORMAL_LIMITED:
        parameters.append(_parameter("normal_limit", 0.5))
    if operation["limit"] == "angle":
        parameters.append(_parameter("angle", 1.0))
    elif operation["limit"] == "length":
        parameters.append(_parameter("length"))
    signature = _signature(*parameters)

    def query(self, *args, **kwargs):
        settings = _settings(signature, self, args, kwargs)
        if "seed" in settings:
            # A seed that is no triangle gives an empty answer, as the cleaner's rule is.
            seed = _index(settings["seed"], "seed")
            settings["seed"] = seed if 0 <= seed < 2 ** 31 - 1 else -1
        return self._query(name, **settings)

    query.__signature__ = signature
    meaning = (operation["meaning"] or "").replace("{angle}", "`angle`")
    meaning = meaning.replace("{obtuse}", "180 - `angle`").replace("{length}", "`length`")
    query.__doc__ = (f"The cleaner's {name}" + (f": {meaning}." if meaning else ".") +
                     " Ids are 0-based.")
    return query


def _make_repair(operation, answered_limit):
    step = operation["step"]
    parameters = []
    if answered_limit == "angle":
        parameters.append(_parameter("angle", 0.0))
    for name, default in _STEP_SETTINGS.get(step, []):
        parameters.append(_parameter(name, default))
    parameters.append(_parameter("map", False))
    signature = _signature(*parameters)

    def repair(self, *args, **kwargs):
        settings = _settings(signature, self, args, kwargs)
        if "weld_tolerance" in settings:
            settings["weld_tolerance"] = _tolerance(settings["weld_tolerance"])
        settings["map"] = bool(settings["map"])
        return self._repair(step, **settings)

    repair.__signature__ = signature
    repair.__doc__ = (f"The step {step} of clean, alone: {operation['step_meaning']}. Returns its "
                      "entry of clean's steps (found, acted, triangles_removed, ...). Removed "
                      "triangles leave no gap: the rows of `triangles` after them move up. With "
                      "map True the entry also has \"map\", in the form of clean(map=True): "
                      "{\"vertices\", \"triangles\"}, int64 arrays holding for each row after "
                      "the step (every vertex is kept) its row before it (-1 for one the step "
                      "made).")
    return repair


def _index(value, what):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise ValueError(f"{what}: an integer is expected, not {value!r}")
    return value.__index__()


def _tolerance(value):
    """A weld distance as the command's --weld-tolerance takes it: a number, or a string "D"
    or "Fd" (F times the bounding-box diagonal)."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise ValueError(f"weld_tolerance: a number or a string such as '0.001d' is expected, "
                         f"not {value!r}")
    return repr(float(value))


def _jobs(jobs):
    """jobs as a thread count, at least 1."""
    count = _index(jobs, "jobs")
    if count < 1:
        raise ValueError(f"jobs: at least 1 is expected, not {count}")
    return count


def _install_operations():
    operations = _core._operations()
    limits = {operation["name"]: operation["limit"] for operation in operations}
    for operation in operations:
        if operation["kind"] == "query":
            method = _make_query(operation)
        else:
            method = _make_repair(operation, limits.get(operation["answers"]))
        method.operation = operation["name"]  # what the method runs, for look-ups
        method.step = operation["step"]
        method.__name__ = _method_name(operation)
        method.__qualname__ = "Mesh." + method.__name__
        setattr(Mesh, method.__name__, method)


def _check(self, angle=1.0, long_edge=None, jobs=1):
    """Every diagnostic, as ``vexcld check --json`` reports it: a dict with exactly its keys
    and values. "file" and "format" are the file the mesh was read from and its format, None
    for a mesh made from arrays; timings_ms has "load" only for a mesh read from a file."""
    return json.loads(self._check_json(angle, long_edge, _jobs(jobs)))


def _clean(self, steps=None, angle=0.0, min_zone=None, weld_tolerance=None,
           max_hole_edges=None, refine_holes=False, watertight=False, jobs=1, map=False):
    """The steps of ``vexcld clean`` (the default ones unless steps, a list of step names or
    a comma-separated string, names others; watertight chooses those that close a surface),
    in their fixed order, with the command's settings of the same names; weld_tolerance is a
    number or a string "Fd" (F times the bounding-box diagonal). The mesh then holds the
    result as the command writes it (no unused vertex). Returns the summary of ``vexcld
    clean --json``: before, after, steps and worse; nothing is written, so it has no
    rounding or warnings, and no watertight verdict (the after report's watertight row
    says it). The attributes follow the mesh as the command's clean keeps them. With map
    True the summary also has "map", that of ``vexcld clean --map``: {"vertices",
    "triangles"}, int64 arrays holding for each row after the clean its row before it (-1
    for one a step made)."""
    if steps is not None and not isinstance(steps, str):
        steps = ",".join(steps)
    text, provenance = self._clean_json(
        bool(map), steps=steps, angle=angle, min_zone=min_zone,
        weld_tolerance=_tolerance(weld_tolerance), max_hole_edges=max_hole_edges,
        refine_holes=refine_holes, watertight=watertight, jobs=_jobs(jobs))
    summary = json.loads(text)
    if provenance is not None:
        summary["map"] = provenance
    return summary


def _repr(self):
    return f"<vexcld.Mesh {len(self.vertices)} vertices, {len(self.triangles)} triangles>"


def _reduce(self):
    """Pickled as its arrays and attributes (for a process pool or a cluster); the copy names
    no file."""
    attributes = [(kind, name, values) for kind in ("vertex", "corner", "triangle")
                  for name, values in getattr(self, kind + "_attributes").items()]
    return _rebuild, (self.vertices, self.triangles, attributes)


def _rebuild(vertices, triangles, attributes=()):
    mesh = Mesh(vertices, triangles)
    for kind, name, values in attributes:
        getattr(mesh, f"set_{kind}_attribute")(name, values)
    return mesh


Mesh.check = _check
Mesh.clean = _clean
Mesh.__repr__ = _repr
Mesh.__reduce__ = _reduce
_install_operations()


def read(path, jobs=1):
    """Reads an STL, OBJ, PLY or OFF file as the command does: an STL's points at equal
    coordinates are merged (on up to jobs threads) so that its triangles share vertices."""
    return Mesh._read(os.fspath(path), _jobs(jobs))


def write(mesh, path, overwrite=True):
    """Writes the mesh to path, its format chosen by the extension, every vertex kept, with its
    attributes and the file's polygons that no edit changed. The file appears whole or not at
    all; with overwrite False an existing file is an OSError. What the format cannot hold is
    left out, each with the warning ``vexcld clean`` gives, issued as an AttributeWarning and
    returned as a list of strings."""
    messages = mesh._write(os.fspath(path), overwrite)
    for message in messages:
        warnings.warn(message, AttributeWarning, stacklevel=2)
    return messages


from .batch import check_many  # noqa: E402
from . import interop  # noqa: E402,F401
