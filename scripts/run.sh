#!/usr/bin/env bash
# The main job: installs what is missing, builds Kalvex and runs the host
# program with the symbol module on the symbols demo script in a sandbox
# configuration root under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
mkdir -p out/demo-root
# The configuration the symbol module needs (registry values, autoload list),
# with the tests' dialog library standing in for the real dialogs.
scripts/install-dev-config.sh build out/demo-root
build/bin/kalvex-host --root out/demo-root --script scripts/demo/symbols-demo.scr \
  --save out/demo.dxf --svg out/demo.svg --graphics out/demo.jsonl
echo "wrote out/demo.dxf, out/demo.svg and out/demo.jsonl"
