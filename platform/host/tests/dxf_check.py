#!/usr/bin/env python3
"""A second reader of ASCII DXF files, written apart from the host's and with
nothing but the standard library. It checks that a file holds together as
other programs expect (sections, tables, handles, owners, blocks, classes) and
prints what it holds as JSON; any fault is printed and ends it with status 1.

Usage: dxf_check.py FILE
"""
import json
import sys

STANDARD = {"LINE", "CIRCLE", "ARC", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "TEXT", "MTEXT",
            "ATTDEF", "ATTRIB", "INSERT", "HATCH", "DIMENSION", "ACAD_TABLE", "BLOCK", "ENDBLK",
            "POINT", "SOLID", "TRACE", "3DFACE", "ELLIPSE", "SPLINE", "LEADER", "TOLERANCE", "XLINE", "RAY",
            "REGION", "3DSOLID", "BODY", "SHAPE", "VIEWPORT", "MLINE", "OLEFRAME", "OLE2FRAME"}
# The groups that name another record by its handle.
REFERENCES = set(range(320, 370)) | set(range(390, 400)) | {480, 481, 1005}
# The highest handle readers keep (the host's reader numbers higher ones anew).
LAST_KEPT_HANDLE = 0x3FFFFFFFFFFFFFFF


def fail(message):
    print("FAULT: " + message)
    sys.exit(1)


def read_groups(path):
    raw = open(path, "rb").read()
    encoding = "cp1252"
    lines = [line.strip() for line in raw.split(b"\n")]
    if b"$ACADVER" in lines and lines.index(b"$ACADVER") + 2 < len(lines) \
            and lines[lines.index(b"$ACADVER") + 2] >= b"AC1021":
        encoding = "utf-8"  # (from release 2007 on, whatever code page the header names)
    elif b"$DWGCODEPAGE" in raw:
        lines = raw.split(b"\n")
        at = [line.strip() for line in lines].index(b"$DWGCODEPAGE")
        page = lines[at + 2].strip().decode("ascii").upper()
        encoding = {"ANSI_1251": "cp1251", "ANSI_1252": "cp1252"}.get(page) or fail("code page " + page)
    lines = raw.decode(encoding).split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) % 2:
        fail("an odd number of lines")
    groups = []
    for i in range(0, len(lines), 2):
        try:
            code = int(lines[i].strip())
        except ValueError:
            fail("line %d is no group code" % (i + 1))
        if code != 999:  # a comment
            groups.append((code, lines[i + 1].rstrip("\r")))
    return groups


def is_handle(value):
    return 0 < len(value) <= 16 and all(c in "0123456789abcdefABCDEF" for c in value)


def records(groups):
    """The file as (section, type, [(code, value)...]) records."""
    result, section, current = [], None, None
    for code, value in groups:
        if code == 0:
            if current is not None:
                result.append(current)
            current = (section, value, [])
            if value == "ENDSEC":
                section = None
            continue
        if current is None:
            fail("a group before the first section")
        # The section's name is its first group; the header's variables may
        # hold groups 2 too ($DIMSTYLE).
        if current[1] == "SECTION" and code == 2 and not current[2]:
            if section is not None:
                fail("section %s inside section %s" % (value, section))
            section = value
        current[2].append((code, value))
    if current is not None:
        result.append(current)
    if not result or result[-1][1] != "EOF":
        fail("no end mark")
    return result


def main(path):
    all_records = records(read_groups(path))
    header = {}
    handles = {}
    entities = {}
    classes = set()
    tables = {}
    block_records, blocks, inserts = set(), set(), []
    texts = []
    seed = None
    for section, kind, groups in all_records:
        values = dict(groups)
        if kind == "SECTION" and groups[:1] == [(2, "HEADER")]:
            for i, (code, value) in enumerate(groups):
                if code == 9 and i + 1 < len(groups):
                    header[value] = groups[i + 1][1]
            seed = int(header.get("$HANDSEED", "0"), 16)
            continue
        # A dimension style's handle is its group 105 (its 5 is an arrow's name);
        # a record's first group 5 is its handle (a draw order's others sort).
        handle = values.get(105) if kind == "DIMSTYLE" else next(
            (value for code, value in groups if code == 5), values.get(105))
        if handle is not None:
            if handle in handles:
                fail("handle %s used twice" % handle)
            handles[handle] = (kind, groups)
        if section == "CLASSES" and kind == "CLASS":
            classes.add(values[1])
        elif section == "TABLES" and kind not in ("TABLE", "ENDTAB", "ENDSEC"):
            tables.setdefault(kind, []).append(values.get(2))
            if kind == "BLOCK_RECORD":
                block_records.add(values[2])
        elif section == "BLOCKS" and kind == "BLOCK":
            blocks.add(values[2])
        elif section == "ENTITIES":
            entities[kind] = entities.get(kind, 0) + 1
            if kind not in STANDARD and kind not in classes and kind != "ENDSEC":
                fail("entity %s of no class" % kind)
            if kind in ("TEXT", "MTEXT"):
                texts.append(values.get(1, ""))
        if kind in ("INSERT", "ACAD_TABLE"):
            inserts.append(values[2])
    if not header.get("$ACADVER", "") >= "AC1015":
        fail("version " + header.get("$ACADVER", "none"))
    # A file whose handles reach the last one a reader keeps (3FFFFFFFFFFFFFFF)
    # has no seed above them all: its seed is then one no record holds, within
    # that range.
    at_top = any(int(handle, 16) >= LAST_KEPT_HANDLE for handle in handles)
    if at_top and (seed is None or seed > LAST_KEPT_HANDLE or ("%X" % seed) in handles):
        fail("handle seed %s is taken or past 3FFFFFFFFFFFFFFF" % header.get("$HANDSEED"))
    for handle, (kind, groups) in handles.items():
        if int(handle, 16) > LAST_KEPT_HANDLE or not at_top and (seed is None or int(handle, 16) >= seed):
            fail("handle %s not below the handle seed" % handle)
        owners = [value for code, value in groups if code == 330][:1]
        if owners and owners[0] != "0" and owners[0] not in handles:
            fail("%s %s has an owner %s that is not in the file" % (kind, handle, owners[0]))
    for section, kind, groups in all_records:
        for code, value in groups:
            if code in REFERENCES and is_handle(value) and int(value, 16) != 0 and value.upper() not in handles:
                fail("%s names %s (group %d), which is not in the file" % (kind, value, code))
    if block_records != blocks:
        fail("block records and blocks differ: %s" % sorted(block_records ^ blocks))
    for name in inserts:
        if name not in blocks:
            fail("a reference to the undefined block " + name)
    print(json.dumps({"version": header["$ACADVER"], "layers": tables.get("LAYER", []),
                      "blocks": sorted(blocks), "entities": entities, "texts": texts},
                     ensure_ascii=False, sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1])
