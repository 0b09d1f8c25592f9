#!/usr/bin/env bash
# Times what swapping TAGWRITE out costs per child start under DOSBox: RUNS starts
# of TAGWRITE with Ctrl+Shift (which starts TWCONFIG, here a stand-in that ends at
# once) with no swap possible, then with XMS, EMS and a swap file each the only
# kind possible. Prints the time per start and what each kind adds, from the BIOS
# tick count (55 ms steps over all runs), and the memory TAGWRITE kept.
#
#   tools/bench_dos_swap.sh [DOS_BUILD] [RUNS] [ROUNDS] [CYCLES]
#
# DOS_BUILD is the DOS build folder (default build-dos in the checkout;
# tools/build_dos.sh makes it).
# CYCLES is DOSBox's cycles setting: "max" (default) runs as fast as the host can,
# "fixed 8000" is about a 386DX at 25 MHz, where the processor's share of the
# swap (checksums and copies) shows; DOSBox's disk and XMS/EMS moves take almost no
# emulated time either way.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
build=$(realpath "${1:-$bench_root/build-dos}")
runs=${2:-50}
rounds=${3:-3}
cycles=${4:-max}
bench_need_tools dosbox
bench_need_programs "$build/bin" TAGWRITE.EXE
bench_need_programs "$build/test-bin" TWPROBE.EXE FAKEARC.EXE

bench_make_work

ticks_per_start() {  # kind: none, xms, ems, file
    local kind=$1 c="$work/$1/C"
    mkdir -p "$c/TW" "$c/RA" "$c/SWAP" "$c/FILES"
    cp "$build/bin/TAGWRITE.EXE" "$c/TW/TAGWRITE.EXE"
    cp "$build/test-bin/TWPROBE.EXE" "$c/TW/TWPROBE.EXE"
    cp "$build/test-bin/FAKEARC.EXE" "$c/TW/TWCONFIG.EXE"
    printf 'x' > "$c/FILES/X.DAT"
    {
        printf '@echo off\r\nset RA=C:\\RA\r\n'
        if [ "$kind" = file ]; then printf 'set TEMP=C:\\SWAP\r\n'; else printf 'set TEMP=C:\\NOWHERE\r\n'; fi
        printf 'C:\\TW\\TWPROBE.EXE APPEND C:\\ARC\\\r\n'
        printf 'C:\\TW\\TWPROBE.EXE SHIFT 06\r\n'
        printf 'C:\\TW\\TWPROBE.EXE TICKS C:\\START.TXT\r\n'
        for _ in $(seq "$runs"); do printf 'C:\\TW\\TAGWRITE.EXE C:\\FILES\\X.DAT 3\r\n'; done
        printf 'C:\\TW\\TWPROBE.EXE TICKS C:\\END.TXT\r\n'
        printf 'C:\\TW\\TWPROBE.EXE SHIFT 00\r\nexit\r\n'
    } > "$c/RUN.BAT"
    local xms=false ems=false
    [ "$kind" = xms ] && xms=true
    [ "$kind" = ems ] && ems=true
    cat > "$work/$kind/dosbox.conf" <<CONF
[sdl]
usescancodes=false
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=normal
cputype=386
cycles=$cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
xms=$xms
ems=$ems
umb=false
[autoexec]
mount c "$c"
c:
RUN.BAT
CONF
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
        timeout 300 dosbox -conf "$work/$kind/dosbox.conf" -noconsole >/dev/null 2>&1 || true
    local start end
    start=$(cat "$c/START.TXT") end=$(cat "$c/END.TXT")
    echo $(( (end - start + 65536) % 65536 ))
}

parent_bytes() {  # the memory TAGWRITE kept while the stand-in ran
    sed -n 's/^parent=\([0-9]*\).*/\1/p' "$work/$1/C/TW/ARC.LOG" | awk '{ print $1 * 16 }'
}

# The host is shared and DOSBox's clock is the host's: each kind runs ROUNDS times,
# interleaved, and the quickest round counts.
declare -A best
ticks_per_start none >/dev/null  # a first DOSBox start warms the host's caches
for _ in $(seq "$rounds"); do
    for kind in none xms ems file; do
        rm -rf "${work:?}/$kind"
        ticks=$(ticks_per_start "$kind")
        if [ -z "${best[$kind]:-}" ] || [ "$ticks" -lt "${best[$kind]}" ]; then best[$kind]=$ticks; fi
    done
done
declare -A ms
for kind in none xms ems file; do
    ms[$kind]=$(awk -v t="${best[$kind]}" -v n="$runs" 'BEGIN { printf "%.1f", t * 54.925 / n }')
    printf '%-5s %6s ms per start, %6s bytes kept while the child runs' "$kind" "${ms[$kind]}" "$(parent_bytes "$kind")"
    if [ "$kind" != none ]; then
        awk -v a="${ms[$kind]}" -v b="${ms[none]}" 'BEGIN { printf ", the swap adds %.1f ms", a - b }'
    fi
    echo
done
