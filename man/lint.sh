#!/bin/sh
# Formats each manual page with groff's man macros and every warning on, and
# fails when groff says anything about any of them.
#   lint.sh PAGE...
if ! command -v groff >/dev/null 2>&1; then
    echo "man_lint: groff is not installed (Debian package groff-base)" >&2
    exit 1
fi
status=0
for page in "$@"; do
    if ! out=$(groff -man -ww -z "$page" 2>&1) || [ -n "$out" ]; then
        printf '%s: groff says:\n%s\n' "$page" "$out" >&2
        status=1
    fi
done
exit $status
