#!/usr/bin/env python3
"""Writes, with ezdxf (python3-ezdxf), a drawing holding one entity of every
kind ezdxf can write for each DXF release named, for scripts/librecad-check.sh
--ezdxf: model space with points, lines, circles, arcs, ellipses, solids,
traces, 3D faces, texts, block references (one with attributes, one in rows
and columns), 2D and 3D polylines, polygon and polyface meshes, light-weight
polylines, multiline texts, rays, construction lines, splines, ACIS bodies,
regions, 3D solids (ACIS bodies, regions and 3D solids with a cube's
geometry: in the entity before release 2013, in ACDSDATA from then on) and
surfaces, hatches, multi-polygons, meshes, an image, a wipeout, an
underlay, a leader, multileaders (a text; a block with an attribute, by a
style of its own with an arrow block), a multiline, a helix, a
shape and dimensions of every type (one whose picture is an ordinary block),
an associative hatch with spline and elliptic edges and a pattern, multiline
texts in columns (static, dynamic of set heights and of automatic height)
and embedded in an attribute and its definition (release 2018); paper
space with a viewport and a line.
A kind the release cannot hold is left out, and named on stderr.

Usage: ezdxf-every-kind.py FOLDER RELEASE...   (every-kind-r2000.dxf, ...)
"""
import math
import sys

import ezdxf
from ezdxf.lldxf.const import DXFVersionError
from ezdxf.math import Vec2
from ezdxf.render import forms, mleader


def make(version, path):
    doc = ezdxf.new(version, setup=True)
    msp = doc.modelspace()
    blk = doc.blocks.new("B")
    blk.add_line((0, 0), (1, 1))
    blk.add_attdef("TAG", (0, 0), dxfattribs={"height": 0.5})

    def blockref():
        r = msp.add_blockref("B", (5, 5))
        r.add_attrib("TAG", "v", (5, 5))

    def minsert():
        msp.add_blockref("B", (20, 5)).grid(size=(2, 3), spacing=(2, 2))

    def polymesh():
        mesh = msp.add_polymesh((3, 3))
        for i in range(3):
            for j in range(3):
                mesh.set_mesh_vertex((i, j), (i, j, i * j))

    def hatch(add):
        h = add()
        h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)], is_closed=True)

    def associative_hatch():
        # Sources, spline and elliptic edges and a pattern: kept as read while unchanged.
        square = msp.add_lwpolyline([(30, 0), (34, 0), (34, 4), (30, 4)], close=True)
        h = msp.add_hatch(color=3)
        h.set_pattern_fill("ANSI31", scale=0.5)
        h.associate(h.paths.add_polyline_path([(30, 0), (34, 0), (34, 4), (30, 4)], is_closed=True), [square])
        e = h.paths.add_edge_path()
        e.add_line((40, 0), (44, 0))
        e.add_spline(control_points=[(44, 0), (45, 2), (44, 4)], degree=2)
        e.add_ellipse((42, 4), major_axis=(2, 0), ratio=0.5, start_angle=0, end_angle=180)
        e.add_line((40, 4), (40, 0))

    def block_picture():
        # A dimension whose picture is an ordinary block.
        doc.blocks.new("PICTURE").add_line((0, 0), (10, 0))
        d = msp.add_linear_dim((0, -3), (0, 0), (10, 0))
        d.render()
        d.dimension.dxf.geometry = "PICTURE"

    def embedded_texts():
        # Release 2018: multiline texts embedded in an attribute and its definition.
        doc.blocks.new("NOTE").add_attdef("NOTE", (0, 0)).embed_mtext(ezdxf.entities.MText.new(
            dxfattribs={"char_height": 0.5, "width": 100}))
        r = msp.add_blockref("NOTE", (50, 5))
        r.add_attrib("NOTE", "v", (50, 5)).embed_mtext(ezdxf.entities.MText.new(
            dxfattribs={"char_height": 0.5, "width": 100}))

    def solid(add):
        # A cube's geometry: what a peer must find again after a save.
        from ezdxf.acis import api as acis
        acis.export_dxf(add(), [acis.body_from_mesh(forms.cube())])

    def multileader_block():
        # A style of its own with an arrow block, a block with an attribute.
        style = doc.mleader_styles.duplicate_entry("Standard", "Marks")
        style.set_arrow_head(ezdxf.ARROWS.dot_blank)
        mark = doc.blocks.new("MARK")
        mark.add_circle((0, 0), 2)
        mark.add_attdef("NO", (0, 0), dxfattribs={"height": 1})
        m = msp.add_multileader_block("Marks")
        m.set_content(name="MARK", alignment=mleader.BlockAlignment.center_extents)
        m.set_attribute("NO", "7")
        m.add_leader_line(mleader.ConnectionSide.left, [Vec2(60, 30)])
        m.build(insert=Vec2(70, 20))

    def mesh():
        with msp.add_mesh().edit_data() as d:
            d.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0)]
            d.faces = [(0, 1, 2)]

    makers = [
        lambda: msp.add_point((1, 2)),
        lambda: msp.add_line((0, 0), (10, 0)),
        lambda: msp.add_circle((0, 0), 5),
        lambda: msp.add_arc((0, 0), 3, 0, 90),
        lambda: msp.add_ellipse((0, 0), (4, 0), 0.5, 0, math.pi),
        lambda: msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)]),
        lambda: msp.add_trace([(2, 0), (3, 0), (2, 1), (3, 1)]),
        lambda: msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)]),
        lambda: msp.add_text("text"),
        blockref, minsert,
        lambda: msp.add_polyline2d([(0, 0), (1, 1), (2, 0)]),
        lambda: msp.add_polyline3d([(0, 0, 0), (1, 1, 1), (2, 0, 2)]),
        polymesh,
        lambda: msp.add_polyface().append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]),
        lambda: msp.add_lwpolyline([(0, 0), (1, 0), (1, 1)]),
        lambda: msp.add_mtext("mtext"),
        lambda: msp.add_ray((0, 0), (1, 1)),
        lambda: msp.add_xline((0, 0), (1, 0)),
        lambda: msp.add_spline([(0, 0), (1, 1), (2, 0), (3, 1)]),
        lambda: msp.add_open_spline([(0, 0), (1, 2), (3, 2), (4, 0)]),
        lambda: msp.add_rational_spline([(0, 0), (1, 2), (3, 2), (4, 0)], [1, 2, 2, 1]),
        lambda: solid(msp.add_body), lambda: solid(msp.add_region), lambda: solid(msp.add_3dsolid),
        lambda: msp.add_surface(), lambda: msp.add_extruded_surface(), lambda: msp.add_lofted_surface(),
        lambda: msp.add_revolved_surface(), lambda: msp.add_swept_surface(),
        lambda: hatch(lambda: msp.add_hatch(color=2)),
        lambda: hatch(msp.add_mpolygon),
        mesh,
        lambda: msp.add_image(doc.add_image_def("x.png", (64, 64)), (0, 0), (4, 4)),
        lambda: msp.add_wipeout([(0, 0), (2, 0), (2, 2)]),
        lambda: msp.add_underlay(doc.add_underlay_def("x.pdf", "pdf", "1"), (0, 0)),
        lambda: msp.add_leader([(0, 0), (3, 3), (5, 3)]),
        lambda: msp.add_multileader_mtext("Standard").quick_leader("ml", Vec2(0, 0), Vec2(4, 4)),
        multileader_block,
        lambda: msp.add_mline([(0, 0), (5, 0), (5, 5)]),
        lambda: msp.add_helix(2, 1, 3),
        lambda: msp.add_shape("X", (0, 0), 1),
        lambda: msp.add_linear_dim((0, 10), (0, 0), (10, 0)).render(),
        lambda: msp.add_aligned_dim((0, 0), (10, 5), 2).render(),
        lambda: msp.add_angular_dim_3p((0, 0), (5, 0), (0, 5), (3, 3)).render(),
        lambda: msp.add_angular_dim_2l((2, 2), ((0, 0), (5, 0)), ((0, 0), (0, 5))).render(),
        lambda: msp.add_diameter_dim((0, 0), radius=5, angle=45).render(),
        lambda: msp.add_radius_dim((0, 0), radius=5, angle=30).render(),
        lambda: msp.add_ordinate_x_dim((3, 3), (1, 1)).render(),
        lambda: doc.layout().add_viewport((100, 100), (100, 100), (0, 0), 50),
        lambda: doc.layout().add_line((0, 0), (10, 10)),
        lambda: msp.add_arc_dim_3p((3, 3), (0, 0), (5, 0), (0, 5)).render(),
        associative_hatch, block_picture, embedded_texts,
        lambda: msp.add_mtext_static_columns(["one", "two", "three"], width=5, gutter_width=1, height=10),
        lambda: msp.add_mtext_dynamic_manual_height_columns("a\\Nb", width=5, gutter_width=1, heights=[3, 3]),
        lambda: msp.add_mtext_dynamic_auto_height_columns("c\\Nd\\Ne", width=5, gutter_width=1, height=2, count=2),
    ]
    for make_one in makers:
        try:
            make_one()
        except (DXFVersionError, AttributeError, TypeError) as e:
            print("%s: left out: %s" % (version, e), file=sys.stderr)
    doc.saveas(path)


if __name__ == "__main__":
    for release in sys.argv[2:]:
        make(release, "%s/every-kind-%s.dxf" % (sys.argv[1], release.lower()))
