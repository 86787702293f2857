#!/usr/bin/env python3
"""Writes, with ezdxf (python3-ezdxf), a drawing rich in what CAD users'
drawings hold beside their geometry, for each DXF release named, for
scripts/librecad-check.sh --ezdxf: layouts with viewports, groups,
materials, transparency and shadow modes, extension dictionaries with
xrecords on entities, layers, linetypes, text styles and block records,
document custom properties, a dimension style of its own (text 0.35,
arrows 0.25, DIMLFAC 1000) with dimensions in it, multiline texts with
paragraphs, line spacing, direction and rotation, an image with its
definition, and extended data on the named objects dictionary and on a
dictionary in it. What a release cannot hold is left out, and named on
stderr.

Usage: ezdxf-object-rich.py FOLDER RELEASE...   (object-rich-r2000.dxf, ...)
"""
import sys

import ezdxf
from ezdxf.lldxf.const import DXFVersionError


def extension(entity, name, value):
    """An extension dictionary on `entity` holding an xrecord."""
    xdict = entity.new_extension_dict()
    record = xdict.add_xrecord(name)
    record.reset([(1, value), (40, 2.5), (70, 3)])


def make(version, path):
    doc = ezdxf.new(version, setup=True, units=6)
    msp = doc.modelspace()
    steps = []

    def step(what, run):
        try:
            run()
        except (DXFVersionError, AttributeError, TypeError, ezdxf.DXFError) as e:
            print("%s: %s left out: %s" % (version, what, e), file=sys.stderr)
        else:
            steps.append(what)

    doc.appids.new("KALVEX_CHECK")
    walls = doc.layers.add("Walls", color=3)

    def layer_extras():
        walls.transparency = 0.5
        extension(walls, "LAYER_NOTE", "walls of the ground floor")
    step("layer transparency and extension dictionary", layer_extras)

    def record_extras():
        extension(doc.linetypes.get("DASHED"), "LTYPE_NOTE", "dashed")
        extension(doc.styles.get("Standard"), "STYLE_NOTE", "standard")
        extension(doc.block_records.get("*Model_Space"), "SPACE_NOTE", "model")
    step("extension dictionaries on records", record_extras)

    def material():
        mat = doc.materials.new("Concrete")
        walls.dxf.material_handle = mat.dxf.handle
    step("material", material)

    line = msp.add_line((0, 0), (6000, 0), dxfattribs={"layer": "Walls"})

    def entity_extras():
        line.transparency = 0.25
        line.dxf.shadow_mode = 1
        if "Concrete" in doc.materials:
            line.dxf.material_handle = doc.materials.get("Concrete").dxf.handle
        extension(line, "LINE_NOTE", "a wall's axis")
        circle = msp.add_circle((3000, 2000), 500)
        extension(circle, "CIRCLE_NOTE", "a column")
        pline = msp.add_lwpolyline([(0, 0), (6000, 0), (6000, 4000), (0, 4000)], close=True)
        extension(pline, "OUTLINE", "the outline")
        block = doc.blocks.new("Door")
        block.add_line((0, 0), (900, 0))
        ref = msp.add_blockref("Door", (1000, 0))
        extension(ref, "DOOR", "door 1")
        line.set_xdata("KALVEX_CHECK", [(1000, "axis A"), (1040, 6000.0)])
    step("entity transparency, material, shadow mode, extension dictionaries", entity_extras)

    def group():
        g = doc.groups.new("Axes")
        g.extend([line])
    step("group", group)

    def properties():
        doc.header.custom_vars.append("Project", "Hall 7")
        doc.header.custom_vars.append("Stage", "P")
        doc.header.custom_vars.append("Sheet", "3")
    step("custom properties", properties)

    def dimensions():
        style = doc.dimstyles.new("Metric")
        style.dxf.dimtxt = 0.35
        style.dxf.dimasz = 0.25
        style.dxf.dimlfac = 1000
        style.dxf.dimexe = 0.1
        style.dxf.dimexo = 0.1
        style.dxf.dimdec = 0
        for p1, p2, base, angle in (((0, 0), (6, 0), (3, -1), 0), ((6, 0), (6, 4), (7, 2), 90)):
            dim = msp.add_linear_dim(base=base, p1=p1, p2=p2, angle=angle, dimstyle="Metric")
            dim.render()
    step("dimension style with DIMLFAC", dimensions)

    def mtext():
        text = msp.add_mtext("First paragraph\\PSecond paragraph\\PThird", dxfattribs={"char_height": 2.5})
        text.dxf.line_spacing_factor = 1.5
        text.dxf.line_spacing_style = 2
        text.dxf.flow_direction = 5
        text.dxf.rotation = 30
        text.dxf.insert = (100, 100)
        other = msp.add_mtext("Rotated by its direction", dxfattribs={"char_height": 2.5, "insert": (100, 50)})
        other.dxf.text_direction = (0, 1, 0)
    step("multiline texts", mtext)

    def image():
        definition = doc.add_image_def("plan.png", (640, 480))
        msp.add_image(definition, (0, 0), (64, 48))
    step("image with its definition", image)

    def layouts():
        layout = doc.layouts.new("Sheet 2")
        layout.add_viewport((150, 100), (200, 150), (3000, 2000), 8000)
        doc.layout("Layout1").add_viewport((100, 100), (150, 100), (0, 0), 5000)
    step("layouts with viewports", layouts)

    def dictionaries():
        doc.rootdict.set_xdata("KALVEX_CHECK", [(1000, "on the root")])
        named = doc.rootdict.get_required_dict("KALVEX_NOTES")
        named.set_xdata("KALVEX_CHECK", [(1000, "on a dictionary in it")])
        note = named.add_xrecord("NOTE")
        note.reset([(1, "kept"), (70, 1)])
    step("extended data on dictionaries", dictionaries)

    doc.saveas(path)
    print("%s: %s" % (version, ", ".join(steps)), file=sys.stderr)


if __name__ == "__main__":
    for release in sys.argv[2:]:
        make(release, "%s/object-rich-%s.dxf" % (sys.argv[1], release.lower()))
