#!/usr/bin/env python3
"""Checks the proxy graphics of a drawing against what its entities drew.

DRAWN.jsonl is the host's graphics dump (one world-draw primitive a line) of
the drawing with its modules loaded. The graphics that the drawing file
stores with each custom entity are decoded by ezdxf's proxy-graphics decoder
(the Debian package python3-ezdxf) and compared with the primitives of the
same entity, within float tolerance. With PROXIES.jsonl (the dump of the same
file opened without the modules), the host's own decoding is compared too.
Prints the entity classes checked as JSON; any difference is printed and ends
it with status 1; status 77 when ezdxf is not installed.

Usage: proxy_graphics_check.py DRAWING.dxf DRAWN.jsonl [PROXIES.jsonl]
"""
import json
import math
import sys

try:
    import ezdxf
    from ezdxf.proxygraphic import ProxyGraphic
except ImportError:
    sys.exit(77)

TOLERANCE = 1e-9
faults = []


def near(a, b):
    return abs(a - b) <= TOLERANCE * max(1.0, abs(a), abs(b))


def near_points(a, b):
    return len(a) == len(b) and all(near(x, y) for p, q in zip(a, b) for x, y in zip(p, q))


def near_angle(a, b):
    d = (a - b) % 360.0
    return min(d, 360.0 - d) <= 1e-7


def fault(handle, index, what):
    faults.append("%s primitive %d: %s" % (handle, index, what))


def compare_traits(handle, index, primitive, entity, layers):
    traits = primitive["traits"]
    dxf = entity.dxf
    if dxf.layer != traits["layer"]:
        fault(handle, index, "layer %s, drawn on %s" % (dxf.layer, traits["layer"]))
    color = traits["color"]
    if "rgb" in color:
        if not dxf.hasattr("true_color") or "#%06X" % dxf.true_color != color["rgb"]:
            fault(handle, index, "true colour %s" % color["rgb"])
    elif dxf.color != color["index"]:
        fault(handle, index, "colour %s, drawn in %s" % (dxf.color, color["index"]))
    weight = traits["lineWeight"]
    if dxf.lineweight != weight and not (weight == -3 and dxf.lineweight == -1):  # -3 is left unset
        fault(handle, index, "line weight %s, drawn with %s" % (dxf.lineweight, weight))
    if dxf.linetype.lower() != traits["linetype"].lower():
        fault(handle, index, "linetype %s, drawn with %s" % (dxf.linetype, traits["linetype"]))


def compare(handle, index, primitive, entity, layers):
    kind, dxftype = primitive["kind"], entity.dxftype()
    if kind in ("polyline", "polygon"):
        points = primitive["points"]
        if dxftype == "HATCH":
            if primitive["traits"]["filled"] is not True:
                fault(handle, index, "a filled area of an open primitive")
            got = [(v[0], v[1], 0.0) for v in entity.paths[0].vertices]
            points = [(x, y, 0.0) for x, y, _ in points]
        elif dxftype == "POINT":
            got = [tuple(entity.dxf.location)]
            points = points[:1]
        else:
            got = [tuple(v.dxf.location) for v in entity.vertices]
        if dxftype == "POLYLINE" and entity.is_closed != (kind == "polygon"):
            fault(handle, index, "closed %s for a %s" % (entity.is_closed, kind))
        if not near_points(got, points):
            fault(handle, index, "points %s, drawn %s" % (got, points))
    elif kind == "circle":
        if dxftype != "CIRCLE" or not near_points([tuple(entity.dxf.center)], [primitive["center"]]) \
                or not near(entity.dxf.radius, primitive["radius"]):
            fault(handle, index, "%s for a circle" % dxftype)
    elif kind == "arc":
        start = math.degrees(primitive["startAngle"])
        end = start + math.degrees(primitive["sweep"])
        ocs = entity.ocs()
        if dxftype != "ARC" or not near_points([tuple(ocs.to_wcs(entity.dxf.center))], [primitive["center"]]) \
                or not near(entity.dxf.radius, primitive["radius"]) \
                or not near_angle(entity.dxf.start_angle, start) or not near_angle(entity.dxf.end_angle, end):
            fault(handle, index, "%s for an arc from %s to %s degrees" % (dxftype, start, end))
    elif kind == "text":
        if dxftype != "TEXT" or entity.dxf.text != primitive["text"] \
                or not near_points([tuple(entity.dxf.insert)], primitive["points"]) \
                or not near(entity.dxf.height, primitive["height"]) \
                or not near(entity.dxf.width, primitive["widthFactor"]):
            fault(handle, index, "%s for the text %r" % (dxftype, primitive["text"]))
    compare_traits(handle, index, primitive, entity, layers)


def same_numbers(a, b):
    if isinstance(a, dict):
        return isinstance(b, dict) and a.keys() == b.keys() and all(same_numbers(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return isinstance(b, list) and len(a) == len(b) and all(same_numbers(x, y) for x, y in zip(a, b))
    if isinstance(a, float) or isinstance(b, float):
        return isinstance(a, (int, float)) and isinstance(b, (int, float)) and near(a, b)
    return a == b


def main(path, drawn_path, proxies_path=None):
    drawn = {}
    for line in open(drawn_path, encoding="utf-8"):
        primitive = json.loads(line)
        drawn.setdefault(primitive["handle"], []).append(primitive)
    doc = ezdxf.readfile(path)
    layers = [layer.dxf.name for layer in doc.layers]
    classes, custom_handles = {}, set()
    for entity in doc.modelspace():
        data = getattr(entity, "proxy_graphic", None)
        if not data:
            continue
        handle = entity.dxf.handle
        custom_handles.add(handle)
        primitives = drawn.get(handle, [])
        decoded = list(ProxyGraphic(data, doc).virtual_entities())
        classes[entity.dxftype()] = classes.get(entity.dxftype(), 0) + 1
        if len(decoded) != len(primitives):
            fault(handle, 0, "%d primitives decoded, %d drawn" % (len(decoded), len(primitives)))
            continue
        for index, (primitive, virtual) in enumerate(zip(primitives, decoded)):
            compare(handle, index, primitive, virtual, layers)
    custom = {p["class"] for ps in drawn.values() for p in ps if p["class"].startswith("KvxSym")}  # the symbols
    if len(classes) < len(custom):
        faults.append("%d classes carry proxy graphics, %d drew" % (len(classes), len(custom)))
    if proxies_path:
        proxies = [json.loads(line) for line in open(proxies_path, encoding="utf-8")]
        originals = [p for ps in drawn.values() for p in ps]
        if len(proxies) != len(originals):
            faults.append("%d primitives without the modules, %d with them" % (len(proxies), len(originals)))
        order = [json.loads(line) for line in open(drawn_path, encoding="utf-8")]
        for index, (a, b) in enumerate(zip(order, proxies)):
            proxy = "ZcDbProxyEntity" if a["handle"] in custom_handles else a["class"]
            if b["class"] != proxy or a["handle"] != b["handle"]:
                fault(a["handle"], index, "drawn by %s %s without the modules" % (b["class"], b["handle"]))
            a, b = dict(a), dict(b)
            del a["class"], b["class"]
            if not same_numbers(a, b):
                fault(a["handle"], index, "drawn otherwise without the modules: %s" % json.dumps(b))
    for f in faults[:50]:
        print("FAULT: " + f)
    if faults:
        sys.exit(1)
    print(json.dumps({"classes": classes}, sort_keys=True))


if __name__ == "__main__":
    main(*sys.argv[1:4])
