#!/usr/bin/env bash
# Opens and saves every drawing of the parts library that Debian's LibreCAD
# ships (librecad-data) with the installed host, opens each saved one again
# and has ezdxf read it, and prints the figures (scripts/drawing-roundtrip.py):
# opened, refused by reason, reopened, equal on a second save, entities by
# kind before and after the save, entities whose layer, colour, linetype,
# line weight or handle changed, and what ezdxf keeps. Not part of CI: it
# takes some minutes. Installs librecad-data when it is missing (as root);
# works in out/librecad.
#
#   scripts/librecad-check.sh            the LibreCAD library
#   scripts/librecad-check.sh --ezdxf    drawings ezdxf writes with every entity
#                                        kind it can write, releases 2000,
#                                        2013 and 2018 (scripts/ezdxf-every-kind.py), and
#                                        one rich in objects in every release it
#                                        writes (scripts/ezdxf-object-rich.py)
#   scripts/librecad-check.sh --pictures LibreCAD draws the sheets of its library
#                                        before and after a save; the pixels
#                                        that differ (scripts/librecad-pictures.py;
#                                        installs librecad, xvfb, poppler-utils)
#   scripts/librecad-check.sh FOLDER     every drawing below FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
pictures=
if [ "${1:-}" = "--pictures" ]; then
  pictures=1
  scripts/deps.sh librecad xvfb poppler-utils
else
  scripts/deps.sh
fi
library=/usr/share/librecad
work=out/librecad
if [ "${1:-}" = "--ezdxf" ]; then
  library=out/ezdxf-kinds
  work=out/ezdxf-check
  rm -rf "$library"
  mkdir -p "$library"
  /usr/bin/python3 scripts/ezdxf-every-kind.py "$library" R2000 R2013 R2018
  /usr/bin/python3 scripts/ezdxf-object-rich.py "$library" R12 R2000 R2004 R2007 R2010 R2013 R2018
elif [ -n "$pictures" ]; then
  library=/usr/share/librecad/library/sheets
  work=out/librecad-pictures
elif [ -n "${1:-}" ]; then
  library=$1
  work=out/drawings-check
elif ! dpkg-query -W -f='${Status}' librecad-data 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "librecad-data is not installed (run as root to install it)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq librecad-data >/dev/null
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}"
rm -rf "$work"
mkdir -p "$work/root"
# The product folder, as a package puts it on a machine, and a sandbox root
# for the host's settings.
cmake --install build --prefix "$work/product" >/dev/null
if [ -n "$pictures" ]; then
  exec /usr/bin/python3 scripts/librecad-pictures.py "$work/product/bin/kalvex-host" "$work/root" "$work" "$library"
fi
/usr/bin/python3 scripts/drawing-roundtrip.py "$work/product/bin/kalvex-host" "$work/root" "$work" "$library"
