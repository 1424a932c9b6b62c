#!/usr/bin/env python3
"""Writes the bundled PLG models in data/: closed tubes around a torus and torus knots.

Every model is one object of triangles. Each triangle's corners are ordered so that its
face normal (P1 - P0) x (P2 - P0) points INTO the solid: the viewer keeps a triangle when
(eye - centre) . normal <= 0, so the faces it keeps are those whose outside faces the eye.
Coordinates are whole numbers of a few hundred units, well inside the loader's bound, with
the file's y axis up, as PLG files have it.

Usage: tools/genmodels.py [output folder]   (default: data/ next to this script's folder)
"""

import math
import os
import sys

# name, object name, (p, q) windings (p around the axis, q around the core; (1, 0) is a
# torus), major radius R, minor radius a of the knot's torus, tube radius r, segments along
# the curve, sides around the tube. Triangles = 2 * segments * sides.
MODELS = [
    ("torus.plg", "torus", (1, 0), 300.0, 0.0, 110.0, 50, 15),       # 1500 triangles
    ("knot.plg", "knot", (2, 3), 250.0, 110.0, 45.0, 200, 10),       # 4000 triangles
    ("knot8000.plg", "knot25", (2, 5), 260.0, 110.0, 32.0, 400, 10), # 8000 triangles
    ("knot15000.plg", "knot37", (3, 7), 260.0, 120.0, 20.0, 750, 10),  # 15000 triangles
]


def sub(u, v):
    return (u[0] - v[0], u[1] - v[1], u[2] - v[2])


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def dot(u, v):
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]


def unit(u):
    length = math.sqrt(dot(u, u))
    return (u[0] / length, u[1] / length, u[2] / length)


def curve(windings, major, minor, t):
    """The tube's core: a (p, q) torus knot on the torus of radii major and minor."""
    p, q = windings
    ring = major + minor * math.cos(q * t)
    return (ring * math.cos(p * t), ring * math.sin(p * t), minor * math.sin(q * t))


def tangent(windings, major, minor, t):
    h = 1e-5
    return unit(sub(curve(windings, major, minor, t + h), curve(windings, major, minor, t - h)))


def closest_strands(windings, major, minor, samples=2000):
    """Smallest distance between points of the core that are not close along it."""
    points = [curve(windings, major, minor, 2 * math.pi * i / samples) for i in range(samples)]
    gap = samples // 8
    best = float("inf")
    for i in range(samples):
        for j in range(i + gap, i + samples - gap):
            d = sub(points[i], points[j % samples])
            best = min(best, dot(d, d))
    return math.sqrt(best)


def build(windings, major, minor, tube, segments, sides):
    """Integer vertices of the tube and its triangles, wound with inward normals."""
    vertices, cores = [], []
    for i in range(segments):
        t = 2 * math.pi * i / segments
        core = curve(windings, major, minor, t)
        along = tangent(windings, major, minor, t)
        # The core never runs vertically (its horizontal speed is never zero), so the frame
        # built from the vertical axis is smooth and closes on itself.
        side = unit(cross(along, (0.0, 0.0, 1.0)))
        up = cross(along, side)
        cores.append(core)
        for j in range(sides):
            s = 2 * math.pi * j / sides
            vertices.append(tuple(round(core[k] + tube * (math.cos(s) * side[k] + math.sin(s) * up[k]))
                                  for k in range(3)))

    def index(i, j):
        return (i % segments) * sides + (j % sides)

    triangles = []
    for i in range(segments):
        for j in range(sides):
            a, b, c, d = index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)
            triangles.append((a, b, c))
            triangles.append((a, c, d))

    # Pick the winding that points inward, then check every triangle against its local core.
    def inward(tri, i):
        p0, p1, p2 = (vertices[v] for v in tri)
        n = cross(sub(p1, p0), sub(p2, p0))
        centre = tuple((p0[k] + p1[k] + p2[k]) / 3 for k in range(3))
        mid = curve(windings, major, minor, 2 * math.pi * (i + 0.5) / segments)
        return dot(n, sub(centre, mid))

    if inward(triangles[0], 0) > 0:
        triangles = [(a, c, b) for (a, b, c) in triangles]
    for n, tri in enumerate(triangles):
        if not inward(tri, n // (2 * sides)) < 0:
            raise SystemExit("triangle %d does not face inward" % n)
    if len(set(vertices)) != len(vertices):
        raise SystemExit("two vertices of the tube share a point")
    return vertices, triangles


def write(path, name, vertices, triangles):
    lines = ["%s %d %d" % (name, len(vertices), len(triangles))]
    # The models are built around the z axis; PLG files have y up, so each point (x, y, z) is
    # written as (x, z, -y): a rotation, which keeps the winding.
    lines += ["%d %d %d" % (x, z, -y) for (x, y, z) in vertices]
    lines += ["1 3 %d %d %d" % t for t in triangles]
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    for file_name, name, windings, major, minor, tube, segments, sides in MODELS:
        if minor > 0 and tube >= 0.45 * closest_strands(windings, major, minor):
            raise SystemExit("%s: the tube is too thick for its strands" % file_name)
        vertices, triangles = build(windings, major, minor, tube, segments, sides)
        if len(vertices) > 15000 or len(triangles) > 15000:
            raise SystemExit("%s: beyond the store's capacity" % file_name)
        write(os.path.join(folder, file_name), name, vertices, triangles)
        print("%s: %d vertices, %d triangles" % (file_name, len(vertices), len(triangles)))


if __name__ == "__main__":
    main()
