#!/usr/bin/env python3
"""Drawings ezdxf (the Debian package python3-ezdxf) writes in a code page,
and what it reads of one. Ends with status 77 when ezdxf is not installed.

    ezdxf_code_pages.py road FILE
        A drawing of release 2000 in code page 1251 holding the layer
        "Стены" and on it a TEXT "Привет", its $DWGCODEPAGE line taken out:
        a drawing that names no code page.
    ezdxf_code_pages.py pair FILE RELEASE CODEPAGE NAME OTHER same|two
        A drawing of RELEASE (R2000, R2018) in CODEPAGE (ANSI_1250, ...)
        holding the layer NAME and the block NAME (a line), and in model
        space a reference to the block OTHER and a line on the layer OTHER:
        OTHER is NAME in other letters ("same"), or a name of its own whose
        layer and block the drawing holds too ("two"). Prints the faults
        ezdxf's audit finds in the file, one a line.
    ezdxf_code_pages.py read FILE
        Prints the name of each layer, then the text of each TEXT of model
        space, one a line.
"""
import re
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)


def road(path):
    doc = ezdxf.new("R2000")
    doc.encoding = "cp1251"
    doc.layers.add("Стены")
    doc.modelspace().add_text("Привет", dxfattribs={"layer": "Стены"})
    doc.saveas(path)
    with open(path, "rb") as f:
        text = f.read()
    without, taken = re.subn(rb"  9\r?\n\$DWGCODEPAGE\r?\n  3\r?\n[^\r\n]*\r?\n", b"", text)
    if taken != 1:
        sys.exit("no $DWGCODEPAGE line in " + path)
    with open(path, "wb") as f:
        f.write(without)


def pair(path, release, code_page, name, other, how):
    doc = ezdxf.new(release)
    doc.encoding = "cp" + code_page[len("ANSI_"):]
    for each in [name] + ([other] if how == "two" else []):
        doc.layers.add(each)
        doc.blocks.new(each).add_line((0, 0), (1, 1))
    space = doc.modelspace()
    space.add_blockref(other, (0, 0))
    space.add_line((0, 0), (2, 0), dxfattribs={"layer": other})
    doc.saveas(path)
    for error in ezdxf.readfile(path).audit().errors:
        print(error.message)


def read(path):
    doc = ezdxf.readfile(path)
    for layer in doc.layers:
        print(layer.dxf.name)
    for text in doc.modelspace().query("TEXT"):
        print(text.dxf.text)


if sys.argv[1] == "road":
    road(sys.argv[2])
elif sys.argv[1] == "pair":
    pair(*sys.argv[2:8])
else:
    read(sys.argv[2])
