#!/usr/bin/env python3
"""Compares each entity of a drawing the host transformed and saved with
ezdxf's image of the same entity of the drawing as it was: ezdxf explodes
the entity as read (a block reference into its block's entities and its
attributes, a multiple insert copy by copy, a dimension into its picture)
and transforms each piece by the matrix; the saved entity is exploded the
same way. A dimension is compared by what it measures: its definition
points and the direction of its line. Each piece is flattened to points; two pieces agree when every
point of one lies on the other's line. Entities the host refused to
transform are compared with the entity as read.

Prints a line for each entity: its handle, its kind, how many pieces it
has and the largest distance of a point from its image, or its handle, its
kind, "failed" and what did not match. Ends with status 77 when ezdxf is
not installed.

Usage: ezdxf_image.py READ SAVED M00 M01 ... M33 [REFUSED-HANDLE ...]
(the matrix row by row, a column vector's: translation in M03, M13, M23)
"""
import math
import sys

try:
    import ezdxf
    from ezdxf import disassemble
    from ezdxf.math import Matrix44, Vec3
    from ezdxf.math.transformtools import TransformError
except ImportError:
    sys.exit(77)

FLATTENING = 1e-3


DEFINITION_POINTS = ("defpoint", "defpoint2", "defpoint3", "defpoint4", "text_midpoint")


def dimension_points(dimension, matrix):
    """A dimension's definition points (its text's middle too) in the
    world, transformed by `matrix` (None: as it stands), and the direction
    of a rotated one's line, either way along it. Each program draws a
    dimension's picture in its own style: what it measures is what follows
    the transform."""
    if matrix is not None:
        dimension = dimension.copy()
        dimension.transform(matrix)
    ocs = dimension.ocs()
    points = []
    for name in DEFINITION_POINTS:
        if dimension.dxf.hasattr(name):
            point = Vec3(dimension.dxf.get(name))
            # (The text's middle stands in the dimension's own plane.)
            points.append(ocs.to_wcs(point) if name == "text_midpoint" else point)
    if dimension.dimtype == 0:
        along = ocs.to_wcs(Vec3.from_deg_angle(dimension.dxf.get("angle", 0.0)))
        points.append(along if along.x > 1e-9 or (abs(along.x) <= 1e-9 and along.y > 0) else -along)
    return [("DIMENSION %s" % name, [p]) for name, p in zip(DEFINITION_POINTS + ("angle",), points)]


def pieces(entity, matrix):
    """The flattened pieces of an entity exploded, each transformed by
    `matrix` (None: as it stands): (kind, points). A piece ezdxf cannot
    transform itself (an arc stretched) is flattened, then transformed."""
    if entity.dxftype() == "DIMENSION":
        return dimension_points(entity, matrix)
    result = []
    for piece in disassemble.recursive_decompose([entity]):
        if piece.dxftype() == "ATTDEF":
            continue
        points = None
        if matrix is not None:
            piece = piece.copy() if not piece.is_virtual else piece
            try:
                piece.transform(matrix)
            except TransformError:
                flat = disassemble.make_primitive(piece, FLATTENING).vertices()
                points = list(matrix.transform_vertices(flat))
        if points is None:
            points = list(disassemble.make_primitive(piece, FLATTENING).vertices())
        if points:
            result.append((piece.dxftype(), points))
    return result


def distance_to_line(p, points):
    px, py, pz = p
    best = math.inf
    if len(points) == 1:
        points = points * 2
    for (ax, ay, az), (bx, by, bz) in zip(points, points[1:]):
        dx, dy, dz = bx - ax, by - ay, bz - az
        length2 = dx * dx + dy * dy + dz * dz
        t = 0.0 if length2 == 0.0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy + (pz - az) * dz) / length2))
        best = min(best, math.dist((px, py, pz), (ax + dx * t, ay + dy * t, az + dz * t)))
    return best


def deviation(a, b):
    a = [tuple(p) for p in a]
    b = [tuple(p) for p in b]
    return max(max(distance_to_line(p, b) for p in a), max(distance_to_line(p, a) for p in b))


def compare(expected, actual):
    """The largest deviation of the best pairing of pieces, or what failed."""
    if len(expected) != len(actual):
        return None, "%d pieces, the image has %d" % (len(actual), len(expected))
    left = list(actual)
    worst = 0.0
    for kind, points in expected:
        candidates = [(deviation(points, p), i) for i, (k, p) in enumerate(left) if k == kind]
        if not candidates:
            return None, "no %s where the image has one" % kind
        d, i = min(candidates)
        worst = max(worst, d)
        left.pop(i)
    return worst, None


def main():
    read = ezdxf.readfile(sys.argv[1])
    saved = ezdxf.readfile(sys.argv[2])
    e = [float(v) for v in sys.argv[3:19]]
    # (ezdxf's matrices act on row vectors: the transpose.)
    matrix = Matrix44([e[0], e[4], e[8], e[12], e[1], e[5], e[9], e[13],
                       e[2], e[6], e[10], e[14], e[3], e[7], e[11], e[15]])
    refused = set(sys.argv[19:])
    saved_by_handle = {entity.dxf.handle: entity for entity in saved.modelspace()}
    for entity in read.modelspace():
        handle = entity.dxf.handle
        kind = entity.dxftype()
        if handle not in saved_by_handle:
            print(handle, kind, "failed", "not saved")
            continue
        expected = pieces(entity, None if handle in refused else matrix)
        actual = pieces(saved_by_handle[handle], None)
        worst, error = compare(expected, actual)
        if error:
            print(handle, kind, "failed", error)
        else:
            print(handle, kind, len(actual), "%.3g" % worst)

main()
