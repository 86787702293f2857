#!/usr/bin/env bash
# The main job: installs what is missing, builds Kalvex, installs the product
# folder (out/product) and sets Kalvex up with the setup program Harlen in a
# fresh sandbox root (out/demo-root, never the user's own), then runs the
# host program with the plug-in modules and the real dialogs on the demo
# scripts: one symbol of every kind, placed and edited, then a catalog object
# chosen in the explorer, set up, placed, and after a save and a new start
# edited by double-click; last a sheet frame, its title block filled in and a
# list of drawings from the explorer's sheet formats, and the title block
# edited by double-click. Writes the drawing as
# DXF and SVG and its graphics as JSON lines into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the product folder holds: the tests and benchmarks are
# scripts/test.sh's.
cmake --build build -j "${JOBS:-$(nproc)}" --target kvx_product
rm -rf out/demo-root out/product
mkdir -p out/demo-root
# The product folder, as a package puts it on a machine.
cmake --install build --prefix out/product >/dev/null
host=out/product/bin/kalvex-host
# What a system installer writes into the machine hive (the host's
# installation folder, the product folder), here into the sandbox root.
"$host" --root out/demo-root --stage-install out/product
# The host runs once for the user and makes its settings, which the setup needs.
"$host" --root out/demo-root --script /dev/null >/dev/null
# The setup program with its defaults: a new profile "UserVIDU" copied from
# "Default", the databases in the sandbox's documents.
out/product/bin/harlen --root out/demo-root --script scripts/demo/setup.scr
# The table editor is no part of Kalvex, so the setup does not know it: its
# stand-in is registered here with the product's registry editor, as the
# README tells a user.
out/product/bin/kvx-reg --root out/demo-root 'Software\DORVEK Software\KVX\modz11' \
  "SYMTBL.DLL" sz "$PWD/out/product/lib/libkvx_tableeditor.so"
# The demo scripts, run one after another on one drawing: each run of the
# host opens the drawing the run before saved. The symbols; the catalog road
# (an object from the menu's explorer, set up and placed); its edit by
# double-click once the drawing was saved and opened again; the sheet; its
# title block edited by double-click. A further script is one more name in
# this list. The host is the installed one, as the setup configured it.
demo_scripts=(symbols catalog catalog-edit sheet sheet-edit)
rm -f out/demo.dxf
for script in "${demo_scripts[@]}"; do
  open=()
  [ -e out/demo.dxf ] && open=(--open out/demo.dxf)
  "$host" --root out/demo-root ${open[@]+"${open[@]}"} --script "scripts/demo/$script.scr" \
    --save out/demo.dxf --svg out/demo.svg --graphics out/demo.jsonl
done
rsvg-convert -w 1200 -b white out/demo.svg -o out/demo.png
echo "wrote out/demo.dxf, out/demo.svg, out/demo.png and out/demo.jsonl"
