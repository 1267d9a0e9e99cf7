#!/usr/bin/env python3
"""Writes the seed corpora of the fuzzers: a few small files per reader, in every variant the
reader knows, and a few programs for the cleaner fuzzer (see tests/support/cleaner_program.h).

Usage: make_corpus.py [OUTPUT_DIR]   (default: the corpus folder next to this script)
Standard library only; the output is the same on every run.
"""
import os
import struct
import sys

# A tetrahedron, and a quad that fans into two triangles.
POINTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
FACES = [(0, 2, 1), (0, 1, 3), (1, 2, 3), (0, 3, 2)]


def stl_files():
    def ascii(name, faces):
        lines = [f"solid {name}"]
        for f in faces:
            lines += ["  facet normal 0 0 0", "    outer loop"]
            lines += [f"      vertex {POINTS[i][0]} {POINTS[i][1]} {POINTS[i][2]}" for i in f]
            lines += ["    endloop", "  endfacet"]
        lines.append(f"endsolid {name}")
        return "\n".join(lines) + "\n"

    def binary(header, faces):
        out = header.ljust(80, b"\0")[:80] + struct.pack("<I", len(faces))
        for f in faces:
            out += struct.pack("<3f", 0, 0, 0)
            for i in f:
                out += struct.pack("<3f", *POINTS[i])
            out += b"\0\0"
        return out

    yield "ascii.stl", ascii("tetra", FACES).encode()
    yield "two_solids.stl", (ascii("a", FACES[:2]) + ascii("b", FACES[2:])).encode()
    yield "crlf.stl", ascii("tetra", FACES[:1]).replace("\n", "\r\n").encode()
    yield "binary.stl", binary(b"binary tetrahedron", FACES)
    yield "binary_solid_header.stl", binary(b"solid but binary", FACES)
    yield "binary_empty.stl", binary(b"", [])
    yield "binary_trailing.stl", binary(b"x", FACES[:1]) + b"trailing bytes"
    # Points stored with -0.0 and with 0.0: one vertex when welded.
    signed = binary(b"signed zeros", FACES)
    yield "binary_signed_zeros.stl", signed[:84 + 12] + struct.pack("<3f", -0.0, 0.0, -0.0) + signed[84 + 24:]


def obj_files():
    v = "".join(f"v {x} {y} {z}\n" for x, y, z in POINTS)
    yield "plain.obj", (v + "".join("f %d %d %d\n" % tuple(i + 1 for i in f) for f in FACES)).encode()
    yield "forms.obj", (
        "# texture and normal indices\no tetra\ng part\n" + v + "vt 0 0\nvt 1 0\nvn 0 0 1\n"
        "f 1/1 3/2 2/1\nf 1//1 2//1 4//1\nf 2/1/1 3/2/1 4/1/1\nusemtl m\ns off\nf -4 -1 -2\n"
    ).encode()
    yield "quad.obj", (v + "f 1 2 4 3\n").encode()
    yield "crlf.obj", (v + "f 1 2 3\n").replace("\n", "\r\n").encode()


def ply_files():
    def header(fmt, vtype, itype, colours, extra=""):
        h = f"ply\nformat {fmt} 1.0\ncomment made by make_corpus.py\n"
        h += f"element vertex {len(POINTS)}\n"
        h += "".join(f"property {vtype} {a}\n" for a in "xyz")
        h += f"element face {len(FACES)}\nproperty list uchar {itype} vertex_indices\n"
        if colours:
            h += "property uchar red\nproperty uchar green\nproperty uchar blue\n"
        return h + extra + "end_header\n"

    body = "".join(f"{x} {y} {z}\n" for x, y, z in POINTS)
    body += "".join("3 %d %d %d 200 100 50\n" % f for f in FACES)
    yield "ascii.ply", (header("ascii", "float", "int", True) + body).encode()

    def binary(order, vtype, vcode, itype, icode):
        out = header(f"binary_{order}_endian", vtype, itype, False).encode()
        e = "<" if order == "little" else ">"
        for p in POINTS:
            out += struct.pack(e + "3" + vcode, *(p if vcode in "fd" else map(int, p)))
        for f in FACES:
            out += struct.pack(e + "B3" + icode, 3, *f)
        return out

    yield "binary_le_float_int.ply", binary("little", "float", "f", "int", "i")
    yield "binary_be_double_uint.ply", binary("big", "double", "d", "uint", "I")
    yield "binary_le_int16.ply", binary("little", "short", "h", "ushort", "H")
    extra = "element edge 1\nproperty int vertex1\nproperty int vertex2\n"
    yield "extra_element.ply", (header("ascii", "double", "int", False, extra) + "".join(
        f"{x} {y} {z}\n" for x, y, z in POINTS) + "".join("3 %d %d %d\n" % f for f in FACES) + "0 1\n").encode()


def off_files():
    v = "".join(f"{x} {y} {z}\n" for x, y, z in POINTS)
    f = "".join("3 %d %d %d\n" % face for face in FACES)
    yield "plain.off", (f"OFF\n{len(POINTS)} {len(FACES)} 0\n" + v + f).encode()
    yield "comments.off", (f"# a comment\nOFF\n# counts\n{len(POINTS)} {len(FACES)} 6\n" + v + f).encode()
    colours = "".join("3 %d %d %d 1 0 0 1\n" % face for face in FACES)
    yield "colours.off", (f"COFF\n{len(POINTS)} {len(FACES)} 0\n" + "".join(
        f"{x} {y} {z} 0.5 0.5 0.5 1\n" for x, y, z in POINTS) + colours).encode()
    yield "quad.off", (f"OFF {len(POINTS)} 1 0\n" + v + "4 0 1 3 2\n").encode()


def cleaner_programs():
    # A flattened tetrahedron, a reversed duplicate, a corrupted triangle and a bow-tie on the
    # lattice, then every operation once, in both activeOnly settings.
    def vertex(x, y, z):
        return x | (y << 2) | (z << 4)

    points = [vertex(0, 0, 0), vertex(3, 0, 0), vertex(0, 3, 0), vertex(1, 1, 0), vertex(3, 3, 0),
              vertex(3, 3, 3), vertex(0, 0, 0)]
    tris = [(0, 1, 2), (0, 3, 1), (1, 3, 2), (2, 3, 0), (2, 1, 0), (4, 4, 1), (4, 5, 2), (6, 1, 5)]
    mesh = bytes([len(points)] + points + [len(tris)] + [i for t in tris for i in t])
    flags = bytes([0, 2, 0, 1, 0, 4, 8, 0])
    every = bytes(b for op in range(27) for b in (op, op * 7 % 256))
    yield "every_operation", mesh + flags + every
    yield "every_operation_active", mesh + flags + bytes(b for op in range(27) for b in (op, 1 | (op * 2)))
    # Find-and-fix roads: each query followed by its repair.
    roads = bytes([9, 0, 19, 0, 7, 0, 20, 0, 8, 0, 21, 0, 6, 0, 22, 0, 14, 0, 23, 0, 13, 60, 24, 0])
    yield "find_and_fix", mesh + flags + roads
    yield "collapses", mesh + flags + bytes([26, 3, 26, 18, 26, 33, 25, 0, 13, 90, 24, 0, 2, 0])
    yield "empty_mesh", bytes([3, 0, 1, 2, 0]) + every


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    sets = {"stl": stl_files(), "obj": obj_files(), "ply": ply_files(), "off": off_files(),
            "cleaner": cleaner_programs()}
    for target, files in sets.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
