#!/usr/bin/env python3
"""Opens and saves drawings of other programs with the installed host, and
prints what came of it: how many opened, the refusals by reason, how many of
the saved ones open again and save again byte for byte the same, the
entities of each kind before and after the save, the entities whose layer,
colour, linetype, line weight or handle changed on the way, whether ezdxf
(python3-ezdxf) reads every saved file and keeps every entity of each layout
and block in it, and, as ezdxf reads each drawing before and after the save,
the header variables (but those the writer writes anew), the table records
by table and the objects by kind lost or changed, the faults its audit
finds that it did not find before, and the attributes of entities that
other programs draw by (an attribute's width factor and embedded text, an
MTEXT's columns, a hatch's boundary objects and edges, a dimension's kind,
a solid's geometry, a multileader's style, arrow, block and text style)
that changed.

Usage: drawing-roundtrip.py HOST ROOT WORK FOLDER
  HOST    the installed kalvex-host
  ROOT    a sandbox root for its settings (--root)
  WORK    a folder for the saved drawings (first/ and second/ in it)
  FOLDER  the drawings, every *.dxf below it
Ends with status 1 when a target is missed: less than 95% open, a saved
drawing does not open again or changes on a second save, an entity is lost
(but of the kinds the README names as left out), an entity lost its layer,
colour, linetype or handle, ezdxf does not keep an entity (but those it
leaves out of the drawing as it was before the save, as its audit does with
a paper space block that has no layout), or an attribute ezdxf reads of an
entity changed.
"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dxf_records  # noqa: E402

try:
    import ezdxf
except ImportError:
    ezdxf = None


def run_host(host, root, source, target):
    """Opens `source` and saves it as `target`: (opened, saved, message)."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    done = subprocess.run([host, "--root", root, "--open", source, "--script", "/dev/null", "--save", target],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    message = done.stderr.decode("utf-8", "replace").strip()
    if done.returncode == 0 and os.path.exists(target):
        return True, True, ""
    # The host names the file it could not read or write first.
    opened = (source + ":") not in message
    return opened, False, message


# ---------------------------------------------------------------- a small DXF reader

groups = dxf_records.read_pairs
decoder = dxf_records.decoder


# What the host leaves out of a drawing it opens, as the README says: the
# entities that name an object it does not keep (an image's or an underlay's
# definition, a multileader's or a multiline's style, a viewport's settings).
# And a reference to a dimension's picture that the file lacks.
NO_PICTURE = "INSERT, no picture"
LEFT_OUT = {"IMAGE", "PDFUNDERLAY", "DWFUNDERLAY", "DGNUNDERLAY", "MULTILEADER", "MLEADER", "MLINE", "VIEWPORT",
            NO_PICTURE}
FOLLOWERS = {"VERTEX", "SEQEND", "ATTRIB"}


def is_dimension_picture(name):
    return re.fullmatch(r"\*[Dd]\d+", name) is not None


class Entity:
    def __init__(self, kind, fields):
        self.kind = kind
        self.fields = fields  # code -> first value (before extended data)


def entities(path):
    """The entities of a file by layout or block: {name: [Entity]}; model and
    paper space as "*Model_Space" and "*Paper_Space"."""
    pairs = groups(path)
    decode = decoder(pairs)
    layouts = collections.defaultdict(list)
    section, block, record = None, None, None

    def close():
        if record is None:
            return
        kind, fields = record
        if kind in FOLLOWERS or kind in ("BLOCK", "ENDBLK"):
            return
        owner = block if section == "BLOCKS" else ("*Paper_Space" if fields.get(67) == "1" else "*Model_Space")
        if owner is not None:
            layouts[owner].append(Entity(kind, fields))

    i = 0
    while i < len(pairs):
        code, value = pairs[i]
        if code == 0:
            close()
            record = None
            kind = value.strip().decode("latin-1")
            if kind == "SECTION" and i + 1 < len(pairs):
                section = pairs[i + 1][1].strip().decode("latin-1")
                i += 2
                continue
            if kind == "ENDSEC":
                section = None
            elif section in ("ENTITIES", "BLOCKS"):
                record = (kind, {})
                if kind == "BLOCK":
                    j = i + 1
                    while j < len(pairs) and pairs[j][0] != 0 and pairs[j][0] != 2:
                        j += 1
                    block = decode(pairs[j][1]) if j < len(pairs) and pairs[j][0] == 2 else None
        elif record is not None and code < 1000 and code not in record[1]:
            record[1][code] = decode(value).strip() if code in (1, 2, 3, 6, 7, 8) else value.strip().decode("latin-1")
        i += 1
    close()
    return layouts


def kept(e):
    return e.kind not in LEFT_OUT and e.kind not in FOLLOWERS


def properties(e):
    f = e.fields
    return {
        "layer": f.get(8, "0").upper(),
        "colour": (int(f.get(62, "256")), f.get(420)),
        "linetype": f.get(6, "BYLAYER").upper(),
        "weight": int(f.get(370, "-1")),
    }


def compare(original, saved, counts, kinds):
    """Counts the entities of `original` whose properties or handle changed
    in `saved`, and those lost; and in `kinds` the entities of each kind
    before and after (the pictures of dimensions aside, which the host draws
    anew for the dimensions it models)."""
    before, after = entities(original), entities(saved)
    defined = {name.upper() for name in before}
    for items in before.values():
        for e in items:
            name = e.fields.get(2, "")
            if e.kind == "INSERT" and is_dimension_picture(name) and name.upper() not in defined:
                e.kind = NO_PICTURE
    for layout, items in after.items():
        if not is_dimension_picture(layout):
            for e in items:
                kinds[e.kind][1] += 1
    for layout, items in before.items():
        if is_dimension_picture(layout):
            continue
        mine = [e for e in items if kept(e)]
        for e in items:
            kinds[e.kind][0] += 1
        theirs = [e for e in after.get(layout, []) if kept(e)]
        by_handle = {e.fields[5].upper(): e for e in theirs if 5 in e.fields}
        unmatched = [e for e in theirs]
        for k, e in enumerate(mine):
            counts["entities"] += 1
            handle = e.fields.get(5, "").upper()
            twin = by_handle.get(handle) if handle else None
            if twin is None and handle:
                counts["handle"] += 1
            if twin is None and k < len(unmatched) and unmatched[k].kind == e.kind:
                twin = unmatched[k]  # no handle in the file: the same place
            if twin is None:
                counts["lost"] += 1
                continue
            a, b = properties(e), properties(twin)
            for what in a:
                if a[what] != b[what]:
                    counts[what] += 1


def ezdxf_counts(path):
    """What ezdxf keeps of a file after its audit, and what the file holds:
    entity counts per layout and block, and the audit's errors."""
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    theirs = collections.Counter()
    for block in doc.blocks:
        name = block.name
        if name.lower() == "*model_space":
            name = "*Model_Space"
        elif name.lower() == "*paper_space":
            name = "*Paper_Space"
        theirs[name] += len(block)
    ours = collections.Counter({name: len(items) for name, items in entities(path).items()})
    return theirs, ours, len(auditor.errors)


# Header variables the writer writes anew where a save changes them (its
# release and code page, the handle seed its handles need); every other one
# is kept as read.
WRITTEN_ANEW = {"$ACADVER", "$DWGCODEPAGE", "$HANDSEED"}
TABLES = ("layers", "linetypes", "styles", "dimstyles", "views", "ucs", "viewports", "appids", "block_records")


def ezdxf_levels(path):
    """What ezdxf reads of a file beside its entities: the header variables
    (but those written anew), the records of each table by name, the objects
    by kind, and how many faults its audit finds."""
    doc = ezdxf.readfile(path)
    with open(path, "rb") as f:
        text = f.read()
    # (ezdxf adds variables a file lacks, new GUIDs among them, and stamps
    # the times of creation as it loads.)
    header = {name: str(doc.header[name]) for name in doc.header.varnames()
              if name not in WRITTEN_ANEW and name not in ("$TDCREATE", "$TDUCREATE") and
              ("\n" + name).encode() in text}
    tables = {t: collections.Counter(r.dxf.name.upper() for r in getattr(doc, t)) for t in TABLES}
    objects = collections.Counter(o.dxftype() for o in doc.objects)
    return header, tables, objects, len(doc.audit().errors)


def ezdxf_attributes(doc):
    """What ezdxf reads of each entity that other programs draw by, and that
    a narrower form would change: {(kind, handle, attribute): value}."""
    out = {}
    for e in doc.entitydb.values():
        if not hasattr(e, "dxf") or not e.dxf.hasattr("handle"):
            continue
        kind, handle = e.dxftype(), e.dxf.handle

        def put(name, value):
            out[(kind, handle, name)] = value

        if kind in ("ATTRIB", "ATTDEF"):
            put("width factor", e.dxf.get("width", 1.0))
            m = e.virtual_mtext_entity() if e.has_embedded_mtext_entity else None
            put("embedded text", None if m is None else (m.dxf.get("width"), m.text))
        elif kind == "MTEXT":
            c = e.columns if e.has_columns else None
            put("columns", None if c is None else (c.count, int(c.column_type), c.width, c.gutter_width,
                                                   tuple(c.heights)))
        elif kind == "HATCH":
            put("associative", e.dxf.get("associative", 0))
            put("paths", [(int(p.type), tuple(p.source_boundary_objects),
                           tuple(int(edge.type) for edge in getattr(p, "edges", ()))) for p in e.paths])
        elif kind == "DIMENSION":
            put("kind", e.dxf.get("dimtype", 0) & 0x0F)
        elif kind in ("3DSOLID", "REGION", "BODY"):
            data = e.sab if e.has_binary_data else "\n".join(e.sat).encode()
            put("geometry", (len(data), hash(data)))
        elif kind == "MULTILEADER":
            put("references", tuple(e.dxf.get(name) for name in (
                "style_handle", "arrow_head_handle", "block_record_handle", "text_style_handle")))
    return out


def compare_levels(original, saved, levels):
    """Adds to `levels` what a save kept of the header, the tables and the
    objects of `original` as ezdxf reads them."""
    h0, t0, o0, a0 = ezdxf_levels(original)
    h1, t1, o1, a1 = ezdxf_levels(saved)
    levels["variables"] += len(h0)
    levels["variables lost"] += sum(1 for name in h0 if name not in h1)
    changed = [name for name in h0 if name in h1 and h1[name] != h0[name]]
    # A name written in other letters names the same record (the host writes the record's own).
    levels["variables changed in letter case only"] += sum(1 for name in changed if h1[name].upper() == h0[name].upper())
    levels["variables changed"] += sum(1 for name in changed if h1[name].upper() != h0[name].upper())
    for t in TABLES:
        levels["records " + t] += sum(t0[t].values())
        levels["records lost " + t] += sum((t0[t] - t1[t]).values())
    for kind, n in o0.items():
        levels["objects " + kind] += n
        levels["objects lost " + kind] += max(0, n - o1[kind])
    levels["audit faults before"] += a0
    levels["audit faults new"] += max(0, a1 - a0)
    e0, e1 = ezdxf_attributes(ezdxf.readfile(original)), ezdxf_attributes(ezdxf.readfile(saved))
    # (An entity lost is counted above, by its kind.)
    held = {key[:2] for key in e1}
    e0 = {key: value for key, value in e0.items() if key[:2] in held}
    levels["attributes"] += len(e0)
    for key, value in e0.items():
        if e1[key] != value:
            levels["attribute changed %s %s" % (key[0], key[2])] += 1
    return {name for name in h0 if name not in h1 or h1[name].upper() != h0[name].upper()}


def as_read_text(data, codes=False):
    """A drawing's bytes but the header variables a save writes anew where it
    changes them (docs/drawing-format.md names them): the rest of a plain
    open and save is the file's, byte for byte, its preview among it
    (`codes`: the group codes by their number, for a file whose codes stand
    in more than one form, where what the save writes anew takes one)."""
    lines = data.split(b"\n")
    if codes:
        lines = [line.strip() if i % 2 == 0 else line for i, line in enumerate(lines)]
    out, i, skipping, section = [], 0, False, b""
    while i + 1 < len(lines):
        code, value = lines[i], lines[i + 1]
        name = value.strip()
        if code.strip() == b"0" and name == b"SECTION" and i + 3 < len(lines):
            section = lines[i + 3].strip()
        if code.strip() == b"9":
            skipping = name.decode("latin-1") in WRITTEN_ANEW
        elif code.strip() == b"0" and section == b"HEADER":
            skipping = False
        if not skipping:
            out += [code, value]
        i += 2
    return b"\n".join(out + lines[i:])


def check(host, root, work, folder, path):
    rel = os.path.relpath(path, folder)
    first = os.path.join(work, "first", rel)
    second = os.path.join(work, "second", rel)
    result = {"path": rel}
    opened, saved, message = run_host(host, root, path, first)
    result["opened"] = opened and saved
    if not result["opened"]:
        result["refusal"] = message
        return result
    again, saved_again, message = run_host(host, root, first, second)
    result["reopened"] = again and saved_again
    result["reopen_message"] = message
    if not result["reopened"]:
        return result
    with open(first, "rb") as a, open(second, "rb") as b, open(path, "rb") as source:
        saved = a.read()
        result["equal"] = saved == b.read()
        data = source.read()
        read, written = as_read_text(data), as_read_text(saved)
        result["as read"] = read == written
        result["values as read"] = as_read_text(data, True) == as_read_text(saved, True)
        if not result["as read"]:
            at = next((i for i, (x, y) in enumerate(zip(read.split(b"\n"), written.split(b"\n"))) if x != y),
                      min(read.count(b"\n"), written.count(b"\n")))
            result["first difference"] = at + 1
    counts = collections.Counter()
    kinds = collections.defaultdict(lambda: [0, 0])
    compare(path, first, counts, kinds)
    result["counts"] = counts
    result["kinds"] = dict(kinds)
    groups = collections.Counter()
    dxf_records.compare(path, first, groups)
    result["groups"] = groups
    return result


def reason(message):
    """A refusal without the file's path and the line, so that alike ones group."""
    message = re.sub(r"^kalvex-host: ", "", message.splitlines()[-1] if message else "(no message)")
    message = re.sub(r"^\S+\.dxf: ", "", message, flags=re.I)
    return re.sub(r"^line \d+: ", "", message)


def main():
    host, root, work, folder = sys.argv[1:5]
    paths = sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.lower().endswith(".dxf"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "4"))) as pool:
        results = list(pool.map(lambda p: check(host, root, work, folder, p), paths))

    total = len(results)
    opened = [r for r in results if r["opened"]]
    refusals = collections.Counter(reason(r["refusal"]) for r in results if not r["opened"])
    reopened = [r for r in opened if r["reopened"]]
    equal = [r for r in reopened if r["equal"]]
    counts = collections.Counter()
    for r in reopened:
        counts.update(r["counts"])
    ok = True
    print("drawings: %d" % total)
    print("opened: %d (%.1f%%)" % (len(opened), 100.0 * len(opened) / max(total, 1)))
    ok = ok and len(opened) * 100 >= 95 * total
    print("refused: %d" % (total - len(opened)))
    for why, n in refusals.most_common():
        examples = [r["path"] for r in results if not r["opened"] and reason(r["refusal"]) == why][:3]
        print("  %4d  %s  (%s)" % (n, why, ", ".join(examples)))
    print("reopened: %d of %d" % (len(reopened), len(opened)))
    for r in opened:
        if not r["reopened"]:
            print("  does not open again: %s: %s" % (r["path"], r["reopen_message"]))
    print("equal on a second save: %d of %d" % (len(equal), len(reopened)))
    for r in reopened:
        if not r["equal"]:
            print("  changed on a second save: %s" % r["path"])
    ok = ok and len(reopened) == len(opened) and len(equal) == len(reopened)
    as_read = [r for r in reopened if r["as read"]]
    print("saved as read, byte for byte but the header variables written anew: %d of %d"
          % (len(as_read), len(reopened)))
    values = [r for r in reopened if r["values as read"]]
    print("  and with group codes compared by their number: %d of %d" % (len(values), len(reopened)))
    for r in [r for r in reopened if not r["values as read"]][:20]:
        print("  otherwise: %s (from its line %d, the header's aside)" % (r["path"], r["first difference"]))
    kinds = collections.defaultdict(lambda: [0, 0])
    for r in reopened:
        for kind, (n, m) in r["kinds"].items():
            kinds[kind][0] += n
            kinds[kind][1] += m
    print("entities by kind, before and after the save (dimension pictures aside):")
    for kind in sorted(kinds):
        n, m = kinds[kind]
        print("  %-20s %7d %7d%s" % (kind, n, m, "" if n <= m else "  (%d left out)" % (n - m)))
    # Each drawing keeps every entity of a kind the host keeps.
    losing = [(r["path"], {k: (n, m) for k, (n, m) in r["kinds"].items() if m < n and k not in LEFT_OUT})
              for r in reopened]
    losing = [(path, lost) for path, lost in losing if lost]
    for path, lost in losing:
        print("  lost of kinds the host keeps, in %s (before, after): %s" % (path, lost))
    ok = ok and not losing
    left = sorted((n - m, k) for k, (n, m) in kinds.items() if m < n and k in LEFT_OUT)
    print("left out, of the kinds the README names: %d%s" % (
        sum(n for n, _ in left), "".join(" %s %d" % (k, n) for n, k in reversed(left))))
    print("entities compared: %d" % counts["entities"])
    for what in ("layer", "colour", "linetype", "weight", "handle", "lost"):
        print("  %s changed: %d" % (what, counts[what]) if what != "lost" else "  lost: %d" % counts[what])
        ok = ok and counts[what] == 0
    for r in reopened:
        bad = {k: v for k, v in r["counts"].items() if k != "entities" and v}
        if bad:
            print("    %s: %s" % (r["path"], bad))
    # Every group of every record, found by handle or by name.
    groups = collections.Counter()
    where = {}
    for r in reopened:
        groups.update(r["groups"])
        for k in r["groups"]:
            where.setdefault(k, r["path"])
    print("records compared group by group: %d, groups %d" % (groups["records"], groups["groups"]))
    faults = sorted(((n, k) for k, n in groups.items() if isinstance(k, tuple) and k[0] != "anew"),
                    key=lambda nk: (-nk[0], str(nk[1])))
    print("  lost or changed: %d%s" % (sum(n for n, _ in faults), "" if faults else " (none)"))
    for n, k in faults:
        print("    %-44s %7d  (%s)" % (" ".join(str(x) for x in k), n, where[k]))
    anew = sorted(((n, k) for k, n in groups.items() if isinstance(k, tuple) and k[0] == "anew" and n),
                  key=lambda nk: (-nk[0], str(nk[1])))
    print("  written anew as docs/drawing-format.md lists: %d" % sum(n for n, _ in anew))
    for n, k in anew:
        print("    %-44s %7d  (%s)" % (" ".join(str(x) for x in k[1:]), n, where[k]))
    ok = ok and not faults

    if ezdxf is None:
        print("ezdxf: not installed (python3-ezdxf)")
        return 0 if ok else 1
    read, kept_files, wrote, kept_entities, audit_errors = 0, 0, 0, 0, 0
    for r in opened:
        path = os.path.join(work, "first", r["path"])
        try:
            theirs, ours, errors = ezdxf_counts(path)
        except Exception as e:  # a file ezdxf refuses
            print("  ezdxf cannot read %s: %s" % (r["path"], e))
            continue
        read += 1
        audit_errors += errors
        # What ezdxf leaves out of the drawing as it was before the save is
        # not the save's loss (its audit removes a block it takes for a
        # layout with no LAYOUT object, the source's as much as ours).
        try:
            source_theirs, source_ours, _ = ezdxf_counts(os.path.join(folder, r["path"]))
        except Exception:  # a file ezdxf refuses as it was
            source_theirs, source_ours = collections.Counter(), collections.Counter()
        own = {name: max(0, source_ours[name] - source_theirs[name]) for name in ours}
        wrote += sum(ours.values())
        kept_entities += sum(min(theirs[name], n) for name, n in ours.items())
        if any(own.values()):
            print("  ezdxf leaves out of %s as of the drawing before the save (block, entities): %s"
                  % (r["path"], {name: n for name, n in own.items() if n}))
        if all(theirs[name] + own[name] >= n for name, n in ours.items()):
            kept_files += 1
        else:
            short = {name: (n, theirs[name]) for name, n in ours.items() if theirs[name] + own[name] < n}
            print("  ezdxf keeps fewer entities of %s (written, kept): %s" % (r["path"], short))
    print("ezdxf %s: read %d of %d saved files; kept every entity (but those it leaves out of the drawing before"
          " the save) of %d; entities kept %d of %d; audit errors %d"
          % (ezdxf.__version__, read, len(opened), kept_files, kept_entities, wrote, audit_errors))
    # Every level of the file, as ezdxf reads the drawing before and after the save.
    levels = collections.Counter()
    differing = collections.Counter()
    compared = 0
    for r in opened:
        try:
            differing.update(compare_levels(os.path.join(folder, r["path"]), os.path.join(work, "first", r["path"]),
                                            levels))
            compared += 1
        except Exception as e:  # a file ezdxf refuses
            print("  ezdxf cannot compare %s: %s" % (r["path"], e))
    print("levels compared in %d drawings (before, lost or changed):" % compared)
    print("  header variables (but those written anew) %d, lost %d, changed %d (in letter case only %d)%s" % (
        levels["variables"], levels["variables lost"], levels["variables changed"],
        levels["variables changed in letter case only"],
        "".join(" %s %d" % (name, n) for name, n in differing.most_common(8))))
    for t in TABLES:
        print("  %-14s %6d, lost %d" % (t, levels["records " + t], levels["records lost " + t]))
    kinds = sorted(k[len("objects "):] for k in levels if k.startswith("objects ") and not k.startswith("objects lost "))
    print("  objects: %d, lost %d%s" % (
        sum(levels["objects " + k] for k in kinds), sum(levels["objects lost " + k] for k in kinds),
        "".join(" %s %d/%d" % (k, levels["objects lost " + k], levels["objects " + k]) for k in kinds
                if levels["objects lost " + k])))
    print("  audit faults: before %d, new after the save %d" % (levels["audit faults before"], levels["audit faults new"]))
    changed = sorted((k[len("attribute changed "):], n) for k, n in levels.items() if k.startswith("attribute changed "))
    print("  entity attributes (width factor and embedded text, columns, hatch sources and edges, dimension kind,"
          " solid geometry, multileader references): %d, changed %d%s" % (
              levels["attributes"], sum(n for _, n in changed), "".join(" %s %d" % c for c in changed)))
    ok = ok and read == len(opened) and kept_files == len(opened) and not changed
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
