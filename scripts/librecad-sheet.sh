#!/usr/bin/env bash
# Shows what LibreCAD makes of catalog objects' dimensions beside Kalvex's own
# picture: runs the main job (scripts/run.sh), then on a copy of its sandbox
# root places the sheet of scripts/librecad-sheet.scr (catalog objects at
# several scales, each with its overall dimensions), and has LibreCAD print
# that drawing and the main job's out/demo.dxf (`librecad dxf2pdf`, under
# xvfb). Writes into out/librecad-sheet/ for each drawing the picture of
# Kalvex (<name>-kalvex.png), that of LibreCAD (<name>-librecad.png) and the
# two side by side (<name>.png), and prints the dimensions as ezdxf reads them
# (text, drawn length, DIMLFAC). Every dimension must read the object's own
# size in both pictures. Not part of CI: it needs LibreCAD, which it installs
# when it is missing (as root), with xvfb and poppler-utils.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh librecad xvfb poppler-utils
scripts/run.sh >/dev/null
work=out/librecad-sheet
rm -rf "$work"
mkdir -p "$work"
# The main job's root, as the setup configured it and its runs left it.
cp -a out/demo-root "$work/root"
out/product/bin/kalvex-host --root "$work/root" --script scripts/librecad-sheet.scr \
  --save "$work/sheet.dxf" --svg "$work/sheet.svg" >"$work/sheet.log"
cp out/demo.dxf out/demo.svg "$work/"
for name in sheet demo; do
  rsvg-convert -w 1200 -b white "$work/$name.svg" -o "$work/$name-kalvex.png"
  # LibreCAD prints beside the drawing, fitted to an A4 page.
  xvfb-run -a librecad dxf2pdf -a "$work/$name.dxf" >"$work/$name-librecad.log" 2>&1
  pdftoppm -r 150 -png -singlefile "$work/$name.pdf" "$work/$name-librecad"
done
/usr/bin/python3 - "$work" <<'EOF'
import base64, struct, subprocess, sys
import ezdxf

work = sys.argv[1]

def size(path):
    with open(path, "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])

for name in ("sheet", "demo"):
    # The two pictures side by side, Kalvex left, LibreCAD right, at one height.
    pictures = [f"{work}/{name}-kalvex.png", f"{work}/{name}-librecad.png"]
    height = 1200
    x, parts = 0, []
    for path in pictures:
        w, h = size(path)
        width = w * height / h
        data = base64.b64encode(open(path, "rb").read()).decode()
        parts.append(f'<image x="{x}" y="0" width="{width}" height="{height}" href="data:image/png;base64,{data}"/>')
        x += width + 20
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{x - 20}" height="{height}">'
           f'<rect width="100%" height="100%" fill="white"/>{"".join(parts)}</svg>')
    subprocess.run(["rsvg-convert", "-o", f"{work}/{name}.png"], input=svg.encode(), check=True)
    # What programs that read the file find in its dimensions.
    drawing = ezdxf.readfile(f"{work}/{name}.dxf")
    for block in drawing.blocks:
        for e in block:
            if e.dxftype() == "DIMENSION":
                print(f"{name}.dxf {block.name}: text {e.dxf.get('text', '')!r}, drawn "
                      f"{e.get_measurement():g}, DIMLFAC {e.override().get('dimlfac', 1)}")
    print(f"wrote {work}/{name}.png (Kalvex left, LibreCAD right)")
EOF
