#!/usr/bin/env python3
"""Opens a DXF file with ezdxf (the Debian package python3-ezdxf) and prints
how many entities of each kind its model space holds, the faults its audit
found, the linear factor (DIMLFAC) of each dimension, the header variables,
the records of the VPORT, VIEW, UCS and DIMSTYLE tables (a dimension
style's DIMLFAC), how many objects of each kind it holds, each dimension's
style and the texts of its picture with their heights, and the keys of the
extension dictionaries that entities and table records reach, and the bytes
of geometry each 3D solid, region and body has (SAB from ACDSDATA in release
2013 on, SAT of its own before), as JSON. Ends with
status 77 when ezdxf is not installed.

Usage: ezdxf_check.py FILE
"""
import json
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
kinds = {}
for entity in doc.modelspace():
    kinds[entity.dxftype()] = kinds.get(entity.dxftype(), 0) + 1
factors = sorted(d.override().get("dimlfac", 1.0) for d in doc.modelspace().query("DIMENSION"))
header = {name: str(doc.header[name]) for name in doc.header.varnames()}
records = {"viewports": sorted(v.dxf.name for v in doc.viewports), "views": sorted(v.dxf.name for v in doc.views),
           "ucs": sorted(u.dxf.name for u in doc.ucs),
           "dimstyles": sorted("%s/%g" % (d.dxf.name, d.dxf.get("dimlfac", 1.0)) for d in doc.dimstyles)}
objects = {}
for o in doc.objects:
    objects[o.dxftype()] = objects.get(o.dxftype(), 0) + 1
# Each dimension's style and what its picture reads, at what height.
dimensions = []
for d in doc.modelspace().query("DIMENSION"):
    block = doc.blocks.get(d.dxf.get("geometry", "")) if d.dxf.get("geometry") else None
    texts = sorted("%s@%g" % (t.plain_text() if t.dxftype() == "MTEXT" else t.dxf.text,
                              t.dxf.char_height if t.dxftype() == "MTEXT" else t.dxf.height)
                   for t in (block or []) if t.dxftype() in ("MTEXT", "TEXT"))
    dimensions.append("%s %s" % (d.dxf.get("dimstyle", ""), " ".join(texts)))
# The extension dictionaries that entities and table records reach, by their keys.
reached = []
for e in list(doc.modelspace()) + list(doc.layers) + list(doc.block_records):
    if e.has_extension_dict:
        reached.append("%s %s" % (e.dxftype(), ",".join(sorted(e.get_extension_dict().keys()))))

# The geometry of solids, regions and bodies: what a peer finds of it.
acis = sorted("%s %s %d" % (e.dxftype(), e.dxf.handle, len(e.sab) if e.has_binary_data else len("".join(e.sat)))
              for e in doc.modelspace().query("3DSOLID REGION BODY"))

print(json.dumps({"acis": acis, "errors": [e.message for e in auditor.errors], "entities": kinds,
                  "layers": sorted(layer.dxf.name for layer in doc.layers), "dimlfac": factors,
                  "header": header, "records": records, "objects": objects, "dimensions": sorted(dimensions),
                  "extension dictionaries": sorted(reached)},
                 ensure_ascii=False, sort_keys=True))
