#!/usr/bin/env python3
"""Writes an ASCII DXF drawing (release 2000) of N entities for the drawing-file
benchmarks, the way another CAD program writes one: every object with its
handle and owner, entities in turn lines, arcs, circles, texts and light-weight
polylines, spread over a grid and over 20 layers; or, with --xrecords, N
xrecords of five groups each (a text, a real, two integers and a handle) in a
dictionary of the named objects dictionary, as applications keep their data
in a drawing. The standard library alone; the same N gives the same file.

Usage: make_drawing.py [--xrecords] N FILE
"""
import sys

LAYERS = ["0"] + ["Слой %02d" % i for i in range(1, 20)]


def main(count, path, xrecords=False):
    out = []
    w = out.append
    handle = [0x100]

    def new_handle():
        handle[0] += 1
        return "%X" % handle[0]

    def group(code, value):
        w("%3d\n%s\n" % (code, value))

    def table(name, records):
        table_handle = new_handle()
        group(0, "TABLE"), group(2, name), group(5, table_handle), group(330, "0")
        group(100, "AcDbSymbolTable"), group(70, len(records))
        for kind, subclass, fields in records:
            group(0, kind), group(5, new_handle()), group(330, table_handle)
            group(100, "AcDbSymbolTableRecord"), group(100, subclass)
            for code, value in fields:
                group(code, value)
        group(0, "ENDTAB")

    group(0, "SECTION"), group(2, "TABLES")
    table("LTYPE", [("LTYPE", "AcDbLinetypeTableRecord",
                     [(2, name), (70, 0), (3, ""), (72, 65), (73, 0), (40, "0.0")])
                    for name in ("ByBlock", "ByLayer", "Continuous")])
    table("LAYER", [("LAYER", "AcDbLayerTableRecord",
                     [(2, name), (70, 0), (62, 1 + i % 250), (6, "Continuous"), (370, -3)])
                    for i, name in enumerate(LAYERS)])
    table("STYLE", [("STYLE", "AcDbTextStyleTableRecord",
                     [(2, "Standard"), (70, 0), (40, "0.0"), (41, "1.0"), (50, "0.0"), (71, 0), (42, "2.5"),
                      (3, "txt"), (4, "")])])
    table("APPID", [("APPID", "AcDbRegAppTableRecord", [(2, "ACAD"), (70, 0)])])
    # The block records: their handles are the owners the entities name.
    model, paper, block_table = new_handle(), new_handle(), new_handle()
    group(0, "TABLE"), group(2, "BLOCK_RECORD"), group(5, block_table), group(330, "0")
    group(100, "AcDbSymbolTable"), group(70, 2)
    for h, name in ((model, "*Model_Space"), (paper, "*Paper_Space")):
        group(0, "BLOCK_RECORD"), group(5, h), group(330, block_table)
        group(100, "AcDbSymbolTableRecord"), group(100, "AcDbBlockTableRecord"), group(2, name)
    group(0, "ENDTAB")
    group(0, "ENDSEC")

    group(0, "SECTION"), group(2, "BLOCKS")
    for h, name in ((model, "*Model_Space"), (paper, "*Paper_Space")):
        group(0, "BLOCK"), group(5, new_handle()), group(330, h), group(100, "AcDbEntity"), group(8, "0")
        group(100, "AcDbBlockBegin"), group(2, name), group(70, 0)
        group(10, "0.0"), group(20, "0.0"), group(30, "0.0"), group(3, name), group(1, "")
        group(0, "ENDBLK"), group(5, new_handle()), group(330, h), group(100, "AcDbEntity"), group(8, "0")
        group(100, "AcDbBlockEnd")
    group(0, "ENDSEC")

    group(0, "SECTION"), group(2, "ENTITIES")
    for i in range(0 if xrecords else count):
        x, y = (i % 1000) * 10.0 + 0.125, (i // 1000) * 10.0 + 0.375
        kind = i % 5
        name = ("LINE", "ARC", "CIRCLE", "TEXT", "LWPOLYLINE")[kind]
        group(0, name), group(5, new_handle()), group(330, model)
        group(100, "AcDbEntity"), group(8, LAYERS[i % len(LAYERS)])
        if kind == 0:
            group(100, "AcDbLine")
            group(10, x), group(20, y), group(30, "0.0"), group(11, x + 8.0), group(21, y + 3.0), group(31, "0.0")
        elif kind in (1, 2):
            group(100, "AcDbCircle"), group(10, x), group(20, y), group(30, "0.0"), group(40, 4.0 - kind)
            if kind == 1:
                group(100, "AcDbArc"), group(50, "15.0"), group(51, "135.0")
        elif kind == 3:
            group(100, "AcDbText"), group(10, x), group(20, y), group(30, "0.0"), group(40, "2.5")
            group(1, "Ось А-%d" % (i % 100)), group(100, "AcDbText")
        else:
            group(100, "AcDbPolyline"), group(90, 4), group(70, 1)
            for dx, dy in ((0.0, 0.0), (6.0, 0.0), (6.0, 4.0), (0.0, 4.0)):
                group(10, x + dx), group(20, y + dy)
    group(0, "ENDSEC")

    group(0, "SECTION"), group(2, "OBJECTS")
    root = new_handle()
    group(0, "DICTIONARY"), group(5, root), group(330, "0"), group(100, "AcDbDictionary"), group(281, 1)
    if xrecords:
        notes = new_handle()
        group(3, "KALVEX_NOTES"), group(350, notes)
        first = handle[0] + 1
        handles = ["%X" % (first + i) for i in range(count)]
        group(0, "DICTIONARY"), group(5, notes), group(330, root), group(100, "AcDbDictionary"), group(281, 1)
        for i, h in enumerate(handles):
            group(3, "NOTE%06d" % i), group(350, h)
        handle[0] += count
        for i, h in enumerate(handles):
            group(0, "XRECORD"), group(5, h), group(330, notes), group(100, "AcDbXrecord"), group(280, 1)
            group(1, "Отметка %d" % i), group(40, (i % 1000) * 0.125), group(70, i % 7), group(90, i)
            group(330, handles[i - 1])
    group(0, "ENDSEC")
    group(0, "EOF")
    header = ("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n"
              "  9\n$HANDSEED\n  5\n%X\n  0\nENDSEC\n" % (handle[0] + 1))
    with open(path, "w", encoding="cp1251", newline="\n") as f:
        f.write(header)
        f.write("".join(out))


if __name__ == "__main__":
    arguments = [a for a in sys.argv[1:] if a != "--xrecords"]
    main(int(arguments[0]), arguments[1], "--xrecords" in sys.argv)
