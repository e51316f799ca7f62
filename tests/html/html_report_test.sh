#!/usr/bin/env bash
# diff --html rendered in a real browser (headless Chromium, --dump-dom):
# the rows and the counts per kind, lowered versions first, the page's
# script run, and names and texts that hold markup, quotes, control bytes
# and bytes that are not UTF-8 kept as text, never as markup.
#   html_report_test.sh FILEVER
set -euo pipefail
filever=$1
browser=
for candidate in chromium chromium-browser; do
    command -v "$candidate" >/dev/null 2>&1 && { browser=$candidate; break; }
done
[ -n "$browser" ] || { echo "FAIL: chromium is not installed (scripts/install-deps installs it)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$tmp/old" "$tmp/new"
put() { printf '%s' "$3" >"$tmp/$1/$2"; }
put old up.dll '@#ACME:1.2#@ tool'; put new up.dll '@#ACME:1.3#@ tool'
put old down.dll '@#ACME:2.0#@ tool'; put new down.dll '@#ACME:1.9#@ tool'
put old rebuilt.dll 'a @#ACME:1.0#@ tool'; put new rebuilt.dll 'b @#ACME:1.0#@ tool'
put old gone.txt 'retired'
# A hostile name and text: an element, quotes, a control byte, a byte that
# is not UTF-8.
hostile='<img src=x onerror="document.title=1">'$'\x01\xff''.dll'
put old "$hostile" '@#EVIL:1.0#@ <script>document.title=2</script>'
put new "$hostile" '@#EVIL:1.1#@ <script>document.title=2</script>'

status=0
"$filever" diff --html "$tmp/old" "$tmp/new" >"$tmp/page.html" 2>"$tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "diff --html: status $status"
grep -Eq '<[a-z]+ [^>]*(src|href)=|<link|url\(' "$tmp/page.html" && fail "the page refers to something outside it"

# Chromium wants a home and no sandbox as root; its chatter goes to a file.
HOME=$tmp "$browser" --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$tmp/profile" \
    --dump-dom "file://$tmp/page.html" >"$tmp/dom" 2>"$tmp/browser.log" || fail "chromium: $(tail -n 3 "$tmp/browser.log")"

python3 - "$tmp/dom" <<'PY' || failed=1
import re, sys
dom = open(sys.argv[1], encoding="utf-8", errors="replace").read()
problems = []
def check(cond, what):
    if not cond:
        problems.append(what)
kinds = re.findall(r'<tr class="kind-(\w+)" data-kind="\w+"', dom)
check(kinds == ["down", "unstamped", "removed", "up", "up"], "rows in order: %s" % kinds)
for kind, count in (("down", 1), ("unstamped", 1), ("removed", 1), ("up", 2), ("same", 0), ("lost", 0)):
    check(re.search(r'<td id="count-%s">%d</td>' % (kind, count), dom) is not None, "count of %s" % kind)
check('data-script="ready"' in dom, "the page's script ran")
check("<img" not in dom, "a name became an element")
check(dom.count("<script>") == 1, "a text became a script")
check("&lt;img src=x onerror=\"document.title=1\"&gt;\\x01\\xff.dll" in dom, "the hostile name shown as text")
check("&lt;script&gt;document.title=2&lt;/script&gt;" in dom, "the hostile text shown as text")
check(re.search(r"<title>filever diff: [^<]*</title>", dom) is not None, "the title was changed")
for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
PY

[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
