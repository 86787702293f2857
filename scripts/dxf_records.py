"""Every record of an ASCII DXF file with its groups, and the comparison of two
files group by group (scripts/drawing-roundtrip.py): what a save lost or
changed of each record of the file it opened, found by handle or by name.

The standard library alone. Values are compared as what they say: texts
decoded (code page or UTF-8, \\U+XXXX escapes), numbers as numbers, handles
as numbers, so that "1" and "1.0", "2a" and "2A" are the same value.

What a save writes anew (docs/drawing-format.md, "What a save writes
anew") is counted apart from what it lost or changed.
"""
import collections
import math
import re

SECTIONS = ("HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS")

# Header variables the writer writes anew where a save changes them (its
# release and code page, the handle seed its handles need).
HEADER_ANEW = {"$ACADVER", "$DWGCODEPAGE", "$HANDSEED"}

# Groups that say their default, which a save may leave out: they read the
# same absent. For any entity, and for some kinds.
ENTITY_DEFAULTS = {62: 256, 6: "BYLAYER", 370: -1, 48: 1.0, 60: 0, 67: 0, 39: 0.0, 210: 0.0, 220: 0.0, 230: 1.0}
KIND_DEFAULTS = {
    "LAYER": {290: 1},
    "LWPOLYLINE": {43: 0.0, 38: 0.0},
    "TEXT": {41: 1.0, 50: 0.0, 51: 0.0, 72: 0, 73: 0, 11: 0.0, 21: 0.0, 31: 0.0},
    "ATTDEF": {41: 1.0, 50: 0.0, 51: 0.0, 72: 0, 74: 0, 73: 0},
    "ATTRIB": {41: 1.0, 50: 0.0, 51: 0.0, 72: 0, 74: 0, 73: 0},
    "INSERT": {41: 1.0, 42: 1.0, 43: 1.0, 50: 0.0, 70: 1, 71: 1, 44: 0.0, 45: 0.0, 66: 0},
    "MTEXT": {50: 0.0},
    "POLYLINE": {40: 0.0, 41: 0.0, 75: 0},
    "VERTEX": {40: 0.0, 41: 0.0, 42: 0.0},
    "DIMENSION": {51: 0.0, 52: 0.0},
    "HATCH": {},
}


def kind_of(code):
    """What the value of a group code is: "text", "real", "int", "handle",
    "binary"."""
    if 0 <= code <= 9 or code in (100, 102) or 300 <= code <= 309 or 410 <= code <= 419 or 430 <= code <= 439 \
            or 470 <= code <= 479 or 999 <= code <= 1003:
        return "text"
    if code == 105 or 320 <= code <= 369 or 390 <= code <= 399 or 480 <= code <= 481 or code == 1005:
        return "handle"
    if 310 <= code <= 319 or code == 1004:
        return "binary"
    if 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 460 <= code <= 469 or 1010 <= code <= 1059:
        return "real"
    return "int"


def read_pairs(path):
    """The file's groups as (code, raw value) pairs, comments (999) included."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    pairs = []
    for i in range(0, len(lines) - 1, 2):
        code = lines[i].strip()
        if not code.lstrip(b"-").isdigit():
            break
        pairs.append((int(code), lines[i + 1].rstrip(b"\r")))
    return pairs


def decoder(pairs):
    version, codepage = b"", b""
    for i in range(len(pairs) - 1):
        if pairs[i] == (9, b"$ACADVER"):
            version = pairs[i + 1][1].strip()
        elif pairs[i] == (9, b"$DWGCODEPAGE"):
            codepage = pairs[i + 1][1].strip().upper()
    encoding = "utf-8" if version >= b"AC1021" else {b"ANSI_1251": "cp1251"}.get(codepage, "cp1252")

    def unescape(m):
        return chr(int(m.group(1), 16))

    def decode(raw):
        try:
            text = raw.decode(encoding)
        except UnicodeDecodeError:
            text = raw.decode("cp1252", "replace")
        text = re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", unescape, text)
        # Surrogate pairs written as two escapes.
        return text.encode("utf-16", "surrogatepass").decode("utf-16", "replace")
    return decode


def value_of(code, raw, decode):
    """What a group says, comparable between files."""
    kind = kind_of(code)
    if kind == "text":
        return decode(raw)
    text = raw.strip()
    try:
        if kind == "real":
            return float(text)
        if kind == "handle":
            return int(text, 16) if text else 0
        if kind == "binary":
            return text.upper()
        return int(text)
    except ValueError:
        return raw.decode("latin-1").strip()


class Record:
    def __init__(self, section, kind, groups):
        self.section = section
        self.kind = kind
        self.groups = groups  # [(code, value)] after the 0 group
        self.block = None  # the block it stands in (BLOCKS)

    def first(self, code, default=None):
        for c, v in self.groups:
            if c == code:
                return v
        return default


def records(path):
    """The records of a file, each with keys that find it in another file
    (the first the best): header variables by name (a repeated one by its
    occurrence), classes by name, tables by name, table records, entities
    and objects by handle and by their table or block, kind and place,
    blocks by name. Also the handles the file defines."""
    pairs = read_pairs(path)
    decode = decoder(pairs)
    found = collections.OrderedDict()
    counts = collections.Counter()
    handles = set()

    def add(keys, record):
        # Each key by its occurrence, the first without a number.
        numbered = []
        for key in keys:
            counts[key] += 1
            numbered.append(key + ((counts[key],) if counts[key] > 1 else ()))
        record.keys = numbered
        found[numbered[0]] = record
        for key in numbered[1:]:
            found.setdefault(key, record)

    i = 0
    # Comments before the first section: the program that wrote the file.
    comments = []
    while i < len(pairs) and pairs[i][0] == 999:
        comments.append((999, decode(pairs[i][1])))
        i += 1
    if comments:
        add([("COMMENTS",)], Record(None, "COMMENTS", comments))
    section, block, table = None, None, None
    while i < len(pairs):
        code, raw = pairs[i]
        if code != 0:
            i += 1
            continue
        kind = raw.strip().decode("latin-1")
        j = i + 1
        while j < len(pairs) and pairs[j][0] != 0:
            j += 1
        body = [(c, value_of(c, v, decode)) for c, v in pairs[i + 1:j] if c != 999]
        i = j
        if kind == "SECTION":
            section = body[0][1] if body and body[0][0] == 2 else None
            if section == "HEADER":
                variable = None
                for c, v in body[1:]:
                    if c == 9:
                        variable = Record("HEADER", v, [])
                        add([("HEADER", v)], variable)
                    elif variable is not None:
                        variable.groups.append((c, v))
            continue
        if kind in ("ENDSEC", "EOF"):
            section = None
            continue
        record = Record(section, kind, body)
        record.block = block if section == "BLOCKS" else None
        handle = record.first(105 if kind == "DIMSTYLE" else 5)
        if isinstance(handle, int):
            handles.add(handle)
        if section == "CLASSES":
            add([("CLASS", record.first(1))], record)
        elif section == "TABLES":
            if kind == "TABLE":
                table = record.first(2)
                add([("TABLE", table)], record)
            elif kind != "ENDTAB":
                add(([("RECORD", table, handle)] if handle else []) + [("RECORD", table, str(record.first(2)).upper())],
                    record)
        elif section == "BLOCKS" and kind in ("BLOCK", "ENDBLK"):
            if kind == "BLOCK":
                block = record.first(2)
            add([(kind, str(block).upper())], record)
        elif section in ("BLOCKS", "ENTITIES", "OBJECTS"):
            place = str(block).upper() if section == "BLOCKS" else section
            if kind == "SEQEND":  # its handle may be written anew: found by what it ends
                add([("SEQEND", record.first(330)), (section, place, kind)], record)
            else:
                add(([(section, handle)] if handle else []) + [(section, place, kind)], record)
    return found, handles


def hatch_written_anew(groups):
    """The places of a hatch's groups that a save writes anew: its boundary
    paths (from 91 on to 75) and its pattern's lines (78 and after)."""
    anew = set()
    at = 0
    while at < len(groups) and groups[at][0] != 91:
        at += 1
    while at < len(groups) and groups[at][0] not in (75, 76):
        anew.add(at)
        at += 1
    for k, (code, _) in enumerate(groups):
        if code == 78:
            anew.add(k)
            for m in range(k + 1, len(groups)):
                if groups[m][0] not in (53, 43, 44, 45, 46, 79, 49):
                    break
                anew.add(m)
    return anew


def by_code(record):
    """A record's groups by code, in order; an MTEXT's text as one."""
    groups = record.groups
    anew = hatch_written_anew(groups) if record.kind == "HATCH" else set()
    mine = collections.defaultdict(list)
    text = None
    for k, (code, value) in enumerate(groups):
        if k in anew or code >= 1000:
            continue
        if record.kind == "MTEXT" and code in (1, 3):
            text = (text or "") + value
            continue
        mine[code].append(value)
    if text is not None:  # an escape may run from one piece into the next
        mine[1].append(re.sub(r"\\[Uu]\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text))
    return mine, [g for g in groups if g[0] >= 1000]


def default_of(kind, code, section):
    if section in ("ENTITIES", "BLOCKS") and code in ENTITY_DEFAULTS:
        return ENTITY_DEFAULTS[code]
    return KIND_DEFAULTS.get(kind, {}).get(code)


def same(a, b):
    if isinstance(a, str) and isinstance(b, str):
        return a == b
    return a == b


def compare(original, saved, tally, skip=lambda key, record, code: False):
    """Adds to `tally` what `saved` lost or changed of each record of
    `original`, by section, kind and group code: "records", "groups",
    ("lost", section, kind, code), ("changed", section, kind, code),
    ("record lost", section, kind); and, apart, what a save writes anew:
    ("anew", what, section, kind, code). `skip(key, record, code)` names
    more records and groups not compared (code None: the record)."""
    before, defined = records(original)
    after, _ = records(saved)
    # Anonymous dimension pictures (*D and digits) that no entity names by
    # its group 2: a drawing of the host does not read them (the docs say so).
    named = {str(r.first(2)).upper() for r in before.values()
             if r.section in ("ENTITIES", "BLOCKS") and r.kind not in ("BLOCK", "ENDBLK")}
    def unnamed_picture(record):
        name = record.first(2) if record.kind in ("BLOCK_RECORD", "BLOCK") else getattr(record, "block", None)
        return isinstance(name, str) and re.fullmatch(r"\*[Dd]\d+", name) is not None and name.upper() not in named
    for key, record in before.items():
        if key != record.keys[0]:
            continue
        section = record.section or "FILE"
        if skip(key, record, None):
            continue
        if key[0] == "HEADER" and key[1] in HEADER_ANEW:
            continue
        twin = next((after[k] for k in record.keys if k in after), None)
        tally["records"] += 1
        if twin is None and unnamed_picture(record):
            tally[("anew", "dimension picture no entity names, left out", section, record.kind, "")] += 1
            continue
        if twin is None:
            tally[("record lost", section, record.kind)] += 1
            continue
        if record.kind == "DIMENSION" and isinstance(record.first(70), int) and record.first(70) & 7 == 2 and \
                isinstance(twin.first(70), int) and twin.first(70) & 7 == 5:
            tally[("anew", "angular between lines as three-point", section, record.kind, 70)] += 1
            continue
        mine, xdata = by_code(record)
        theirs, their_xdata = by_code(twin)
        if xdata and len(their_xdata) < len(xdata):
            tally[("lost", section, record.kind, "extended data")] += len(xdata) - len(their_xdata)
        if record.kind == "DICTIONARY":  # entries as a map: key -> handle
            for code in (3, 350, 360):
                mine.pop(code, None), theirs.pop(code, None)
            entries = dict(zip([v for c, v in record.groups if c == 3],
                               [v for c, v in record.groups if c in (350, 360)]))
            their_entries = dict(zip([v for c, v in twin.groups if c == 3],
                                     [v for c, v in twin.groups if c in (350, 360)]))
            for name, handle in entries.items():
                tally["groups"] += 2
                if name not in their_entries:
                    tally[("lost", section, record.kind, "entry")] += 1
                elif their_entries[name] != handle:
                    tally[("changed", section, record.kind, "entry")] += 1
        for code, values in mine.items():
            if skip(key, record, code):
                continue
            other = theirs.get(code, [])
            tally["groups"] += len(values)
            if code == 5 and record.kind in ("BLOCK", "ENDBLK", "SEQEND"):
                tally[("anew", "handle", section, record.kind, code)] += sum(a != b for a, b in zip(values, other))
                continue
            if code == 330 and record.kind not in ("XRECORD",) and values[:1] != other[:1] and \
                    (section in ("TABLES", "BLOCKS", "ENTITIES") or record.kind == "DICTIONARY"):
                tally[("anew", "owner", section, record.kind, code)] += 1
                values, other = values[1:], other[1:]
            if code == 70 and record.kind == "TABLE":
                tally[("anew", "count", section, record.kind, code)] += len(values)
                continue
            lost = len(values) - len(other)
            if lost > 0:
                default = default_of(record.kind, code, section)
                missing = values[len(other):]
                if default is not None and all(v == default or (isinstance(v, str) and isinstance(default, str) and
                                                                 v.upper() == default) for v in missing):
                    tally[("anew", "default", section, record.kind, code)] += lost
                else:
                    tally[("lost", section, record.kind, code)] += lost
            for a, b in zip(values, other):
                if same(a, b):
                    continue
                if kind_of(code) == "handle" and b == 0 and a not in defined:
                    tally[("anew", "names nothing", section, record.kind, code)] += 1
                elif code in (50, 51) and isinstance(a, float) and isinstance(b, float) and \
                        math.radians(a) == math.radians(b):
                    continue  # the same angle, in degrees that read as it
                elif code in (50, 51) and isinstance(a, float) and isinstance(b, float) and (a - b) % 360.0 == 0.0:
                    tally[("anew", "angle in range", section, record.kind, code)] += 1
                elif record.kind == "LAYER" and code == 62 and a in (0, -0) and abs(b) == 7:
                    tally[("anew", "colour 0 of a layer", section, record.kind, code)] += 1
                else:
                    tally[("changed", section, record.kind, code)] += 1
