#!/usr/bin/env bash
# Benchmark: filemgr walks an area of ZIPs, each holding a FILE_ID.DIZ, with a
# TAGWRITE.EXE whose archivers are the adapters, and the time per archive is set
# against one bare `unzip -p ARCHIVE FILE_ID.DIZ` per archive, measured on the
# same machine in the same run. Each round walks a fresh copy of the area between
# two halves of the bare runs; the figures printed are the medians of the rounds.
#
# Usage: tools/bench_archives.sh [archives] [rounds]   (default 200, 5; build folder: TAGWRIGHT_BUILD)
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir)
count=${1:-200}
rounds=${2:-5}
bench_need_programs "$bin" TAGWRITE.EXE filemgr twsetup PKUNZIP.EXE
bench_need_tools zip unzip

bench_make_work
mkdir "$work/template" "$work/stage"
cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
# The adapters as drive T:, whatever the length of their path.
export TAGWRIGHT_DRIVE_T="$bin"
"$bin/twsetup" --archivers 'T:\' "$work/TAGWRITE.EXE" >/dev/null

for ((i = 0; i < count; i++)); do
  printf -v name 'GAME%04d.ZIP' "$i"
  printf 'Game number %d\r\nA game of skill\r\n' "$i" >"$work/stage/FILE_ID.DIZ"
  printf 'readme %d\r\n' "$i" >"$work/stage/README.TXT"
  (cd "$work/stage" && zip -q -X "$work/template/$name" FILE_ID.DIZ README.TXT)
done

bare_unzips() {  # first last
  local start=$(bench_now_us) i
  for ((i = $1; i < $2; i++)); do
    printf -v name 'GAME%04d.ZIP' "$i"
    unzip -p "$work/template/$name" FILE_ID.DIZ >/dev/null
  done
  echo $(($(bench_now_us) - start))
}

results=()
for ((round = 0; round < rounds; round++)); do
  rm -rf "$work/area" "$work/ra"; cp -r "$work/template" "$work/area"; mkdir "$work/ra"
  unzip_us=$(bare_unzips 0 $((count / 2)))
  start=$(bench_now_us)
  "$bin/filemgr" --ra "$work/ra" --tagwrite "$work/TAGWRITE.EXE" "$work/area" >"$work/walk.log"
  walk_us=$(($(bench_now_us) - start))
  unzip_us=$((unzip_us + $(bare_unzips $((count / 2)) count)))
  results+=("$walk_us $unzip_us")
done
tail -n 4 "$work/walk.log"

# Per round: ms an archive, ms a bare unzip, and their ratio.
rows=$(printf '%s\n' "${results[@]}" | awk -v n="$count" '{ walk = $1 / n / 1e3; bare = $2 / n / 1e3; print walk, bare, walk / bare }')
printf "rounds of %d archives: %d (medians below)\n" "$count" "$rounds"
printf "filemgr:             %.2f ms an archive\n" "$(bench_median 1 <<<"$rows")"
printf "one bare unzip -p:   %.2f ms\n" "$(bench_median 2 <<<"$rows")"
printf "ratio:               %.2f   (goal: at most 1.50)\n" "$(bench_median 3 <<<"$rows")"
