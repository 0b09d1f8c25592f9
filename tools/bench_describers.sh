#!/usr/bin/env bash
# Bytes read and time per file for TAGWRITE's MP3 and OGG describers on files of
# 1 GB: a real lame / oggenc file grown sparse to 1 GB (the MP3 with its Info
# frame replaced by plain frames' length count, the OGG with its last pages
# copied behind the hole), so nothing big is written to the disk.
#
#   tools/bench_describers.sh [BIN_DIR] [RUNS]
#
# BIN_DIR holds TAGWRITE.EXE and twsetup (default bin/ of $TAGWRIGHT_BUILD, else
# build/bin). Each run is a whole pass two of TAGWRITE; the bytes read from the
# sound file are counted with strace.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir "${1:-}")
runs=${2:-20}
bench_need_tools sox lame oggenc strace
bench_need_programs "$bin" TAGWRITE.EXE twsetup

bench_make_work
mkdir -p "$work/ra" "$work/files"
export RA="$work/ra" TAGWRIGHT_BDA="$work/bda"
cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
"$bin/twsetup" --files-bbs no "$work/TAGWRITE.EXE" >/dev/null

sox -n -r 44100 -c 2 -b 16 "$work/s.wav" synth 20 sine 440 2>/dev/null
# No Info frame: the length then comes from the file's size and the bit rate.
lame --quiet -t -b 128 "$work/s.wav" "$work/files/BIG.MP3"
cp "$work/files/BIG.MP3" "$work/files/SMALL.MP3"
truncate -s 1G "$work/files/BIG.MP3"
oggenc -Q "$work/s.wav" -o "$work/s.ogg"
cp "$work/s.ogg" "$work/files/SMALL.OGG"
head -c 65536 "$work/s.ogg" > "$work/files/BIG.OGG"
truncate -s $((1024 * 1024 * 1024 - 32768)) "$work/files/BIG.OGG"
tail -c 32768 "$work/s.ogg" >> "$work/files/BIG.OGG"

prepare() {
    : > "$work/ra/\$IMPORT\$.IMP"
    printf '%-13s' "$1" > "$work/ra/RAMGRBUF.\$00"
}

# The small files are the same sounds before they were grown: the time of a
# whole run, for comparison.
for name in BIG.MP3 SMALL.MP3 BIG.OGG SMALL.OGG; do
    file="$work/files/$name"
    prepare "$name"
    # read() results on descriptors that name the sound file, summed.
    bytes=$(strace -f -y -e trace=read,pread64 -o "$work/trace" "$work/TAGWRITE.EXE" "$file" 1 >/dev/null 2>&1 &&
        grep -F "<$file>" "$work/trace" | sed -n 's/.*= \([0-9][0-9]*\)$/\1/p' | awk '{ s += $1 } END { print s + 0 }')
    tag=$(cat "$work/ra/RAMGRBUF.\$00")
    walls=()
    for _ in $(seq "$runs"); do
        prepare "$name"
        start=$(bench_now_us)
        "$work/TAGWRITE.EXE" "$file" 1 >/dev/null
        walls+=($(($(bench_now_us) - start)))
    done
    wall=$(printf '%s\n' "${walls[@]}" | bench_median_ms)
    printf '%s: %d bytes, tag %s; %s bytes read, %s ms a file (median of %d whole runs)\n' \
        "$name" "$(stat -c %s "$file")" "$tag" "$bytes" "$wall" "$runs"
done
