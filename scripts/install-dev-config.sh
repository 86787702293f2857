#!/usr/bin/env bash
# Only for the tests: the main job installs through the product folder and
# the setup program harlen (scripts/run.sh, docs/setup.md). The program tests
# run the host on the build tree's libraries and their own test libraries,
# which the setup does not know, so they write the configuration with this
# script into a configuration root:
#   - the module and database paths under
#     HKEY_CURRENT_USER\Software\DORVEK Software\KVX\modz11 ("SYMEXP.DLL",
#     "SYMTBL.DLL", "SYLDB", "ORVDB", the catalog command modules "RNM.DLL",
#     "OBJIN.DLL" and "WENCFG.DLL" when they are built, and "GBASES", "ARM",
#     "USDB": copies of the built databases in ROOT/Data),
#   - the parameters the symbols read under ...\KVX\Params ("SymScl",
#     "Roundz", "RoundzLevel", "InfSym"),
#   - the catalog module's menu file in ROOT/Support, on the search path of
#     the host's profile "Default",
#   - the host's autoload list: libbelvik.so (when built) before libquorin.so.
#
#   scripts/install-dev-config.sh BUILD_DIR [ROOT]
#
# ROOT defaults to $KALVEX_ROOT. "SYMEXP.DLL" names the symbol dialogs library
# (libtamsel.so) unless KVX_SYMEXP names another one, such as the symbol
# module's test dialog library (KVX_SYMEXP=BUILD_DIR/lib/libkvx_testdialogs.so);
# "SYMTBL.DLL" names the stand-in table editor (libkvx_tableeditor.so) unless
# KVX_SYMTBL names another one. Running it again rewrites the same values and
# keeps everything else.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [ROOT]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
root=${2:-${KALVEX_ROOT:-}}
if [ -z "$root" ]; then
  echo "$0: no configuration root: give ROOT or set KALVEX_ROOT" >&2
  exit 2
fi
mkdir -p "$root"
root=$(cd "$root" && pwd)
export KALVEX_ROOT="$root"

reg="$build/bin/kvx-reg"
for needed in "$reg" "$build/lib/libquorin.so" "$build/data/gbases.db"; do
  [ -e "$needed" ] || { echo "$0: $needed is missing: build first" >&2; exit 1; }
done

modules='Software\DORVEK Software\KVX\modz11'
params='Software\DORVEK Software\KVX\Params'
"$reg" "$modules" "SYMEXP.DLL" sz "${KVX_SYMEXP:-$build/lib/libtamsel.so}"
"$reg" "$modules" "SYMTBL.DLL" sz "${KVX_SYMTBL:-$build/lib/libkvx_tableeditor.so}"
"$reg" "$modules" "SYLDB" sz "$build/lib/libsylvor.so"
[ -e "$build/lib/liborvana.so" ] && "$reg" "$modules" "ORVDB" sz "$build/lib/liborvana.so"
# The modules that catalog command rows name, as far as they are built.
[ -e "$build/lib/libferlin.so" ] && "$reg" "$modules" "RNM.DLL" sz "$build/lib/libferlin.so"
[ -e "$build/lib/libpellor.so" ] && "$reg" "$modules" "OBJIN.DLL" sz "$build/lib/libpellor.so"
[ -e "$build/lib/libwendra.so" ] && "$reg" "$modules" "WENCFG.DLL" sz "$build/lib/libwendra.so"
# The modules store defaults and catalog objects in the databases: the root
# gets copies of its own (made once, so that what was stored survives running
# this again).
mkdir -p "$root/Data"
for db in gbases:GBASES arm:ARM user:USDB; do
  file=${db%%:*}
  key=${db##*:}
  [ -e "$build/data/$file.db" ] || continue
  [ -e "$root/Data/$file.db" ] || cp "$build/data/$file.db" "$root/Data/$file.db"
  "$reg" "$modules" "$key" sz "$root/Data/$file.db"
done
"$reg" "$params" "SymScl" sz "1.000"
"$reg" "$params" "Roundz" dword 3
"$reg" "$params" "RoundzLevel" dword 3
"$reg" "$params" "InfSym" dword 1

# The catalog module asks the host to load its menu file, which the host
# looks for on the profile's search path.
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/Support"
cp "$source_dir/catalog/objects/menu/KvxExMenu.mns" "$root/Support/KvxExMenu.mns"
"$reg" 'Software\RUDodo\ZWCAD 2011\Profiles\Default\Config' "SRCHPATH" sz "$root/Support;"

# The host loads the modules of its autoload list in order: the catalog
# module before the symbol module, each once, after any other entries.
autoload_dir="$root/AppData/RUDodo/ZWCAD 2011"
autoload="$autoload_dir/AppAutoLoad.app"
mkdir -p "$autoload_dir"
touch "$autoload"
modules_in_order=()
[ -e "$build/lib/libbelvik.so" ] && modules_in_order+=("$build/lib/libbelvik.so")
modules_in_order+=("$build/lib/libquorin.so")
others=$(grep -vxF -e "$build/lib/libbelvik.so" -e "$build/lib/libquorin.so" "$autoload" || true)
{
  [ -n "$others" ] && printf '%s\n' "$others"
  printf '%s\n' "${modules_in_order[@]}"
} >"$autoload.new"
mv "$autoload.new" "$autoload"
echo "configuration written to $root"
