#!/usr/bin/env bash
# The main job: installs what is missing, builds Kalvex, installs the
# configuration into a sandbox root (out/demo-root, never the user's own) and
# runs the host program with the plug-in modules and the real dialogs on the
# demo scripts: one symbol of every kind, placed and edited, then a catalog
# object chosen in the explorer, set up, placed, and after a save and a new
# start edited by double-click. Writes the drawing as DXF and SVG and its
# graphics as JSON lines into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
rm -rf out/demo-root
mkdir -p out/demo-root
scripts/install-dev-config.sh build out/demo-root
# What a system installer writes into the machine hive (the host's
# installation folder, the product folder), here into the sandbox root; the
# build folder stands for the product folder.
build/bin/kalvex-host --root out/demo-root --stage-install build
# The demo scripts, run one after another on one drawing: each run of the
# host opens the drawing the run before saved. The symbols; the catalog road
# (an object from the menu's explorer, set up and placed); its edit by
# double-click once the drawing was saved and opened again. A further script
# is one more name in this list.
demo_scripts=(symbols catalog catalog-edit)
rm -f out/demo.dxf
for script in "${demo_scripts[@]}"; do
  open=()
  [ -e out/demo.dxf ] && open=(--open out/demo.dxf)
  build/bin/kalvex-host --root out/demo-root ${open[@]+"${open[@]}"} --script "scripts/demo/$script.scr" \
    --save out/demo.dxf --svg out/demo.svg --graphics out/demo.jsonl
done
rsvg-convert -w 1200 -b white out/demo.svg -o out/demo.png
echo "wrote out/demo.dxf, out/demo.svg, out/demo.png and out/demo.jsonl"
