#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Kalvex,
# and the packages named as arguments (what a project script needs besides).
# Only as root, and only the packages that are missing. `--tests` first:
# what the tests need besides the build (LibreCAD, to draw a drawing before
# and after a save, under xvfb, its page rasterised by poppler-utils).
set -euo pipefail
TESTS=()
if [ "${1:-}" = "--tests" ]; then
  shift
  TESTS=(librecad xvfb poppler-utils)
fi
PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libsqlite3-dev libicu-dev sqlite3 clang libclang-rt-dev
          python3 python3-ezdxf librsvg2-bin libedit-dev xdg-utils libssl-dev libengine-gost-openssl
          librecad-data "${TESTS[@]}" "$@")
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
