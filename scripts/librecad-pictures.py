#!/usr/bin/env python3
"""Has LibreCAD draw drawings of other programs before and after the
installed host opened and saved them, and counts the pixels that differ.

Usage: librecad-pictures.py HOST ROOT WORK FOLDER
  HOST    the installed kalvex-host
  ROOT    a sandbox root for its settings (--root)
  WORK    a folder for the saved drawings and the pictures
  FOLDER  the drawings, every *.dxf below it

Each drawing is printed by LibreCAD (`librecad dxf2pdf -a`, under xvfb, the
page fitted to the drawing) and the page rasterised in grey (`pdftoppm -r
150`); a pixel is ink when darker than half. For each drawing: the ink of
the original and the pixels whose ink differs after the save, with their
share of the ink. Ends with status 1 when any pixel differs.
"""
import os
import shutil
import subprocess
import sys


def grey(path):
    """A PGM (P5) file as (width, height, bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


def draw(dxf):
    """LibreCAD's page of a drawing, rasterised: the PGM's path."""
    stem = os.path.splitext(dxf)[0]
    subprocess.run(["xvfb-run", "-a", "librecad", "dxf2pdf", "-a", dxf], check=True, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["pdftoppm", "-r", "150", "-gray", "-singlefile", stem + ".pdf", stem], check=True, timeout=300)
    return stem + ".pgm"


def main():
    host, root, work, folder = sys.argv[1:5]
    paths = sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.lower().endswith(".dxf"))
    total_ink = total_differ = 0
    ok = True
    for path in paths:
        rel = os.path.relpath(path, folder)
        before = os.path.join(work, "before", rel)
        after = os.path.join(work, "after", rel)
        for target in (before, after):
            os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, before)
        saved = subprocess.run([host, "--root", root, "--open", path, "--script", "/dev/null", "--save", after],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        if saved.returncode != 0:
            print("%-40s not saved: %s" % (rel, saved.stderr.decode("utf-8", "replace").strip()))
            ok = False
            continue
        w1, h1, a = grey(draw(before))
        w2, h2, b = grey(draw(after))
        ink = sum(1 for x in a if x < 128)
        if (w1, h1) != (w2, h2):
            print("%-40s ink %8d, the page is %dx%d after the save, %dx%d before" % (rel, ink, w2, h2, w1, h1))
            ok = False
            continue
        differ = sum(1 for x, y in zip(a, b) if (x < 128) != (y < 128))
        total_ink += ink
        total_differ += differ
        ok = ok and differ == 0
        print("%-40s ink %8d, differ %6d (%.1f%%)" % (rel, ink, differ, 100.0 * differ / max(ink, 1)))
    print("drawings: %d; ink %d, differing %d (%.2f%%)" % (len(paths), total_ink, total_differ,
                                                          100.0 * total_differ / max(total_ink, 1)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
