#!/usr/bin/env bash
# The README's main job, after tools/setup.sh has built build/bin/: sets up a
# configured copy of TAGWRITE.EXE with the archiver adapters as its archivers,
# makes the sample file area, walks it with filemgr as RA's file manager would,
# and shows the area's FILES.BBS before and after. Everything lands in
# build/demo/, made afresh each time (another build folder: TAGWRIGHT_BUILD=...).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${TAGWRIGHT_BUILD:-build}" && pwd)
bin=$build/bin
demo=$build/demo
for program in TAGWRITE.EXE PKUNZIP.EXE filemgr twsetup make_sample_area; do
  [ -x "$bin/$program" ] || { echo "demo: $bin/$program is missing; run tools/setup.sh" >&2; exit 1; }
done

rm -rf "$demo"
mkdir -p "$demo/tagwrite" "$demo/ra"

# Drive letters keep the DOS paths short (the block's fields hold 40 characters,
# DOS command tails 126) and free of blanks, wherever the clone lies.
export TAGWRIGHT_DRIVE_T=$bin         # T:\ the programs and the adapters
export TAGWRIGHT_DRIVE_R=$demo/ra     # R:\ RA's folder
export TAGWRIGHT_DRIVE_F=$demo/area   # F:\ the file area
unset RA TAGWRIGHT_BDA

heading() { printf '\n== %s ==\n' "$*"; }

heading "A configured copy of TAGWRITE.EXE, the adapters in T:\\ as its archivers"
cp "$bin/TAGWRITE.EXE" "$demo/tagwrite/TAGWRITE.EXE"
"$bin/twsetup" --archivers 'T:\' --show "$demo/tagwrite/TAGWRITE.EXE"

heading "The sample area F:\\"
"$bin/make_sample_area" "$demo/area"
ls "$demo/area"

heading "FILES.BBS before"
"$bin/filemgr" --show 'F:\'

heading "filemgr walks F:\\ (RA's folder R:\\, hotkey Alt-F3)"
"$bin/filemgr" --ra 'R:\' --hotkey 3 --tagwrite "$demo/tagwrite/TAGWRITE.EXE" 'F:\'

heading "FILES.BBS after"
"$bin/filemgr" --show 'F:\'
