#!/usr/bin/env bash
# cmake --install into a fresh prefix; then the installed tagwright alone (no
# build folder on the PATH, a fresh HOME) makes its TAGWRITE.EXE on the first
# walk, makes a sample area and walks it; the installed manual page names every
# option, and it and the README name every adapter.
# Usage: stage_install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check_walk.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-stage-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/stage" >/dev/null
stage=$work/stage
for installed in bin/tagwright lib/tagwright/TAGWRITE.EXE lib/tagwright/TWCONFIG.EXE lib/tagwright/PKUNZIP.EXE \
                 lib/tagwright/SQZ.EXE lib/tagwright/HYPER.EXE \
                 lib/tagwright/filemgr lib/tagwright/twsetup lib/tagwright/make_sample_area \
                 share/man/man1/tagwright.1.gz share/doc/tagwright/README.md share/doc/tagwright/changelog.gz \
                 share/doc/tagwright/copyright; do
  [ -f "$stage/$installed" ] || { echo "FAIL: $installed was not installed" >&2; exit 1; }
done
if [ -n "$(ls "$stage/bin" | grep -vx tagwright)" ]; then
  echo "FAIL: bin/ holds more than tagwright: $(ls "$stage/bin")" >&2
  exit 1
fi

run() { env -i PATH=/usr/bin:/bin HOME="$work/home" "$stage/bin/tagwright" "$@"; }
[ "$(run --version)" = "tagwright (Tagwright) $version" ] || { echo "FAIL: tagwright --version: $(run --version)" >&2; exit 1; }

# The first walk makes the user's copy with the default settings, says so in one
# line, and goes on (here to filemgr, which finds no such area).
copy=$work/home/.config/tagwright/TAGWRITE.EXE
set +e
run walk "$work/none" >/dev/null 2>"$work/err"; code=$?
set -e
made="tagwright: made $copy with the default settings; tagwright setup changes them"
[ $code -ne 0 ] && [ "$(grep -c '^tagwright:' "$work/err")" -eq 1 ] && grep -qxF "$made" "$work/err" && grep -q '^filemgr:' "$work/err" ||
  { echo "FAIL: the first walk: $code $(cat "$work/err")" >&2; exit 1; }

out=$(run setup --show)
grep -qx "tagwright setup: read $copy" <<<"$out" || { echo "FAIL: setup said: $out" >&2; exit 1; }
grep -qx 'archivers_path *\(T:\\\|.*\\lib\\tagwright\\\)' <<<"$out" || { echo "FAIL: the made copy's archivers: $out" >&2; exit 1; }
run where | grep -q "$stage/lib/tagwright" || { echo "FAIL: the parts are not the installed ones: $(run where)" >&2; exit 1; }
# where names every adapter installed, the readers of our own among them, none missing.
adapters=$(run where | sed -n 's/^archiver adapters there  *//p')
for part in "$stage"/lib/tagwright/*.EXE; do
  name=${part##*/}
  case $name in TAGWRITE.EXE | TWCONFIG.EXE) continue ;; esac
  grep -qw -- "$name" <<<"$adapters" || { echo "FAIL: where does not name $name: $adapters" >&2; exit 1; }
done
grep -qw SQZ.EXE <<<"$adapters" && grep -qw HYPER.EXE <<<"$adapters" && ! grep -q missing <<<"$adapters" ||
  { echo "FAIL: where's adapters: $adapters" >&2; exit 1; }

cd "$work"
run sample "$work/area" >/dev/null
run walk "$work/area" >"$work/walk.log" 2>&1 || { cat "$work/walk.log" >&2; exit 1; }
check_walked_area "$work/area"
run show "$work/area" | grep -qF 'OLDIES 1.0' || { echo "FAIL: tagwright show" >&2; exit 1; }
check_manual_page "$stage/bin/tagwright" "$stage/share/man/man1/tagwright.1.gz"
# Every adapter installed is named in the manual page and in the README's table.
manual=$(MANWIDTH=200 man -l "$stage/share/man/man1/tagwright.1.gz" 2>/dev/null | col -b)
adapters=0
for adapter in "$stage"/lib/tagwright/*.EXE; do
  name=$(basename "$adapter")
  case $name in TAGWRITE.EXE | TWCONFIG.EXE) continue ;; esac
  adapters=$((adapters + 1))
  grep -qF "$name" <<<"$manual" || { echo "FAIL: the manual page does not name the adapter $name" >&2; exit 1; }
  grep -qF "| \`$name\` |" "$stage/share/doc/tagwright/README.md" ||
    { echo "FAIL: the README's table of adapters lacks $name" >&2; exit 1; }
done
[ $adapters -ge 11 ] || { echo "FAIL: only $adapters adapters installed" >&2; exit 1; }
echo "installed under a prefix: walk, setup, show and the manual page work"
