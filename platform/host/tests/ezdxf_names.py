#!/usr/bin/env python3
"""Opens a DXF file with ezdxf (the Debian package python3-ezdxf) and prints,
one line each, the records of the layer, linetype, text style and
application tables and the blocks (each name as the hexadecimal of its
UTF-8 bytes, its flags, a layer's linetype, a block's layer and the file of
an attached drawing), and of each entity of model space its kind, handle,
layer, linetype, text style, block, the applications of its extended data
and the layers it names there (1003): names as ezdxf reads them, whatever
they hold; each file's after a line "== FILE". Ends with
status 77 when ezdxf is not installed.

Usage: ezdxf_names.py FILE...
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def hexed(text):
    return (text or "").encode("utf-8", "surrogateescape").hex()


def attribute(entity, name):
    return hexed(entity.dxf.get(name)) if entity.dxf.is_supported(name) else "-"


def names(doc):
    for kind, table in (("LAYER", doc.layers), ("LTYPE", doc.linetypes), ("STYLE", doc.styles), ("APPID", doc.appids)):
        for record in table:
            print(kind, hexed(record.dxf.name), record.dxf.get("flags", 0), attribute(record, "linetype"))
    for block in doc.blocks:
        print("BLOCK", hexed(block.name), block.block.dxf.get("flags", 0), hexed(block.block.dxf.get("layer")),
              hexed(block.block.dxf.get("xref_path")))
    for entity in doc.modelspace():
        data = entity.xdata.data if entity.xdata else {}
        applications = sorted(hexed(name) for name in data.keys())
        layers = [hexed(value) for tags in data.values() for code, value in tags if code == 1003]
        print(entity.dxftype(), entity.dxf.handle, attribute(entity, "layer"), attribute(entity, "linetype"),
              attribute(entity, "style"), attribute(entity, "name"), " ".join(applications), " ".join(layers))


for path in sys.argv[1:]:
    print("==", path)
    names(ezdxf.readfile(path))
