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
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir)
per_round=${1:-400}
rounds=${2:-7}
bench_need_programs "$bin" TAGWRITE.EXE twsetup

bench_make_work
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

bare() {
  local start=$(bench_now_us)
  for ((i = 0; i < per_round / 2; i++)); do
    boot_ring_empty; /bin/true
    boot_ring_empty; printf '%-13s' README.TXT >"$buffer"; /bin/true
  done
  echo $(($(bench_now_us) - start))
}
passes() {
  local start=$(bench_now_us)
  for ((i = 0; i < per_round / 2; i++)); do
    boot_ring_empty; "$tagwrite" "$target" 1 >/dev/null
    boot_ring_empty; printf '%-13s' README.TXT >"$buffer"; "$tagwrite" "$target" 1 >/dev/null
  done
  echo $(($(bench_now_us) - start))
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
# Per round: ms a pass, ms a bare start, and their ratio.
rows=$(printf '%s\n' "${results[@]}" | awk -v n="$per_round" '
  { pass = $1 / n / 1e3; bare = $2 / (2 * n) / 1e3; print pass, bare, pass / bare }')
printf "rounds of %d passes: %d (medians below)\n" "$per_round" "$rounds"
printf "one TAGWRITE pass:  %.3f ms\n" "$(bench_median 1 <<<"$rows")"
printf "one /bin/true:      %.3f ms\n" "$(bench_median 2 <<<"$rows")"
printf "ratio:              %.2f   (goal: at most 1.10)\n" "$(bench_median 3 <<<"$rows")"
