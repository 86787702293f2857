#!/usr/bin/env bash
# The main job: installs what is missing, builds Kalvex and runs the host
# program with the symbol module on the symbols demo script, and on the
# dialogs demo with the real dialogs, in sandbox configuration roots under out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
mkdir -p out/demo-root
# The configuration the symbol module needs (registry values, autoload list),
# with the tests' dialog library standing in for the dialogs that are not
# built yet (axis grid, boundary, weld).
KVX_SYMEXP="$PWD/build/lib/libkvx_testdialogs.so" scripts/install-dev-config.sh build out/demo-root
build/bin/kalvex-host --root out/demo-root --script scripts/demo/symbols-demo.scr \
  --save out/demo.dxf --svg out/demo.svg --graphics out/demo.jsonl
# The symbols whose dialogs the dialog library has, with the real dialogs
# answered from the script and the defaults of the base.
mkdir -p out/dialogs-root
scripts/install-dev-config.sh build out/dialogs-root
build/bin/kalvex-host --root out/dialogs-root --script scripts/demo/dialogs-demo.scr \
  --save out/dialogs.dxf --svg out/dialogs.svg
echo "wrote out/demo.dxf, out/demo.svg, out/demo.jsonl, out/dialogs.dxf and out/dialogs.svg"
