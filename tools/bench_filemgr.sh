#!/usr/bin/env bash
# Benchmark: filemgr walks a generated area (listed texts, pictures, unlisted
# files) with a configured TAGWRITE.EXE, and the time per file is set against the
# time of two bare process starts (/bin/true), TAGWRITE's two runs per file,
# measured on the same machine in the same run. Each round walks a fresh copy of
# the area between two blocks of bare starts; the ratio printed is the median of
# the rounds.
#
# Usage: tools/bench_filemgr.sh [files] [rounds]   (default 1000, 5; build folder: TAGWRIGHT_BUILD)
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir)
count=${1:-1000}
rounds=${2:-5}
bench_need_programs "$bin" TAGWRITE.EXE filemgr twsetup

bench_make_work
mkdir "$work/template" "$work/ra"
cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
"$bin/twsetup" "$work/TAGWRITE.EXE"

# Half listed texts, a quarter 640x480 GIF headers, a quarter unlisted files.
{
  printf '; Generated area of %d files\r\n' "$count"
  for ((i = 0; i < count; i++)); do
    case $((i % 4)) in
      0 | 1) printf -v name 'TEXT%04d.TXT' "$i"; printf 'text %d\r\n' "$i" >"$work/template/$name"
             printf '%-13sGenerated text file number %d\r\n' "$name" "$i" ;;
      2) printf -v name 'PIC%05d.GIF' "$i"; printf 'GIF89a\200\002\340\001\367\000\000' >"$work/template/$name" ;;
      3) printf -v name 'DATA%04d.DOC' "$i"; printf 'data %d\r\n' "$i" >"$work/template/$name" ;;
    esac
  done
} >"$work/template/FILES.BBS"

# Half of the bare starts before the walk and half after, so that a change in the
# machine's load weighs on both sides alike.
bare_starts() {
  local start=$(bench_now_us)
  for ((i = 0; i < count / 2; i++)); do /bin/true; /bin/true; done
  echo $(($(bench_now_us) - start))
}

results=()
for ((round = 0; round < rounds; round++)); do
  rm -rf "$work/area" "$work/ra"; cp -r "$work/template" "$work/area"; mkdir "$work/ra"
  true_us=$(bare_starts)
  start=$(bench_now_us)
  "$bin/filemgr" --ra "$work/ra" --tagwrite "$work/TAGWRITE.EXE" "$work/area" >"$work/walk.log"
  walk_us=$(($(bench_now_us) - start))
  true_us=$((true_us + $(bare_starts)))
  results+=("$walk_us $true_us")
done
tail -n 10 "$work/walk.log"

# Per round: ms a file, ms for two bare starts, and their ratio.
rows=$(printf '%s\n' "${results[@]}" | awk -v n="$count" -v pairs=$((count / 2 * 2)) '
  { walk = $1 / n / 1e3; pair = $2 / pairs / 1e3; print walk, pair, walk / pair }')
printf "rounds of %d files: %d (medians below)\n" "$count" "$rounds"
printf "filemgr:            %.2f ms a file\n" "$(bench_median 1 <<<"$rows")"
printf "two /bin/true runs: %.2f ms\n" "$(bench_median 2 <<<"$rows")"
printf "ratio:              %.2f   (goal: at most 1.50)\n" "$(bench_median 3 <<<"$rows")"
