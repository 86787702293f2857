#!/usr/bin/env python3
"""Drawings ezdxf (the Debian package python3-ezdxf) writes in a code page,
and what it reads of one. Ends with status 77 when ezdxf is not installed.

    ezdxf_code_pages.py road FILE
        A drawing of release 2000 in code page 1251 holding the layer
        "Стены" and on it a TEXT "Привет", its $DWGCODEPAGE line taken out:
        a drawing that names no code page.
    ezdxf_code_pages.py plain FILE
        A new drawing of release 2000, its $DWGCODEPAGE line taken out: a
        drawing that names no code page and holds nothing to guess about.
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
    ezdxf_code_pages.py names FILE
        Prints each layer's name, each block's, and of each entity of model
        space its kind, layer, block (an INSERT's), text (a TEXT's, an
        MTEXT's whole) and the strings of its extended data, one a line,
        "\\U+XXXX" escapes read as below.
    ezdxf_code_pages.py texts FILE
        Prints the text of each TEXT and MTEXT of model space, one a line,
        its "\\U+XXXX" escapes read as the characters they stand for:
        ezdxf.readfile leaves them as they stand (in names and texts alike),
        and its own decoder (ezdxf.decode_dxf_unicode, what its recover
        module reads with) takes only capital hexadecimal digits, where
        LibreCAD writes small ones.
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
    naming_none(path)


def plain(path):
    ezdxf.new("R2000").saveas(path)
    naming_none(path)


def naming_none(path):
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


def unescaped(text):
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text or "")


def names(path):
    doc = ezdxf.readfile(path)
    for layer in doc.layers:
        print("LAYER", unescaped(layer.dxf.name))
    for block in doc.blocks:
        print("BLOCK", unescaped(block.name))
    for entity in doc.modelspace():
        kind = entity.dxftype()
        said = {"MTEXT": lambda: entity.text, "INSERT": lambda: entity.dxf.name, "TEXT": lambda: entity.dxf.text}.get(
            kind, lambda: "-")()
        strings = [value for tags in (entity.xdata.data.values() if entity.xdata else []) for code, value in tags
                   if code == 1000]
        print(kind, unescaped(entity.dxf.layer), unescaped(said), *map(unescaped, strings))


def texts(path):
    for text in ezdxf.readfile(path).modelspace().query("TEXT MTEXT"):
        print(unescaped(text.dxf.text))


if sys.argv[1] == "road":
    road(sys.argv[2])
elif sys.argv[1] == "plain":
    plain(sys.argv[2])
elif sys.argv[1] == "names":
    names(sys.argv[2])
elif sys.argv[1] == "texts":
    texts(sys.argv[2])
elif sys.argv[1] == "pair":
    pair(*sys.argv[2:8])
else:
    read(sys.argv[2])
