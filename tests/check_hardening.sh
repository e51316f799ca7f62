#!/usr/bin/env bash
# Checks that an optimised build is hardened, from what its ELF files say:
#   - position-independent: ELF type DYN, and for an executable a program
#     interpreter (so it is a PIE, not a shared library);
#   - full RELRO: a GNU_RELRO segment, and symbols bound at start (BIND_NOW),
#     so the whole relocation table can be made read-only;
#   - a stack that is not executable: a GNU_STACK segment without E;
#   - the stack protector: __stack_chk_fail referenced;
#   - fortified calls: some __*_chk function referenced, and no printf-family
#     call left unchecked (the fortified build turns every one of them into
#     its __*_chk form, and both files make such calls).
# Usage: check_hardening.sh EXECUTABLE... -- SHARED_LIBRARY...
set -euo pipefail

command -v readelf >/dev/null || { echo "FAIL: readelf (binutils) is not installed" >&2; exit 1; }

failures=0
fail() {
    echo "FAIL: $1: $2" >&2
    failures=$((failures + 1))
}

check() {
    local file=$1 kind=$2
    [ -f "$file" ] || { fail "$file" "no such file"; return; }
    local header segments dynamic undefined
    header=$(readelf -hW "$file")
    segments=$(readelf -lW "$file")
    dynamic=$(readelf -dW "$file")
    # Undefined dynamic symbols, without their version.
    undefined=$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" && NF >= 8 {sub(/@.*/, "", $8); print $8}')

    grep -Eq '^ *Type: +DYN ' <<<"$header" || fail "$file" "not position-independent (ELF type is not DYN)"
    if [ "$kind" = executable ]; then
        grep -Eq '^ *INTERP ' <<<"$segments" || fail "$file" "no program interpreter: not a position-independent executable"
    fi
    grep -Eq '^ *GNU_RELRO ' <<<"$segments" || fail "$file" "no GNU_RELRO segment"
    grep -Eq '\((FLAGS)\) +.*BIND_NOW|\((FLAGS_1)\) +.*\bNOW\b' <<<"$dynamic" \
        || fail "$file" "symbols are bound lazily (no BIND_NOW): RELRO is only partial"
    local stack
    stack=$(awk '$1 == "GNU_STACK" {print $7}' <<<"$segments")
    if [ -z "$stack" ]; then
        fail "$file" "no GNU_STACK segment: the stack is executable"
    elif [[ $stack == *E* ]]; then
        fail "$file" "the stack is executable (GNU_STACK $stack)"
    fi
    grep -qx '__stack_chk_fail' <<<"$undefined" || fail "$file" "no stack protector (__stack_chk_fail is not referenced)"
    grep -Eqx '__[a-z0-9_]+_chk' <<<"$(grep -vx '__stack_chk_fail' <<<"$undefined")" \
        || fail "$file" "no fortified call (no __*_chk function is referenced)"
    local unchecked
    unchecked=$(grep -Ex 'v?(printf|fprintf|sprintf|snprintf|dprintf)' <<<"$undefined" | tr '\n' ' ' || true)
    [ -z "$unchecked" ] || fail "$file" "unfortified calls: $unchecked"
}

kind=executable
for arg in "$@"; do
    if [ "$arg" = -- ]; then
        kind=library
        continue
    fi
    check "$arg" "$kind"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures hardening check(s) failed" >&2
    exit 1
fi
echo "hardening checks passed: $*"
