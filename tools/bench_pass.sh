#!/usr/bin/env bash
# Benchmark: single passes of a configured TAGWRITE.EXE, set against bare process
# starts (/bin/true) in the same run. Each round times a block of bare starts, a
# block of passes and a second block of bare starts (so that a change in the
# machine's load weighs on both sides alike); the ratio printed is the median of
# the rounds.
#
# A pass here is what the file manager causes: pass one on a listed text file,
# then pass two over the buffer the file manager wrote; each run starts from a
# BIOS data area file in boot state, written over in place (as a file manager
# empties the ring) by the shell itself. The bare loop does the same shell work
# around /bin/true, so only the program starts differ.
#
# Usage: tools/bench_pass.sh [passes-per-round] [rounds]   (default 400, 7; build folder: TAGWRIGHT_BUILD)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${TAGWRIGHT_BUILD:-build}" && pwd)/bin
per_round=${1:-400}
rounds=${2:-7}
for program in TAGWRITE.EXE twsetup; do
  [ -x "$bin/$program" ] || { echo "bench: $bin/$program is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-pass-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/area" "$work/ra"
cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
"$bin/twsetup" "$work/TAGWRITE.EXE"
printf 'text\r\n' >"$work/area/README.TXT"
printf 'OTHER.TXT    Another file\r\nREADME.TXT   The file to describe\r\n' >"$work/area/FILES.BBS"

export RA="$work/ra" TAGWRIGHT_BDA="$work/bda"
tagwrite=$work/TAGWRITE.EXE
target=$work/area/README.TXT
buffer=$work/ra/RAMGRBUF.\$00

# The BIOS data area as a file manager leaves it after taking TAGWRITE's keys
# (head := tail, so the ring is empty), kept as a printf format: printf into
# "1<>" writes it over in place, without a new process.
TAGWRIGHT_BDA=$work/boot "$tagwrite" "$target" 1 >/dev/null
rm -f "$work/ra/\$IMPORT\$.IMP"
read -r -d '' -a area < <(od -An -v -tx1 "$work/boot") || true
[ "${#area[@]}" = 256 ] || { echo "bench: TAGWRITE made no BIOS data area" >&2; exit 1; }
area[0x1A]=${area[0x1C]}; area[0x1B]=${area[0x1D]}
boot=$(printf '\\x%s' "${area[@]}")
boot_ring_empty() { printf "$boot" 1<>"$TAGWRIGHT_BDA"; }
boot_ring_empty

now() { date +%s%N; }
bare() {
  local start=$(now)
  for ((i = 0; i < per_round / 2; i++)); do
    boot_ring_empty; /bin/true
    boot_ring_empty; printf '%-13s' README.TXT >"$buffer"; /bin/true
  done
  echo $(($(now) - start))
}
passes() {
  local start=$(now)
  for ((i = 0; i < per_round / 2; i++)); do
    boot_ring_empty; "$tagwrite" "$target" 1 >/dev/null
    boot_ring_empty; printf '%-13s' README.TXT >"$buffer"; "$tagwrite" "$target" 1 >/dev/null
  done
  echo $(($(now) - start))
}

# Both passes must really run: pass one leaves the import marker, pass two takes it.
boot_ring_empty; "$tagwrite" "$target" 1 >/dev/null
[ -e "$work/ra/\$IMPORT\$.IMP" ] || { echo "bench: pass one left no import marker; is TAGWRITE configured?" >&2; exit 1; }
boot_ring_empty; printf '%-13s' README.TXT >"$buffer"; "$tagwrite" "$target" 1 >/dev/null
[ ! -e "$work/ra/\$IMPORT\$.IMP" ] || { echo "bench: pass two did not run" >&2; exit 1; }

results=()
for ((round = 0; round < rounds; round++)); do
  b1=$(bare); p=$(passes); b2=$(bare)
  results+=("$p $((b1 + b2))")
done
printf '%s\n' "${results[@]}" | awk -v n="$per_round" '
  { pass[NR] = $1 / n / 1e6; bare[NR] = $2 / (2 * n) / 1e6; ratio[NR] = pass[NR] / bare[NR] }
  function median(a, count,   i, j, t, s) {
    for (i = 1; i <= count; i++) s[i] = a[i]
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
    return count % 2 ? s[(count + 1) / 2] : (s[count / 2] + s[count / 2 + 1]) / 2
  }
  END {
    printf "rounds of %d passes: %d (medians below)\n", n, NR
    printf "one TAGWRITE pass:  %.3f ms\n", median(pass, NR)
    printf "one /bin/true:      %.3f ms\n", median(bare, NR)
    printf "ratio:              %.2f   (goal: at most 1.10)\n", median(ratio, NR)
  }'
