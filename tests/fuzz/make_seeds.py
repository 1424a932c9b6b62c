#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into tests/fixtures/fuzz/<target>/ (small files, each
a case that reaches a different path). Run from anywhere; rerun after changing a layout."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "fuzz")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


CUBE = ("cube 8 6\n-100 -100 -100\n100 -100 -100\n100 100 -100\n-100 100 -100\n"
        "-100 -100 100\n100 -100 100\n100 100 100\n-100 100 100\n"
        "1 4 0 3 2 1\n1 4 4 5 6 7\n1 4 0 1 5 4\n1 4 2 3 7 6\n1 4 1 2 6 5\n1 4 3 0 4 7\n")

# PLG loader: the first byte picks the scale ('0': 1, '1': 2, '6': 1e30).
put("plg", "cube", "0" + CUBE)
put("plg", "two_objects", "0a 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n\nb 4 1\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n"
    "1 4 0 1 2 3\n")
put("plg", "scaled", "1tri 3 1\n1.9 -2.5 0.7\n1 2 3\n4096 0 -4096\n0x1 3 0 1 2 7 8\n")
put("plg", "huge_scale", "6tri 3 1\n1 1 1\n0 0 0\n1e-30 0 0\n1 3 0 1 2\n")
put("plg", "errors", "0o 2 1\nnan 1 2\n3 4\n")
put("plg", "bad_index", "0o 3 2\n0 0 0\n1 1 1\n2 2 2\n1 3 0 1 -1\n1 4 0 1 2 15000\n")
put("plg", "counts", "0o 2147483648 2147483648\n")
put("plg", "crlf_blank", "0t 3 1\r\n\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n1 3 0 1 2 \r\n\n\n")
put("plg", "long_line", "0" + "x" * 1200 + " 1 1\n")


def le32(v):
    return struct.pack("<i", v)


def long_runs(total, byte):
    """An RDC block of long runs giving `total` copies of `byte` (at most 16 runs)."""
    items, control, n = b"", 0, 0
    while total > 0:
        r = min(total, 4114)
        if r < 19:
            raise ValueError(r)
        items += bytes([0x10 | ((r - 19) & 0x0F), (r - 19) >> 4, byte])
        control = (control << 1) | 1
        n += 1
        total -= r
    control <<= 16 - n
    return struct.pack("<H", control) + items


def env_map():
    header = bytes(32)
    pal = bytes((i * 4) % 256 for i in range(768))
    out = le32(-800) + header + pal
    for block in range(4):
        data = long_runs(16384, 0x10 + block)
        out += le32(len(data)) + data
    return out + le32(0)


envmap = env_map()
put("envmap_read", "valid", envmap)
put("envmap_read", "stored_tail", envmap[:-4] + le32(-36) + bytes(36) + le32(0))
put("envmap_read", "cut_stored", envmap[:-4] + le32(-3664) + bytes(36))
put("envmap_read", "cut_length", envmap[:-2])
put("envmap_read", "cut_block", envmap[:-20])
put("envmap_read", "big_block", le32(16385) + bytes(16))
put("envmap_read", "short", le32(-4) + b"abcd" + le32(0))
put("envmap_read", "empty", b"")

# RDC decoder: two bytes of output-area size, then one block.
AREA = struct.pack("<H", 16384)
put("rdc_decompress", "run", AREA + bytes([0x00, 0x80, 0x11, 0x00, 0x41]))
put("rdc_decompress", "copies", AREA + bytes([0x00, 0x1F]) + b"abc" + bytes([0x30, 0x00]) * 5 + b"ab")
put("rdc_decompress", "run_and_copy", AREA + bytes([0x00, 0x18]) + b"xyz" + bytes([0x15, 0x01, 0x00, 0x38, 0x02]))
put("rdc_decompress", "long_copy", AREA + bytes([0x00, 0x40]) + b"abcdefghijklmnop" + bytes([0x20, 0x00, 0x10]))
put("rdc_decompress", "small_area", struct.pack("<H", 10) + bytes([0x00, 0x80, 0x11, 0x00, 0x41]))
put("rdc_decompress", "bad_offset", AREA + bytes([0x00, 0x80, 0x3F, 0xFF]))

# Round trip: inputs that compress by runs, by copies, by both, and not at all.
put("rdc_roundtrip", "letters", b"A" * 20)
put("rdc_roundtrip", "abc", b"abc" * 7)
put("rdc_roundtrip", "zeros", b"xyz" + bytes(40) + b"xyz")
put("rdc_roundtrip", "distinct", bytes(range(20)))
put("rdc_roundtrip", "text", CUBE * 4)
put("rdc_roundtrip", "long_run", b"q" * 5000 + bytes(range(256)) * 4)


def mixed8(v):
    return bytes([0, v & 0xFF])


def mixed32(v):
    return bytes([3]) + struct.pack("<i", v)


# Filler: frame choice (0..4: 20 x 12, 5: 320 x 200), then x, y, u, v of three vertices.
def tri(frame, verts, enc=mixed8):
    return bytes([frame]) + b"".join(enc(c) for vert in verts for c in vert)


put("filler", "worked_example", tri(0, [(2, 1, 10, 10), (15, 5, 40, 20), (6, 10, 20, 60)]))
put("filler", "flat_top", tri(0, [(1, 2, 0, 0), (18, 2, 254, 0), (9, 11, 100, 254)]))
put("filler", "clipped", tri(0, [(-30, -5, 0, 0), (50, 3, 254, 20), (4, 40, -1, 254)]))
put("filler", "vga_wide", tri(5, [(-32768, 10, 0, 0), (32767, 50, 254, 254), (100, 300, 255, 256)], mixed32))
put("filler", "far_rows", tri(5, [(10, -2000000000, 0, 0), (200, 5, 9, 9), (50, 2000000000, 3, 3)], mixed32))

# Line: frame index (5: 40 x 30), then x1, y1, x2, y2.
def seg(frame, s, enc=mixed8):
    return bytes([frame]) + b"".join(enc(c) for c in s)


put("line", "left_clip", seg(5, (-10, 5, 30, 25)))
put("line", "vertical", seg(5, (10, -20, 10, 50)))
put("line", "corner", seg(5, (-10, -10, 50, 5)))
put("line", "far", seg(0, (-2147483648, -2147483648, 2147483647, 2147483647), mixed32))
put("line", "outside", seg(0, (-5, -100, -7, 400), mixed32))

# Whole frame: mode index, vertex count - 1, triangle count, vertices (x8 as int16), corner
# bytes, th, phi, mi (u32 offsets into their ranges), dth, dphi, dmi (mixed), wire, frames,
# the held keys per frame.
def frame_seed(mode, points, tris, th, phi, mi, steps, wire, keys):
    out = bytes([mode, len(points) - 1, len(tris)])
    for p in points:
        out += b"".join(struct.pack("<h", c * 8) for c in p)
    out += bytes(i for t in tris for i in t)
    out += struct.pack("<I", th + 360) + struct.pack("<I", phi + 360) + struct.pack("<I", mi + 8192)
    out += b"".join(mixed32(s) for s in steps)
    out += bytes([wire, len(keys) - 1]) + bytes(keys) + bytes(8 - len(keys))
    return out


CUBE_POINTS = [(-100, -100, -100), (100, -100, -100), (100, 100, -100), (-100, 100, -100),
               (-100, -100, 100), (100, -100, 100), (100, 100, 100), (-100, 100, 100)]
CUBE_TRIS = [(0, 3, 2), (0, 2, 1), (4, 5, 6), (4, 6, 7), (0, 1, 5), (0, 5, 4), (2, 3, 7), (2, 7, 6),
             (1, 2, 6), (1, 6, 5), (3, 0, 4), (3, 4, 7)]
put("frame", "cube_solid", frame_seed(0, CUBE_POINTS, CUBE_TRIS, 0, 60, 150, (2, 2, 2), 0, [4, 8, 16, 32]))
put("frame", "cube_wire", frame_seed(0, CUBE_POINTS, CUBE_TRIS, 30, -60, 300, (5, 3, 7), 1, [1, 2, 4, 8, 16, 32]))
put("frame", "close_eye", frame_seed(0, CUBE_POINTS, CUBE_TRIS, 0, 60, 101, (2, 2, 50), 0, [1, 1, 1, 1]))
put("frame", "big_steps", frame_seed(7, CUBE_POINTS, CUBE_TRIS, 360, -360, -8192,
                                     (2000000000, -2000000000, -2147483647), 0, [63] * 8))
put("frame", "sheet", frame_seed(0, [(-4096, 0, -4096), (4095, 0, -4096), (0, 0, 4095)], [(0, 1, 2), (0, 2, 1)],
                                 0, 90, 10, (1, 1, 1), 0, [2, 2]))

# The import's old-PLG reader: the dialect's features, and its refusals.
put("import_plg", "cube_comments_crlf", "# cube\r\ncube 8 6 # counts\r\n\r\n" + "\r\n".join(CUBE.split("\n")[1:]) + "\x1a junk")
put("import_plg", "hex_colours_pentagon", "p 5 1\n0 0 0\n2 0 0\n3 1 0\n1 3 0\n-1 1 0\n0x11FF 5 4 3 2 1 0\n")
put("import_plg", "concave", "l 6 1\n2 1 0\n1 1 0\n1 2 0\n0 2 0\n0 0 0\n2 0 0\n1 6 0 1 2 3 4 5\n")
put("import_plg", "multi", "#MULTI\nfar 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n" + CUBE + "#END\n")
put("import_plg", "two_objects_points", "a 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n1 1 0\nb 3 1\n0 0 1\n1 0 1\n0 1 1\n7 2 0 1\n")
put("import_plg", "bad_index", "t 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 3\n")


# The import's mesh pipeline: crease, triangle limit, vertex limit, flags; vertex count - 1;
# per coordinate a kind byte (< 240: the next byte / (1 + kind % 8)) and its value; corners.
def mesh_seed(crease, max_tris, max_verts, flags, points, tris):
    out = bytes([crease, max_tris - 4, max_verts - 4, flags, len(points) - 1])
    for p in points:
        for c in p:
            out += bytes([0, c & 0xFF])
    return out + bytes(i for t in tris for i in t)


CUBE_SMALL = [(-100 // 2, -100 // 2, -100 // 2), (50, -50, -50), (50, 50, -50), (-50, 50, -50),
              (-50, -50, 50), (50, -50, 50), (50, 50, 50), (-50, 50, 50)]
CUBE_CCW = [(0, 2, 3), (0, 1, 2), (4, 6, 5), (4, 7, 6), (0, 5, 1), (0, 4, 5), (2, 7, 3), (2, 6, 7),
            (1, 6, 2), (1, 5, 6), (3, 4, 0), (3, 7, 4)]
put("import_mesh", "cube", mesh_seed(60, 60, 60, 0, CUBE_SMALL, CUBE_CCW))
put("import_mesh", "cube_simplified", mesh_seed(180, 4, 8, 0, CUBE_SMALL, CUBE_CCW))
put("import_mesh", "cube_inside_out_flip", mesh_seed(30, 12, 30, 1 | 4, CUBE_SMALL, [(a, c, b) for a, b, c in CUBE_CCW]))
put("import_mesh", "sheet_and_degenerate", mesh_seed(60, 10, 10, 2, [(0, 0, 0), (10, 0, 0), (0, 10, 0), (20, 0, 0)],
                                                     [(0, 1, 2), (0, 2, 1), (0, 1, 3), (1, 1, 2), (0, 1, 5)]))
put("import_mesh", "raw_floats", bytes([60, 20, 20, 0, 2]) + bytes([255]) + b"\x00\x00\xc0\x7f" + bytes([255]) +
    b"\x00\x00\x80\x7f" + bytes([0, 5]) * 7 + bytes([0, 1, 2, 2, 1, 0]))
