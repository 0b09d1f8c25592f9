#!/usr/bin/env bash
# Times TAGWRITE's listing lookup on a large allfiles list, with the target near
# its end, against `grep -F -m1` for the same name on the same list.
#
#   tools/bench_listing.sh [BIN_DIR] [LINES] [RUNS]
#
# BIN_DIR holds TAGWRITE.EXE and twsetup (default bin/ of $TAGWRIGHT_BUILD, else
# build/bin). Each TAGWRITE run is a whole pass two: start-up, the buffer's first
# line, the dispatch and the lookup.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
bin=$(bench_bin_dir "${1:-}")
lines=${2:-400000}
runs=${3:-20}
bench_need_programs "$bin" TAGWRITE.EXE twsetup

bench_make_work
mkdir -p "$work/ra" "$work/files"
export RA="$work/ra" TAGWRIGHT_BDA="$work/bda" TAGWRIGHT_DRIVE_L="$work"

# Entries with the name in column 1 and the description from column 31; every
# fifth entry has an indented second line, as allfiles lists often do.
awk -v n="$lines" 'BEGIN {
    for (i = 0; i < n; ++i) {
        printf "F%07d.ZIP %7d 01-02-95 Description of file number %d, a fine file\r\n", i, i * 37 % 99999, i
        if (i % 5 == 0) printf "%30sSecond line of file %d\r\n", "", i
    }
}' > "$work/ALLFILES.TXT"
name=$(printf "F%07d.ZIP" $((lines - 9)))
printf 'not an archive' > "$work/files/$name"

cp "$bin/TAGWRITE.EXE" "$work/TAGWRITE.EXE"
"$bin/twsetup" --allfiles 'L:\ALLFILES.TXT' --files-bbs no "$work/TAGWRITE.EXE" >/dev/null

prepare() {
    : > "$work/ra/\$IMPORT\$.IMP"
    printf '%-13s' "$name" > "$work/ra/RAMGRBUF.\$00"
}
run_tagwrite() { "$work/TAGWRITE.EXE" "$work/files/$name" 1 >/dev/null; }
run_grep() { grep -F -m1 "$name" "$work/ALLFILES.TXT" >/dev/null; }

# Warm the page cache and check that the lookup really found the entry.
prepare
run_tagwrite
run_grep
expected="Description of file number $((lines - 9)), a fine file"
if [ "$(cat "$work/ra/RAMGRBUF.\$00")" != "$expected" ]; then
    echo "bench_listing: TAGWRITE did not find $name" >&2
    exit 1
fi

# Wall-clock time of each run (the median: other work on the machine makes single
# runs noisy), and the processor time of all runs (user + system time of the
# children, from `times`, in a subshell that starts nothing else).
cpu_ms() {
    awk -v r="$runs" 'NR == 2 {
        split($1, u, /[ms]/); split($2, s, /[ms]/)
        printf "%.2f", ((u[1] + s[1]) * 60 + u[2] + s[2]) * 1000 / r }' "$1"
}
measure() {  # measure tagwrite|grep; leaves $work/<what>.wall and .times
    (
        walls=()
        for _ in $(seq "$runs"); do
            [ "$1" = tagwrite ] && prepare
            start=$(bench_now_us)
            "run_$1"
            walls+=($(($(bench_now_us) - start)))
        done
        times > "$work/$1.times"
        printf '%s\n' "${walls[@]}" | bench_median_ms > "$work/$1.wall"
    )
}
measure tagwrite
measure grep
tagwrite_wall=$(cat "$work/tagwrite.wall") grep_wall=$(cat "$work/grep.wall")
tagwrite_cpu=$(cpu_ms "$work/tagwrite.times") grep_cpu=$(cpu_ms "$work/grep.times")

size=$(stat -c %s "$work/ALLFILES.TXT")
awk -v tw="$tagwrite_wall" -v tc="$tagwrite_cpu" -v gw="$grep_wall" -v gc="$grep_cpu" -v s="$size" -v l="$lines" -v n="$name" -v r="$runs" 'BEGIN {
    printf "allfiles list: %d entries, %.1f MB; target %s near the end; %d runs each\n", l, s / 1e6, n, r
    printf "                      wall (median)   processor (mean)\n"
    printf "TAGWRITE pass two:    %9.2f ms     %9.2f ms\n", tw, tc
    printf "grep -F -m1:          %9.2f ms     %9.2f ms\n", gw, gc
    printf "ratio to grep:        %9.2f        %9.2f\n", tw / gw, (gc > 0 ? tc / gc : 0)
}'
