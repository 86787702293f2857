#!/usr/bin/env python3
"""Opens a DXF file with ezdxf (the Debian package python3-ezdxf) and prints
a line for each of its layers and linetypes, then one for each entity of
model space: its kind, its layer and linetype as its groups name them (8, 6;
"ByLayer" without a 6) and, for an entity ezdxf does not know (a symbol),
as its filed items name them (the host's entity data they begin with: no
extended data, a colour of three numbers and two texts, then the layer and
the linetype). Ends with status 77 when ezdxf is not installed.

Usage: ezdxf_symbols.py FILE
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def filed_names(entity):
    items = list(entity.xtags.get_subclass("ZcDbFiledItems"))[2:]  # past the marker and the count
    codes = [tag.code for tag in items[:8]]
    if codes != [91, 71, 71, 92, 1, 1, 1, 1] or items[0].value != 0:
        return "filed items of another form: %s" % codes
    return "filed %s %s" % (items[6].value, items[7].value)


def main():
    doc = ezdxf.readfile(sys.argv[1])
    for layer in doc.layers:
        print("layer", layer.dxf.name, layer.dxf.linetype)
    for linetype in doc.linetypes:
        print("linetype", linetype.dxf.name)
    for entity in doc.modelspace():
        if hasattr(entity, "xtags"):
            common = entity.xtags.get_subclass("AcDbEntity")
            layer, linetype = common.get_first_value(8), common.get_first_value(6, "ByLayer")
            print(entity.dxftype(), layer, linetype, filed_names(entity))
        else:
            print(entity.dxftype(), entity.dxf.layer, entity.dxf.get("linetype", "ByLayer"))


if __name__ == "__main__":
    main()
