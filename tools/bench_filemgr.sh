#!/usr/bin/env bash
# Benchmark: filemgr walks a generated area of 1,000 files (listed texts, pictures,
# unlisted files) with a configured TAGWRITE.EXE, and the time per file is set
# against the time of two bare process starts (/bin/true), TAGWRITE's two runs per
# file, measured on the same machine in the same run.
#
# Usage: tools/bench_filemgr.sh [files]     (default 1000; build folder: TAGWRIGHT_BUILD)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${TAGWRIGHT_BUILD:-build}" && pwd)/bin
count=${1:-1000}
for program in TAGWRITE.EXE filemgr twsetup; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-filemgr-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/area" "$work/ra"
cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
"$bin/twsetup" "$work/TAGWRITE.EXE"

# Half listed texts, a quarter 640x480 GIF headers, a quarter unlisted files.
{
  printf '; Generated area of %d files\r\n' "$count"
  for ((i = 0; i < count; i++)); do
    case $((i % 4)) in
      0 | 1) printf -v name 'TEXT%04d.TXT' "$i"; printf 'text %d\r\n' "$i" >"$work/area/$name"
             printf '%-13sGenerated text file number %d\r\n' "$name" "$i" ;;
      2) printf -v name 'PIC%05d.GIF' "$i"; printf 'GIF89a\200\002\340\001\367\000\000' >"$work/area/$name" ;;
      3) printf -v name 'DATA%04d.DOC' "$i"; printf 'data %d\r\n' "$i" >"$work/area/$name" ;;
    esac
  done
} >"$work/area/FILES.BBS"

now() { date +%s%N; }
# Half of the bare starts before the walk and half after, so that a change in the
# machine's load weighs on both sides alike.
bare_starts() {
  local start=$(now)
  for ((i = 0; i < count / 2; i++)); do /bin/true; /bin/true; done
  echo $(($(now) - start))
}

true_ns=$(bare_starts)
start=$(now)
"$bin/filemgr" --ra "$work/ra" --tagwrite "$work/TAGWRITE.EXE" "$work/area" >"$work/walk.log"
walk_ns=$(($(now) - start))
true_ns=$((true_ns + $(bare_starts)))
tail -n 10 "$work/walk.log"

awk -v walk="$walk_ns" -v pair="$true_ns" -v n="$count" -v pairs=$((count / 2 * 2)) 'BEGIN {
  per_file = walk / n / 1e6; per_pair = pair / pairs / 1e6
  printf "filemgr:            %.2f ms a file (%d files, %.2f s)\n", per_file, n, walk / 1e9
  printf "two /bin/true runs: %.2f ms\n", per_pair
  printf "ratio:              %.2f\n", per_file / per_pair
}'
