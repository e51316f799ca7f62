#!/usr/bin/env bash
# The filever command loads libarchive only when show --archives asks for
# archives: a run without it loads neither libarchive nor its libraries,
# and a run with it loads libarchive, as the dynamic loader reports
# (LD_DEBUG=files, on standard error).
# Usage: lazy_archive_test.sh FILEVER
set -euo pipefail

filever=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'head\0@#ACME:1.2#@ plain\0' >"$work/plain"

failures=0
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}

LD_DEBUG=files "$filever" show "$work/plain" >"$work/out" 2>"$work/plain.log" || fail "show: status $?"
if grep -q 'file=libarchive' "$work/plain.log"; then
    fail "show without --archives loads libarchive"
fi
if grep -q 'file=liblzma' "$work/plain.log"; then
    fail "show without --archives loads liblzma"
fi
LD_DEBUG=files "$filever" show --archives "$work/plain" >"$work/out" 2>"$work/archives.log" \
    || fail "show --archives: status $?"
grep -q 'file=libarchive' "$work/archives.log" || fail "show --archives does not load libarchive"
grep -q 'file=liblzma' "$work/archives.log" || fail "show --archives does not load liblzma"
grep -q 'ACME' "$work/out" || fail "show --archives does not show the plain file's text"

if ((failures != 0)); then
    exit 1
fi
echo "libarchive is loaded for show --archives only"
