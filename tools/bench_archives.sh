#!/usr/bin/env bash
# Benchmark: filemgr walks an area of ZIPs, each holding a FILE_ID.DIZ, with a
# TAGWRITE.EXE whose archivers are the adapters, and the time per archive is set
# against one bare `unzip -p ARCHIVE FILE_ID.DIZ` per archive, measured on the
# same machine in the same run. Each round walks a fresh copy of the area between
# two halves of the bare runs; the figures printed are the medians of the rounds.
#
# Then the readers of our own against the in-process ZIP reader: SQZ.EXE and
# HYPER.EXE each take an 11,357-byte FILE_ID.DIZ out of a real archive (the
# corpus's LICM4.SQZ and LICENSE.HYP, their member renamed) of about 4 KB, as
# PKUNZIP.EXE takes it out of a deflated ZIP of the same text and size.
#
# Last, HYPER.EXE on a hostile stream of a million one-entry blocks.
#
# Usage: tools/bench_archives.sh [archives] [rounds]   (default 200, 5; build folder: TAGWRIGHT_BUILD)
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir)
count=${1:-200}
rounds=${2:-5}
bench_need_programs "$bin" TAGWRITE.EXE filemgr twsetup PKUNZIP.EXE SQZ.EXE HYPER.EXE
bench_need_tools zip unzip python3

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

# ---- the SQZ and HYP readers against the ZIP reader, archives of one size ----
corpus="$bench_root/tests/data/archives"
mkdir "$work/own" "$work/out"
# The licence text is STORE.SQZ's one stored member; the others get their member
# renamed FILE_ID.DIZ (an SQZ header's sum made again; a HYP header has none).
python3 - "$corpus" "$work/own" <<'PY'
import sys
corpus, out = sys.argv[1], sys.argv[2]
store = open(f"{corpus}/STORE.SQZ", "rb").read()
open(f"{out}/FILE_ID.DIZ", "wb").write(store[8 + 2 + store[8]:][:11357])
sqz = bytearray(open(f"{corpus}/LICM4.SQZ", "rb").read())
h = sqz[10:10 + 18] + b"FILE_ID.DIZ"
open(f"{out}/GAME.SQZ", "wb").write(sqz[:8] + bytes([len(h), sum(h) & 0xFF]) + h + sqz[10 + sqz[8]:])
hyp = open(f"{corpus}/LICENSE.HYP", "rb").read()
open(f"{out}/GAME.HYP", "wb").write(hyp[:21] + bytes([11]) + b"FILE_ID.DIZ" + hyp[22 + hyp[21]:])
PY
(cd "$work/own" && zip -q -X -9 GAME.ZIP FILE_ID.DIZ)

own_runs=300
turn=10
# Microseconds for turn runs of one adapter, as TAGWRITE starts it.
adapter_runs() {  # program tail-before-archive archive
  local start=$(bench_now_us) i
  for ((i = 0; i < turn; i++)); do
    (cd "$work/out" && "$bin/$1" $2 "$3" file_id.diz desc.sdi)
  done
  echo $(($(bench_now_us) - start))
}
# The three take turns of ten runs, so that a change in the machine's load
# between them weighs on each alike.
own=()
for ((round = 0; round < rounds; round++)); do
  zip_us=0 sqz_us=0 hyp_us=0
  for ((i = 0; i < own_runs / turn; i++)); do
    zip_us=$((zip_us + $(adapter_runs PKUNZIP.EXE "" "$work/own/GAME.ZIP")))
    sqz_us=$((sqz_us + $(adapter_runs SQZ.EXE e "$work/own/GAME.SQZ")))
    hyp_us=$((hyp_us + $(adapter_runs HYPER.EXE -x "$work/own/GAME.HYP")))
  done
  own+=("$zip_us $sqz_us $hyp_us")
done
# Each must have left the very text, or its time means nothing.
for pair in "PKUNZIP.EXE " "SQZ.EXE e" "HYPER.EXE -x"; do
  read -r program tail <<<"$pair"
  rm -f "$work/out/FILE_ID.DIZ"
  archive=$work/own/GAME.$(case $program in PKUNZIP.EXE) echo ZIP ;; SQZ.EXE) echo SQZ ;; *) echo HYP ;; esac)
  (cd "$work/out" && "$bin/$program" $tail "$archive" file_id.diz desc.sdi)
  cmp -s "$work/out/FILE_ID.DIZ" "$work/own/FILE_ID.DIZ" || { echo "bench: $program left no right FILE_ID.DIZ" >&2; exit 1; }
done
rows=$(printf '%s\n' "${own[@]}" | awk -v n="$own_runs" '{ print $1 / n / 1e3, $2 / n / 1e3, $3 / n / 1e3, $2 / $1, $3 / $1 }')
printf "archives of about 4 KB, an 11,357-byte FILE_ID.DIZ, %d runs a round:\n" "$own_runs"
printf "PKUNZIP.EXE (ZIP):   %.2f ms a run\n" "$(bench_median 1 <<<"$rows")"
printf "SQZ.EXE (SQZ m4):    %.2f ms a run, ratio %.2f   (goal: at most 1.00)\n" "$(bench_median 2 <<<"$rows")" "$(bench_median 4 <<<"$rows")"
printf "HYPER.EXE (HYP HP):  %.2f ms a run, ratio %.2f   (goal: at most 1.00)\n" "$(bench_median 3 <<<"$rows")" "$(bench_median 5 <<<"$rows")"

# A hostile Hyper stream: a million blocks of one entry each (2.25 MB packed, one
# byte out of each). Each block begins its code anew, so what it costs is what
# setting up a block costs; it must stay near the time of its bits.
python3 - "$work/own/MANY.HYP" <<'PY'
import sys
bits, count = bytearray(), 0
def add(value, width):
    global count
    for i in range(width):
        if count % 8 == 0: bits.append(0)
        if (value >> i) & 1: bits[-1] |= 1 << (count % 8)
        count += 1
blocks = 1000000
for _ in range(blocks):
    add(256, 13); add(0x05, 5)
add(255, 13)
checksum = 0
for b in bits:
    checksum = (checksum + b) & 0xFFFFFFFF
    checksum = ((checksum << 1) | (checksum >> 31)) & 0xFFFFFFFF
le = lambda v: v.to_bytes(4, "little")
header = b"\x1aHP\x25" + le(len(bits)) + le(blocks) + le(0) + le(checksum) + b"\x00" + bytes([11])
open(sys.argv[1], "wb").write(header + b"FILE_ID.DIZ" + bytes(bits))
PY
rm -f "$work/out/FILE_ID.DIZ"
start=$(bench_now_us)
(cd "$work/out" && "$bin/HYPER.EXE" -x "$work/own/MANY.HYP" file_id.diz desc.sdi)
many_us=$(($(bench_now_us) - start))
[ "$(stat -c %s "$work/out/FILE_ID.DIZ" 2>/dev/null)" = 1000000 ] || { echo "bench: HYPER.EXE left no 1,000,000-byte FILE_ID.DIZ" >&2; exit 1; }
printf "HYPER.EXE, a million one-entry blocks (2.25 MB): %.2f s   (a whole table set up for each: about 2.4 s)\n" \
  "$(awk -v us="$many_us" 'BEGIN { print us / 1e6 }')"
