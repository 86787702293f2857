#!/usr/bin/env bash
# The main job: installs what is missing, builds Kalvex, installs the
# configuration into a sandbox root (out/demo-root, never the user's own) and
# runs the host program with the symbol module and the real dialogs on the
# symbols demo: one symbol of every kind, placed and edited. Writes the
# drawing as DXF and SVG and its graphics as JSON lines into out/.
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
build/bin/kalvex-host --root out/demo-root --script scripts/demo/symbols.scr \
  --save out/demo.dxf --svg out/demo.svg --graphics out/demo.jsonl
rsvg-convert -w 1200 -b white out/demo.svg -o out/demo.png
echo "wrote out/demo.dxf, out/demo.svg, out/demo.png and out/demo.jsonl"
