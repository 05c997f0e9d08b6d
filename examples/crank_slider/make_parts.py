#!/usr/bin/env python3
"""Writes the crank-slider's parts as binary STL files into parts/.

Each part is a flat plate (a 2-D outline extruded along z) in its own frame, in metres:
  crank.stl   a stadium from the crank shaft (origin) to the crank pin at x = 1
  rod.stl     a stadium from the crank pin (origin) to the wrist pin at x = 3
  slider.stl  a block centred on the wrist pin
Run it again after changing a size; the geometry file scales nothing.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def stadium(length, width, segments=24):
    """The outline of a bar with round ends, counter-clockwise, from x = 0 to x = length."""
    r = width / 2
    points = []
    for i in range(segments + 1):  # the right end, -90 to 90 degrees
        a = -math.pi / 2 + math.pi * i / segments
        points.append((length + r * math.cos(a), r * math.sin(a)))
    for i in range(segments + 1):  # the left end, 90 to 270 degrees
        a = math.pi / 2 + math.pi * i / segments
        points.append((r * math.cos(a), r * math.sin(a)))
    return points


def rectangle(width, height):
    w, h = width / 2, height / 2
    return [(-w, -h), (w, -h), (w, h), (-w, h)]


def extrude(outline, thickness):
    """Triangles (normal, three corners) of a convex outline extruded symmetrically in z."""
    z = thickness / 2
    triangles = []
    for i in range(1, len(outline) - 1):  # the two caps, as fans
        a, b, c = outline[0], outline[i], outline[i + 1]
        triangles.append(((0, 0, 1), [(*a, z), (*b, z), (*c, z)]))
        triangles.append(((0, 0, -1), [(*a, -z), (*c, -z), (*b, -z)]))
    for i, a in enumerate(outline):  # the sides
        b = outline[(i + 1) % len(outline)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        normal = (dy / length, -dx / length, 0)
        triangles.append((normal, [(*a, -z), (*b, -z), (*b, z)]))
        triangles.append((normal, [(*a, -z), (*b, z), (*a, z)]))
    return triangles


def write_stl(name, triangles):
    with open(os.path.join(HERE, "parts", name), "wb") as out:
        out.write(name.encode().ljust(80, b"\0"))
        out.write(struct.pack("<I", len(triangles)))
        for normal, corners in triangles:
            out.write(struct.pack("<3f", *normal))
            for corner in corners:
                out.write(struct.pack("<3f", *corner))
            out.write(struct.pack("<H", 0))


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "parts"), exist_ok=True)
    write_stl("crank.stl", extrude(stadium(1.0, 0.32), 0.12))
    write_stl("rod.stl", extrude(stadium(3.0, 0.2), 0.08))
    write_stl("slider.stl", extrude(rectangle(0.8, 0.5), 0.4))
