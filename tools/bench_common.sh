# What the tools/bench_*.sh scripts share: where the built programs are, a work
# folder that goes away at the end, a clock and the median. Sourced, not run.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Awk prints numbers with a point; bash's printf must read them the same way.
export LC_NUMERIC=C

# The folder of the built host programs: the one given, else bin/ of the build
# folder $TAGWRIGHT_BUILD (a path from the checkout's top; default build).
bench_bin_dir() {
    if [ -n "${1:-}" ]; then
        realpath "$1"
    else
        (cd "$bench_root" && realpath "${TAGWRIGHT_BUILD:-build}/bin")
    fi
}

# Stops the benchmark unless every named program is in folder.
bench_need_programs() {  # folder program...
    local folder=$1 program
    shift
    for program in "$@"; do
        [ -x "$folder/$program" ] || { echo "bench: $folder/$program is missing; build first" >&2; exit 1; }
    done
}

# Stops the benchmark unless every named tool is on the PATH.
bench_need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
    done
}

# Sets work to a new folder, removed when the script ends.
bench_make_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/bench-XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# Microseconds, from bash's own clock: taking the time starts no program.
bench_now_us() { echo "${EPOCHREALTIME/./}"; }

# The median of column (default 1) of the lines on standard input.
bench_median() {  # [column]
    local column=${1:-1}
    sort -g -k "$column,$column" |
        awk -v c="$column" '{ v[NR] = $c } END { printf "%.17g\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The median of microsecond figures on standard input, in milliseconds.
bench_median_ms() { bench_median | awk '{ printf "%.2f", $1 / 1e3 }'; }
