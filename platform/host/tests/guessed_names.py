#!/usr/bin/env python3
"""Drawings whose names' characters a reader can only guess, written with
ezdxf (the Debian package python3-ezdxf), and what ezdxf reads of one.
Ends with status 77 when ezdxf is not installed.

    guessed_names.py utf8 FILE
        A drawing of release 2018 (whose texts are UTF-8) holding the layers
        "Стены" and "Двери", a line on each and a TEXT "Привет" on "Стены",
        every name and text of them in code page 1251's bytes, as exporters
        that ignore the release's encoding write them.
    guessed_names.py unnamed FILE CODEPAGE NAME OTHER [RELEASE]
        A drawing of RELEASE (R2000, the default, or R12) in CODEPAGE
        (ANSI_1252, ANSI_1250, ANSI_1251) holding the layers and blocks NAME
        and OTHER (each block a line), and in model space a line on each
        layer and a reference to each block, and a line on NAME in capitals,
        which the drawing does not define; its $DWGCODEPAGE line taken out: a
        drawing that names no code page.
    guessed_names.py read FILE
        Prints each layer's name, then each block's with the number of its
        entities, then of each entity of
        model space its kind, layer and block (a TEXT's text): each as the hexadecimal
        of its bytes as the file holds them (ezdxf's surrogate escapes of
        bytes that are no character of the encoding turned back), one a line.
"""
import re
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def utf8(path):
    doc = ezdxf.new("R2018")
    space = doc.modelspace()
    for name in ("Стены", "Двери"):
        doc.layers.add(name)
        space.add_line((0, 0), (1, 0), dxfattribs={"layer": name})
    space.add_text("Привет", dxfattribs={"layer": "Стены"})
    doc.saveas(path)
    with open(path, "rb") as f:
        text = f.read()
    for word in ("Стены", "Двери", "Привет"):
        text = text.replace(word.encode("utf-8"), word.encode("cp1251"))
    with open(path, "wb") as f:
        f.write(text)


def unnamed(path, code_page, name, other, release="R2000"):
    doc = ezdxf.new(release)
    doc.encoding = "cp" + code_page[len("ANSI_"):]
    space = doc.modelspace()
    for each in (name, other):
        doc.layers.add(each)
        doc.blocks.new(each).add_line((0, 0), (1, 1))
        space.add_line((0, 0), (2, 0), dxfattribs={"layer": each})
        space.add_blockref(each, (0, 0))
    space.add_line((0, 0), (3, 0), dxfattribs={"layer": name.upper()})
    doc.saveas(path)
    with open(path, "rb") as f:
        text = f.read()
    without, taken = re.subn(rb"  9\r?\n\$DWGCODEPAGE\r?\n  3\r?\n[^\r\n]*\r?\n", b"", text)
    if taken != 1:
        sys.exit("no $DWGCODEPAGE line in " + path)
    with open(path, "wb") as f:
        f.write(without)


def read(path):
    doc = ezdxf.readfile(path)
    encoding = doc.encoding

    def hexed(name):
        return (name or "").encode(encoding, "surrogateescape").hex()

    for layer in doc.layers:
        print("LAYER", hexed(layer.dxf.name))
    for block in doc.blocks:
        print("BLOCK", hexed(block.name), len(block))
    for entity in doc.modelspace():
        named = {"INSERT": "name", "TEXT": "text"}.get(entity.dxftype())
        layer = hexed(entity.dxf.get("layer")) if entity.dxf.is_supported("layer") else "-"
        print(entity.dxftype(), layer, hexed(entity.dxf.get(named)) if named else "-")


if sys.argv[1] == "utf8":
    utf8(sys.argv[2])
elif sys.argv[1] == "unnamed":
    unnamed(*sys.argv[2:7])
else:
    read(sys.argv[2])
