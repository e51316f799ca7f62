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

# best_of [--warm] [--quiet] [--before SETUP] OUT CMD ARGS...: runs the
# command $runs times (default 5) with its output sent to OUT and prints the
# shortest wall time in seconds. --warm runs it once more first, untimed, to
# bring its files into the page cache; --quiet drops its standard error,
# which is otherwise left as it is (not reopened: a reopened /dev/stderr
# would truncate the caller's log when its output and errors go to one file);
# --before runs SETUP (a command without arguments) ahead of every run, the
# warm one too, outside the timing: to give each run a fresh directory, say.
# Exit status 1 is "no match" (or "not found in every file"); above 1 is an
# error.
best_of() {
    local warm=0 quiet=0 before=: out best='' i rc t0
    while [[ $1 == --warm || $1 == --quiet || $1 == --before ]]; do
        case $1 in
            --warm) warm=1 ;;
            --quiet) quiet=1 ;;
            --before) before=$2; shift ;;
        esac
        shift
    done
    out=$1
    shift
    if ((warm)); then
        "$before"
        run_to "$quiet" "$out" "$@" || true
    fi
    for ((i = 0; i < ${runs:-5}; i++)); do
        "$before"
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

# find_make_module BUILD_DIR: the tests' make_module, which writes the
# modules of bench/make_tree.py, in $make_module (FILEVER_MAKE_MODULE, or
# BUILD_DIR/tests/make_module, or that of build/test or build/hardened), and
# the arguments that hand it to make_tree.py in $module_args; says which it
# is, or that there is none and every signed file will be a plain file.
# shellcheck disable=SC2034  # module_args is read by the scripts that source this
find_make_module() {
    local candidate
    make_module=${FILEVER_MAKE_MODULE:-}
    if [[ -z $make_module ]]; then
        for candidate in "$1/tests/make_module" build/test/tests/make_module build/hardened/tests/make_module; do
            if [[ -x $candidate ]]; then make_module=$candidate; break; fi
        done
    fi
    module_args=()
    if [[ -n $make_module ]]; then
        echo "modules written by: $make_module"
        module_args=(--make-module "$make_module")
    else
        echo "${0##*/}: no make_module found (build the test preset); the signed files are all plain files"
    fi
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

# print_load WHEN: the load averages of the machine (1, 5 and 15 minutes),
# which a ratio of two runs with many workers is sensitive to.
print_load() {
    local averages
    read -r -a averages </proc/loadavg 2>/dev/null || averages=('?' '?' '?')
    echo "load $1: ${averages[0]} ${averages[1]} ${averages[2]} (1, 5, 15 minutes)"
}

# missing NAME PACKAGE WHAT: says that NAME is not installed and what is not
# measured for that.
missing() { echo "$1: not installed (Debian package $2); $3 not measured"; }
