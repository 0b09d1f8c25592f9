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
cd "$(dirname "$0")/.."
bin=$(cd "${TAGWRIGHT_BUILD:-build}" && pwd)/bin
count=${1:-1000}
rounds=${2:-5}
for program in TAGWRITE.EXE filemgr twsetup; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-filemgr-XXXXXX")
trap 'rm -rf "$work"' EXIT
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

now() { date +%s%N; }
# Half of the bare starts before the walk and half after, so that a change in the
# machine's load weighs on both sides alike.
bare_starts() {
  local start=$(now)
  for ((i = 0; i < count / 2; i++)); do /bin/true; /bin/true; done
  echo $(($(now) - start))
}

results=()
for ((round = 0; round < rounds; round++)); do
  rm -rf "$work/area" "$work/ra"; cp -r "$work/template" "$work/area"; mkdir "$work/ra"
  true_ns=$(bare_starts)
  start=$(now)
  "$bin/filemgr" --ra "$work/ra" --tagwrite "$work/TAGWRITE.EXE" "$work/area" >"$work/walk.log"
  walk_ns=$(($(now) - start))
  true_ns=$((true_ns + $(bare_starts)))
  results+=("$walk_ns $true_ns")
done
tail -n 10 "$work/walk.log"

printf '%s\n' "${results[@]}" | awk -v n="$count" -v pairs=$((count / 2 * 2)) '
  { walk[NR] = $1 / n / 1e6; pair[NR] = $2 / pairs / 1e6; ratio[NR] = walk[NR] / pair[NR] }
  function median(a, count,   i, j, t, s) {
    for (i = 1; i <= count; i++) s[i] = a[i]
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    return count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
  }
  END {
    printf "rounds of %d files: %d (medians below)\n", n, NR
    printf "filemgr:            %.2f ms a file\n", median(walk, NR)
    printf "two /bin/true runs: %.2f ms\n", median(pair, NR)
    printf "ratio:              %.2f   (goal: at most 1.50)\n", median(ratio, NR)
  }'
