#!/usr/bin/env python3
"""Opens a DXF file with ezdxf (the Debian package python3-ezdxf) and prints
how many entities of each kind its model space holds, the faults its audit
found, the linear factor (DIMLFAC) of each dimension, the header variables,
the records of the VPORT, VIEW, UCS and DIMSTYLE tables (a dimension
style's DIMLFAC) and how many objects of each kind it holds, as JSON. Ends with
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
print(json.dumps({"errors": [e.message for e in auditor.errors], "entities": kinds,
                  "layers": sorted(layer.dxf.name for layer in doc.layers), "dimlfac": factors,
                  "header": header, "records": records, "objects": objects},
                 ensure_ascii=False, sort_keys=True))
