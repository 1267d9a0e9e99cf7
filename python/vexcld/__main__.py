"""python3 -m vexcld check FILE [--json] ...: the command's check, printed as it prints it."""

import argparse
import sys

from . import _core


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m vexcld")
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser("check", help="runs every diagnostic and prints what it found")
    check.add_argument("mesh", help="mesh file (.stl, .obj, .ply, .off)")
    check.add_argument("--json", action="store_true", help="print one JSON object")
    check.add_argument("--angle", type=float, default=1.0, help="small-angle limit, degrees")
    check.add_argument("--long-edge", type=float, default=None, help="long-edge limit")
    check.add_argument("--jobs", "-j", type=int, default=1, help="threads of the diagnostics")
    check.add_argument("--fail-on-defects", nargs="?", const="all", default=None,
                       metavar="CLASSES", help="exit with 1 when defects are found")
    check.add_argument("--quiet", "-q", action="store_true", help="no progress line on stderr")
    arguments = parser.parse_args(argv)
    sys.stdout.flush()
    # As the command: the repair library's operations take the threads of --jobs.
    _core.set_repair_threads(max(1, arguments.jobs))
    try:
        return _core._run_check(arguments.mesh, arguments.json, arguments.angle,
                                arguments.long_edge, max(1, arguments.jobs),
                                arguments.fail_on_defects is not None,
                                arguments.fail_on_defects or "", arguments.quiet)
    except ValueError as error:
        print(f"vexcld: {error}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
