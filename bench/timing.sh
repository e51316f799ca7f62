# shellcheck shell=bash
# Timing and reporting helpers of the comparison scripts, sourced by them.
# Every command is timed the same way: wall clock, process start included,
# best of $runs runs.

# Wall clock in microseconds, in $now: bash's own clock where it has one.
now_us() {
    if [[ -n ${EPOCHREALTIME:-} ]]; then
        now=${EPOCHREALTIME//[!0-9]/}
    else
        now=$(date +%s%6N)
    fi
}

# best_of [--warm] [--quiet] OUT CMD ARGS...: runs the command $runs times
# (default 5) with its output sent to OUT and prints the shortest wall time
# in seconds. --warm runs it once more first, untimed, to bring its files
# into the page cache; --quiet drops its standard error, which is otherwise
# left as it is (not reopened: a reopened /dev/stderr would truncate the
# caller's log when its output and errors go to one file). Exit status 1 is
# "no match" (or "not found in every file"); above 1 is an error.
best_of() {
    local warm=0 quiet=0 out best='' i rc t0
    while [[ $1 == --warm || $1 == --quiet ]]; do
        if [[ $1 == --warm ]]; then warm=1; else quiet=1; fi
        shift
    done
    out=$1
    shift
    if ((warm)); then run_to "$quiet" "$out" "$@" || true; fi
    for ((i = 0; i < ${runs:-5}; i++)); do
        now_us; t0=$now
        rc=0
        run_to "$quiet" "$out" "$@" || rc=$?
        now_us
        if ((rc > 1)); then
            echo "${0##*/}: '$*' exited with $rc" >&2
            return 1
        fi
        if [[ -z $best ]] || ((now - t0 < best)); then best=$((now - t0)); fi
    done
    printf '%d.%06d\n' $((best / 1000000)) $((best % 1000000))
}

# run_to QUIET OUT CMD ARGS...: the command with its output in OUT and, when
# QUIET is 1, its standard error dropped.
run_to() {
    local quiet=$1 out=$2
    shift 2
    if ((quiet)); then "$@" >"$out" 2>/dev/null; else "$@" >"$out"; fi
}

# what, in $what_cmd: on PATH, or where Debian's cssc package keeps it (off
# PATH, behind sccs); empty when it is not installed.
find_what() {
    what_cmd=$(command -v what || true)
    if [[ -z $what_cmd ]]; then
        for candidate in /usr/lib/*/cssc/what /usr/lib/cssc/what /usr/libexec/cssc/what; do
            if [[ -x $candidate ]]; then what_cmd=$candidate; break; fi
        done
    fi
}

# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# verdict VALUE OP LIMIT: "met" or "missed", OP being "<=" or "<".
verdict() {
    awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = (op == "<=" ? v <= l : v < l); print (ok ? "met" : "missed") }'
}

# goal_row NAME VALUE OP LIMIT [NOTE]: one line of a table of goals.
goal_row() {
    local line
    line=$(printf '%-30s %8s  %-8s %-7s %s' "$1" "$2" "$3 $4" "$(verdict "$2" "$3" "$4")" "${5:-}")
    echo "${line%"${line##*[! ]}"}"
}

# goal_header: the heading of that table.
goal_header() { printf '%-30s %8s  %-8s %s\n' "measure" "value" "goal" "result"; }

# print_machine: the processors the figures were taken on.
print_machine() {
    local model
    model=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo 2>/dev/null | head -n 1)
    echo "machine: $(nproc 2>/dev/null || echo '?') processors online, ${model:-CPU model unknown}"
}

# missing NAME PACKAGE WHAT: says that NAME is not installed and what is not
# measured for that.
missing() { echo "$1: not installed (Debian package $2); $3 not measured"; }
