#!/usr/bin/env bash
# The main job: installs what is missing and builds Kalvex.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
echo "built into build/ (programs in build/bin, libraries in build/lib)"
