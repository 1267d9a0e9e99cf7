"""Checking many mesh files on a pool of threads."""

import collections
import concurrent.futures

from . import _core, _jobs


def _check_file(path, angle, long_edge):
    try:
        mesh = _core.Mesh._read(str(path), 1)
        return mesh.check(angle=angle, long_edge=long_edge)
    except (OSError, ValueError, MemoryError) as error:
        return {"file": str(path), "error": str(error), "error_type": type(error).__name__}


def check_many(paths, jobs=1, angle=1.0, long_edge=None):
    """Yields check()'s dict for each file of paths, in their order, checking up to jobs files
    at once (each operation releases the interpreter lock, so the threads run in parallel). A
    file that cannot be read or checked yields {"file", "error", "error_type"} instead; the
    other files go on. Files are read only a few ahead of the one being yielded, so memory
    stays bounded by about 2 x jobs meshes however many paths there are."""
    jobs = _jobs(jobs)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = collections.deque()
        for path in paths:
            pending.append(pool.submit(_check_file, path, angle, long_edge))
            if len(pending) >= 2 * jobs:
                yield pending.popleft().result()
        while pending:
            yield pending.popleft().result()
