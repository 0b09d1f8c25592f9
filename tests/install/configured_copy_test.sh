#!/usr/bin/env bash
# The configured TAGWRITE.EXE of an install under a long prefix (so that the
# adapters' folder is named as drive T:): a set-up that fails (a mistyped
# setting, a full disk, a text too long) leaves no copy; a copy cut short or
# with stray bytes is refused by walk, setup and config and left as it is; a
# copy without settings gets the adapters as its archivers; a folder left by a
# killed set-up is swept; and a walk never runs the programs of the folder that
# the user's own TAGWRIGHT_DRIVE_T names as the adapters.
# Usage: configured_copy_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT

stage=$work/a-prefix-longer-than-forty-characters/stage
cmake --install "$build" --prefix "$stage" >/dev/null
parts=$stage/lib/tagwright
[ ${#parts} -ge 40 ] || { echo "FAIL: $parts is too short to need drive T:" >&2; exit 1; }
home=$work/home
config=$home/.config/tagwright
system=$stage/etc/tagwright
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# runs tagwright with a clean environment plus the given VAR=value words.
run_with() {
  local vars=()
  while [ $# -gt 0 ] && [[ $1 == *=* ]]; do vars+=("$1"); shift; done
  env -i PATH=/usr/bin:/bin HOME="$home" "${vars[@]}" "$stage/bin/tagwright" "$@"
}
run() { run_with "$@"; }
# code OUT ERR COMMAND...: runs it, keeping its exit code in $code.
capture() {
  local out=$1 err=$2
  shift 2
  set +e
  "$@" >"$out" 2>"$err"
  code=$?
  set -e
}
fresh_home() { rm -rf "$home" "$system"; }
archivers_of() { run setup --show "$@" | sed -n 's/^archivers_path *//p'; }

# A one-file area: a ZIP whose FILE_ID.DIZ a walk must bring into FILES.BBS.
area=$work/area
mkdir -p "$area" "$work/diz"
printf 'Fine game from the copy test\r\n' >"$work/diz/FILE_ID.DIZ"
(cd "$work/diz" && zip -q "$area/GAME.ZIP" FILE_ID.DIZ)
walk_describes() {  # VAR=value... : a walk brings the DIZ in
  rm -f "$area/FILES.BBS"
  run_with "$@" walk "$area" >"$work/walk.log" 2>&1 && grep -q 'Fine game from the copy test' "$area/FILES.BBS"
}

# ---- a set-up that fails leaves no copy ---------------------------------------
fresh_home
capture "$work/out" "$work/err" run setup --disable-new NOSUCH
[ $code -eq 2 ] || fail "a mistyped setting: exit $code"
[ ! -e "$config/TAGWRITE.EXE" ] || fail "a mistyped first setup left $config/TAGWRITE.EXE"
run setup --editor EDIT.EXE >/dev/null
[ "$(archivers_of)" = 'T:\' ] || fail "setup after a mistyped one: archivers '$(archivers_of)', not T:\\"

fresh_home
# A full disk, as a file-size limit: the copy stops at 2 MiB.
capture "$work/out" "$work/err" bash -c 'trap "" XFSZ; ulimit -f 2048; exec "$@"' limit \
  env -i PATH=/usr/bin:/bin HOME="$home" "$stage/bin/tagwright" setup
[ $code -eq 1 ] && grep -q 'file size limit' "$work/err" || fail "setup with a 2 MiB file-size limit: exit $code, $(cat "$work/err")"
[ ! -e "$config/TAGWRITE.EXE" ] || fail "setup on a full disk left $(stat -c %s "$config/TAGWRITE.EXE") bytes of TAGWRITE.EXE"
if ls -A "$config" 2>/dev/null | grep -q .; then fail "setup on a full disk left $(ls -A "$config")"; fi
run setup --editor EDIT.EXE >/dev/null
[ "$(archivers_of)" = 'T:\' ] || fail "setup after a full disk: archivers '$(archivers_of)'"

fresh_home
run setup --system --editor SYSTEM.EXE >/dev/null
long=/$(printf 'x%.0s' $(seq 45))
capture "$work/out" "$work/err" run setup --archivers "$long"
[ $code -eq 2 ] || fail "a user's --archivers of 46 characters: exit $code"
[ ! -e "$config/TAGWRITE.EXE" ] || fail "a user's failed setup left a copy that hides the system's"
grep -q "walks use .*$system/TAGWRITE.EXE" <<<"$(run where)" || fail "where: $(run where)"
walk_describes || fail "the walk after a user's failed setup: $(cat "$work/walk.log")"

# ---- config makes a missing copy; two first set-ups at once take turns ----------
fresh_home
capture "$work/out" "$work/err" run config </dev/null
grep -qxF "tagwright: made $config/TAGWRITE.EXE with the default settings; tagwright setup changes them" "$work/err" ||
  fail "config with no copy said: $(cat "$work/err")"
[ "$(archivers_of)" = 'T:\' ] || fail "config with no copy: archivers '$(archivers_of)'"

fresh_home
set +e
run setup --editor FIRST.EXE >"$work/first" 2>&1 &
first=$!
run setup --allfiles SECOND.LST >"$work/second" 2>&1
second_code=$?
wait $first
first_code=$?
set -e
shown=$(run setup --show)
[ $first_code -eq 0 ] && [ $second_code -eq 0 ] && grep -q 'FIRST.EXE' <<<"$shown" && grep -q 'SECOND.LST' <<<"$shown" &&
  grep -qx 'archivers_path *T:\\' <<<"$shown" ||
  fail "two first set-ups at once: $first_code $(cat "$work/first"); $second_code $(cat "$work/second"); $shown"

# ---- a copy that is not whole is refused and left as it is ----------------------
# name | how the broken copy is made | what the refusal says
broken_copies=(
  "cut short|head -c 2097152 $parts/TAGWRITE.EXE >COPY|is cut short"
  "cut short, then given settings|head -c 2097152 $parts/TAGWRITE.EXE >COPY && $parts/twsetup --editor E.EXE COPY >/dev/null|is cut short"
  "with stray bytes behind it|cat $parts/TAGWRITE.EXE >COPY && printf junk >>COPY|holds 4 bytes behind its program"
)
for row in "${broken_copies[@]}"; do
  IFS='|' read -r name make says <<<"$row"
  fresh_home
  mkdir -p "$config"
  copy=$config/TAGWRITE.EXE
  bash -c "${make//COPY/\"$copy\"}"
  cp "$copy" "$work/before"
  for command in "setup --editor E.EXE" "walk $area" "config"; do
    # shellcheck disable=SC2086
    capture "$work/out" "$work/err" run $command
    [ $code -eq 1 ] || fail "$command on a copy $name: exit $code"
    grep -qF "$copy $says" "$work/err" || fail "$command on a copy $name said: $(cat "$work/err")"
    cmp -s "$copy" "$work/before" || fail "$command changed the copy $name"
  done
done

# ---- a copy without settings gets the defaults; leftovers are swept ----------
fresh_home
mkdir -p "$config/.setup-KILLED"
cp "$parts/TAGWRITE.EXE" "$config/.setup-KILLED/TAGWRITE.EXE"
cp "$parts/TAGWRITE.EXE" "$config/TAGWRITE.EXE"
run setup --editor EDIT.EXE >/dev/null
[ "$(archivers_of)" = 'T:\' ] || fail "setup on a copy without settings: archivers '$(archivers_of)'"
grep -qx 'editor_name *EDIT.EXE' <<<"$(run setup --show)" || fail "setup on a copy without settings lost --editor"
[ ! -e "$config/.setup-KILLED" ] || fail "the folder of a killed set-up was not swept"

fresh_home
mkdir -p "$config"
cp "$parts/TAGWRITE.EXE" "$config/TAGWRITE.EXE"
walk_describes || fail "a walk with a copy without settings: $(cat "$work/walk.log")"
grep -q "gave $config/TAGWRITE.EXE the default settings" "$work/walk.log" || fail "the walk did not say it gave defaults"

# ---- the adapters' drive T: is never the user's other folder ------------------
fake=$work/other-programs
mkdir -p "$fake"
printf '#!/bin/sh\ntouch "%s/ran"\n' "$fake" >"$fake/PKUNZIP.EXE"
chmod +x "$fake/PKUNZIP.EXE"
fresh_home
rm -f "$area/FILES.BBS"
for attempt in "a first walk (makes the copy)" "a walk after setup"; do
  [ "$attempt" = "a first walk (makes the copy)" ] || run setup >/dev/null
  capture "$work/out" "$work/err" run_with TAGWRIGHT_DRIVE_T="$fake" walk "$area"
  [ $code -eq 1 ] || fail "$attempt with TAGWRIGHT_DRIVE_T=$fake: exit $code"
  grep -q 'TAGWRIGHT_DRIVE_T' "$work/err" || fail "$attempt with TAGWRIGHT_DRIVE_T elsewhere said: $(cat "$work/err")"
  [ ! -e "$fake/ran" ] || fail "$attempt ran $fake/PKUNZIP.EXE as the adapter"
  [ ! -e "$area/FILES.BBS" ] || fail "$attempt with TAGWRIGHT_DRIVE_T elsewhere wrote FILES.BBS"
done
walk_describes || fail "a walk without TAGWRIGHT_DRIVE_T: $(cat "$work/walk.log")"
walk_describes TAGWRIGHT_DRIVE_T="$parts/" || fail "a walk with TAGWRIGHT_DRIVE_T at the adapters: $(cat "$work/walk.log")"
[ ! -e "$fake/ran" ] || fail "a walk ran $fake/PKUNZIP.EXE"

# ---- names are printed with their control characters escaped -----------------
# A home and an area whose names hold ESC [ 2J and U+009B (a terminal reads both
# as the start of a command), and a command name holding them.
odd=$work/$'odd\e[2J\xc2\x9bname'
mkdir -p "$odd"
for command in "walk $area" "setup --editor E.EXE" "where" "sample $odd/area" $'no\e[2Jsuch'; do
  # shellcheck disable=SC2086
  capture "$work/out" "$work/err" env -i PATH=/usr/bin:/bin HOME="$odd" "$stage/bin/tagwright" $command
  if LC_ALL=C grep -qP '\x1B|\xC2[\x80-\x9F]' "$work/out" "$work/err"; then
    fail "tagwright ${command%% *} printed a name raw: $(cat -v "$work/out" "$work/err")"
  fi
  grep -qF 'odd\x1B[2J\xC2\x9Bname' "$work/out" "$work/err" || grep -qF 'no\x1B[2Jsuch' "$work/err" ||
    fail "tagwright ${command%% *} did not name it: $(cat -v "$work/out" "$work/err")"
done

[ $failures -eq 0 ] || exit 1
echo "configured copies: failed set-ups leave none, broken ones are refused, drive T: stays the adapters'"
