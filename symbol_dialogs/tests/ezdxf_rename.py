#!/usr/bin/env python3
"""A program that keeps the symbols as proxies renames a layer or a linetype:
ezdxf (the Debian package python3-ezdxf) renames the record, and what names
it by its groups: every entity's layer (8) or linetype (6), the layers'
linetypes; in the entities it does not know (the symbols) the groups of
their common data, and nothing of the data after them. Ends with status 77
when ezdxf is not installed.

Usage: ezdxf_rename.py FROM.dxf TO.dxf layer|linetype OLD NEW
"""
import sys

try:
    import ezdxf
    from ezdxf.lldxf.types import DXFTag
except ImportError:
    sys.exit(77)


def main():
    source, target, table, old, new = sys.argv[1:6]
    doc = ezdxf.readfile(source)
    code = 8 if table == "layer" else 6
    if table == "layer":
        doc.layers.get(old).rename(new)
    else:
        doc.linetypes.get(old).dxf.name = new
        for layer in doc.layers:
            if layer.dxf.linetype == old:
                layer.dxf.linetype = new
    for entity in doc.entitydb.values():
        if hasattr(entity, "xtags"):
            common = entity.xtags.get_subclass("AcDbEntity")
            for i, tag in enumerate(common):
                if tag.code == code and tag.value == old:
                    common[i] = DXFTag(code, new)
        elif entity.dxf.is_supported("linetype") and entity.dxf.get("linetype") == old:
            entity.dxf.linetype = new
    doc.saveas(target)


if __name__ == "__main__":
    main()
