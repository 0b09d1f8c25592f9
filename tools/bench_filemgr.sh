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

# Jobs: a walk of the same area (a private RA folder for each job) with --jobs 2
# against --jobs 1, each the median of its rounds.
jobs_walk() {  # jobs
  rm -rf "$work/area"; cp -r "$work/template" "$work/area"
  local start=$(bench_now_us)
  "$bin/filemgr" --jobs "$1" --tagwrite "$work/TAGWRITE.EXE" "$work/area" >"$work/jobs.log"
  echo $(($(bench_now_us) - start))
}
# What the machine itself gives: bare starts in two streams at once against one.
streams() {  # streams
  local start=$(bench_now_us) s
  for ((s = 0; s < $1; s++)); do
    (for ((i = 0; i < count / $1; i++)); do /bin/true; done) &
  done
  wait
  echo $(($(bench_now_us) - start))
}
job_rows=()
for ((round = 0; round < rounds; round++)); do
  one=$(jobs_walk 1); two=$(jobs_walk 2); bare_one=$(streams 1); bare_two=$(streams 2)
  job_rows+=("$one $two $bare_one $bare_two")
done
job_rows=$(printf '%s\n' "${job_rows[@]}" | awk '{ print $1 / 1e3, $2 / 1e3, $1 / $2, $3 / $4 }')
printf "walk of %d files, --jobs 1: %.0f ms; --jobs 2: %.0f ms\n" "$count" \
  "$(bench_median 1 <<<"$job_rows")" "$(bench_median 2 <<<"$job_rows")"
printf "speed-up:           %.2f   (goal: at least 1.70 on two idle cores; %d cores here)\n" \
  "$(bench_median 3 <<<"$job_rows")" "$(nproc)"
printf "bare starts in two streams against one: %.2f   (what this machine allows)\n" "$(bench_median 4 <<<"$job_rows")"

# --new: an area of NEW_AREA files (default 20,000) of which 100 have no entry
# yet, against a walk of those 100 alone.
big=${NEW_AREA:-20000}
rm -rf "$work/big" "$work/small"; mkdir "$work/big" "$work/small"
{
  for ((i = 0; i < big; i++)); do
    printf -v name 'F%07d.TXT' "$i"
    : >"$work/big/$name"
    if ((i % (big / 100) == 0)); then cp "$work/big/$name" "$work/small/"; else printf '%-13sListed file %d\r\n' "$name" "$i"; fi
  done
} >"$work/big/FILES.BBS"
new_rows=()
for ((round = 0; round < rounds; round++)); do
  cp "$work/big/FILES.BBS" "$work/FILES.BBS.big"
  start=$(bench_now_us)
  "$bin/filemgr" --jobs 1 --new --tagwrite "$work/TAGWRITE.EXE" "$work/big" >"$work/new.log"
  new_us=$(($(bench_now_us) - start))
  cp "$work/FILES.BBS.big" "$work/big/FILES.BBS"
  rm -f "$work/small/FILES.BBS"
  start=$(bench_now_us)
  "$bin/filemgr" --jobs 1 --tagwrite "$work/TAGWRITE.EXE" "$work/small" >/dev/null
  small_us=$(($(bench_now_us) - start))
  new_rows+=("$new_us $small_us")
done
grep 'files walked' "$work/new.log"
new_rows=$(printf '%s\n' "${new_rows[@]}" | awk '{ print $1 / 1e3, $2 / 1e3, $1 / $2 }')
printf "a walk with --new of %d files with 100 new: %.0f ms; the 100 alone: %.0f ms; ratio %.2f   (goal: about 1)\n" "$big" \
  "$(bench_median 1 <<<"$new_rows")" "$(bench_median 2 <<<"$new_rows")" "$(bench_median 3 <<<"$new_rows")"
