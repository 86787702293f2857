#!/usr/bin/env python3
"""Drawings of dimensions in several dimension styles, written with ezdxf
(the Debian package python3-ezdxf), and what ezdxf reads of a save of them.
Ends with status 77 when ezdxf is not installed.

Usage:
  dimension_styles.py issue FILE   a release 2000 drawing in code page 1251:
      $DIMSCALE 100, the styles "ГОСТ-100" (DIMSCALE 100, the current one)
      and "ГОСТ-50" (DIMSCALE 50), one linear dimension in each
  dimension_styles.py table FILE   the same header, a style for each
      DIMSCALE 1, 50, 100 and DIMLFAC 1, 2, 0.5 (named "S<scale>-<factor>"),
      two linear dimensions in each: one without an override, one whose
      override sets its scale, factor, text height, arrows, decimals,
      separator and suffix
  dimension_styles.py heightless FILE   the same header, the style "S0"
      of DIMTXT 0 with a linear dimension in it, and a linear dimension of
      "Standard" whose override sets DIMTXT 0: texts of no height
  dimension_styles.py check BEFORE AFTER kept|drawn   compares each
      dimension of AFTER (a save of BEFORE) with the one of its handle in
      BEFORE as ezdxf reads them: its style and every value ezdxf takes for
      it (its style's as its override sets them) are the same; `kept`: its
      picture holds the same texts; `drawn` (a linear one drawn anew): its
      picture holds one text, its measurement as ezdxf formats it by those
      values, at the height of the text times the scale (a text of no
      height at the host's, 2.5, times the scale). A dimension AFTER
      adds (the catalog's) has the scale the drawing gives new ones
      ($DIMSCALE). Prints what differs, and ends with status 1 where
      anything does.
"""
import sys

try:
    import ezdxf
    from ezdxf.entities import DimStyleOverride
    from ezdxf.render.dim_base import apply_dimpost, format_text
except ImportError:
    sys.exit(77)

VALUES = ("dimscale", "dimlfac", "dimtxt", "dimasz", "dimexo", "dimexe", "dimgap", "dimrnd", "dimdec", "dimzin",
          "dimdsep", "dimpost", "dimadec", "dimazin")
# What the override of one dimension of each style sets.
OVERRIDE = {"dimscale": 20.0, "dimtxt": 3.5, "dimasz": 3.0, "dimdec": 1, "dimdsep": ord("."), "dimpost": "<> мм"}


def drawing():
    doc = ezdxf.new("R2000")
    doc.encoding = "cp1251"
    doc.header["$DIMSCALE"] = 100
    return doc


def linear(doc, style, y, length, override=None):
    dim = doc.modelspace().add_linear_dim(base=(0, y + 10), p1=(0, y), p2=(length, y), dimstyle=style,
                                          override=override)
    dim.render()


def issue(path):
    doc = drawing()
    for name, scale in (("ГОСТ-100", 100), ("ГОСТ-50", 50)):
        doc.dimstyles.new(name).dxf.dimscale = scale
    doc.header["$DIMSTYLE"] = "ГОСТ-100"
    linear(doc, "ГОСТ-100", 0, 3000)
    linear(doc, "ГОСТ-50", -1000, 1500)
    doc.saveas(path)


def table(path):
    doc = drawing()
    y = 0
    for scale in (1, 50, 100):
        for factor in (1, 2, 0.5):
            name = "S%g-%g" % (scale, factor)
            style = doc.dimstyles.new(name)
            style.dxf.dimscale = scale
            style.dxf.dimlfac = factor
            for override in (None, dict(OVERRIDE, dimlfac=3 * factor)):
                linear(doc, name, y, 1234.5678, override)
                y -= 1000
    doc.saveas(path)


def heightless(path):
    doc = drawing()
    doc.dimstyles.new("S0").dxf.dimtxt = 0
    # (No picture: ezdxf draws none of a text of no height.)
    doc.modelspace().add_linear_dim(base=(0, 10), p1=(0, 0), p2=(1500, 0), dimstyle="S0")
    doc.modelspace().add_linear_dim(base=(0, -990), p1=(0, -1000), p2=(700, -1000), dimstyle="Standard",
                                    override={"dimtxt": 0}).commit()
    doc.saveas(path)


def dimensions(doc):
    result = {}
    for dim in doc.entitydb.values():
        if dim.dxftype() != "DIMENSION" or not dim.is_alive:
            continue
        values = {k: DimStyleOverride(dim).get(k) for k in VALUES}
        texts = [(t.plain_text(), t.dxf.char_height) if t.dxftype() == "MTEXT" else (t.dxf.text, t.dxf.height)
                 for t in dim.get_geometry_block() or [] if t.dxftype() in ("MTEXT", "TEXT")]
        measured = None
        if dim.dimtype in (0, 1):
            measured = format_text(dim.get_measurement() * values["dimlfac"], values["dimrnd"] or None,
                                   values["dimdec"], values["dimzin"], chr(values["dimdsep"]))
            if values["dimpost"]:
                measured = apply_dimpost(measured, values["dimpost"])
        result[dim.dxf.handle] = {"style": dim.dxf.dimstyle, "values": values, "texts": sorted(texts),
                                  "measured": measured}
    return result


def check(before_path, after_path, mode):
    saved = ezdxf.readfile(after_path)
    before, after = dimensions(ezdxf.readfile(before_path)), dimensions(saved)
    wrong = ["%s: lost" % handle for handle in before if handle not in after]
    for handle, now in after.items():
        was = before.get(handle)
        if was is None:
            if now["values"]["dimscale"] != saved.header["$DIMSCALE"]:
                wrong.append("%s (new): dimscale %r, not %r" % (handle, now["values"]["dimscale"],
                                                                 saved.header["$DIMSCALE"]))
            continue
        if now["style"] != was["style"]:
            wrong.append("%s: style %s, was %s" % (handle, now["style"], was["style"]))
        wrong += ["%s (%s): %s %r, was %r" % (handle, now["style"], k, now["values"][k], v)
                  for k, v in was["values"].items() if now["values"][k] != v]
        values = now["values"]
        scale = values["dimscale"] if values["dimscale"] > 0 else 1
        drawn = [(now["measured"], (values["dimtxt"] or 2.5) * scale)]
        if mode == "kept" and now["texts"] != was["texts"]:
            wrong.append("%s: its picture reads %s, was %s" % (handle, now["texts"], was["texts"]))
        if mode == "drawn" and [(t, round(h, 9)) for t, h in now["texts"]] != [(t, round(h, 9)) for t, h in drawn]:
            wrong.append("%s: its picture reads %s, not %s" % (handle, now["texts"], drawn))
    print("\n".join(wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    if sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:5]))
    {"issue": issue, "table": table, "heightless": heightless}[sys.argv[1]](sys.argv[2])
