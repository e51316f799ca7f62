#!/usr/bin/env bash
# show --sbom=cyclonedx checked against the official CycloneDX 1.6 JSON
# schema: over a tree, ZIP and tar.xz archives (with --archives), and names
# that hold markup, quotes, control bytes and bytes that are not UTF-8; and
# two runs at the same SOURCE_DATE_EPOCH give the same document.
#   sbom_schema_test.sh FILEVER VALIDATORS_DIR
set -euo pipefail
filever=$1
validators=$2
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$tmp/tree/bin" "$tmp/tree/doc"
printf '\0@#ACME:1.2#@ tool\0' >"$tmp/tree/bin/tool.dll"
printf 'x@#ACME:4.2.17#@ extended\0' >"$tmp/tree/bin/third.dll"
printf 'plain words\n' >"$tmp/tree/doc/readme.txt"
printf '\0VerStamp: 3.1 requester\0' >"$tmp/tree/bin/stamped.bin"
# Hostile names: markup, quotes, a control byte, a byte that is not UTF-8.
printf '@#EVIL:1.0#@ <script>alert(1)</script> "q"' >"$tmp/tree/<script>alert(1)<"$'\x01'">.dll"
printf '@#ACME:2.0#@ caf\xe9' >"$tmp/tree/caf"$'\xe9'"\".dll"
python3 - "$tmp" <<'PY'
import io, sys, tarfile, zipfile
root = sys.argv[1]
members = {"m/tool.dll": b"\0@#ACME:1.3#@ zipped\0", "m/none.txt": b"nothing",
           "m/<b>\x01.dll": b"@#ACME:1.0#@ <b>"}
with zipfile.ZipFile(root + "/tree/pack.zip", "w") as z:
    for name, data in members.items():
        z.writestr(name, data)
with tarfile.open(root + "/pack.tar.xz", "w:xz") as t:
    for name, data in members.items():
        info = tarfile.TarInfo(name)
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))
PY

run() {
    local out=$1
    shift
    local status=0
    SOURCE_DATE_EPOCH=1700000000 "$filever" show --sbom=cyclonedx "$@" >"$out" || status=$?
    [ "$status" -eq 0 ] || fail "filever show --sbom=cyclonedx $*: status $status"
}
run "$tmp/tree.json" -r --hash "$tmp/tree"
run "$tmp/archives.json" -r --hash --archives "$tmp/tree" "$tmp/pack.tar.xz"
run "$tmp/plain.json" -r "$tmp/tree"
run "$tmp/again.json" -r --hash "$tmp/tree"
cmp -s "$tmp/tree.json" "$tmp/again.json" || fail "two runs at the same SOURCE_DATE_EPOCH differ"

if ! node "$here/validate_cyclonedx.js" "$validators" "$tmp/tree.json" "$tmp/archives.json" "$tmp/plain.json"; then
    fail "a document is not valid CycloneDX 1.6"
fi

# What the documents say: checked by reading them back.
python3 - "$tmp" <<'PY' || failed=1
import base64, json, sys
root = sys.argv[1]
tree = json.load(open(root + "/tree.json"))
archives = json.load(open(root + "/archives.json"))
problems = []
def check(cond, what):
    if not cond:
        problems.append(what)
check(tree["metadata"]["timestamp"] == "2023-11-14T22:13:20Z", "timestamp from SOURCE_DATE_EPOCH")
check(tree["metadata"]["tools"]["components"][0]["name"] == "filever", "the tool")
names = {c["name"]: c for c in tree["components"]}
# pack.zip stores its members, so without --archives its bytes answer too.
check(len(names) == 6, "one component per file with an answer: %s" % sorted(names))
tool = names.get(root + "/tree/bin/tool.dll", {})
check(tool.get("version") == "1.2" and tool.get("supplier", {}).get("name") == "ACME", "version and supplier")
check(tool.get("evidence", {}).get("occurrences", [{}])[0].get("offset") == 1, "evidence of the offset")
check(tool.get("hashes", [{}])[0].get("alg") == "SHA-256", "the hash")
third = names.get(root + "/tree/bin/third.dll", {})
props = {p["name"]: p["value"] for p in third.get("properties", [])}
check(props.get("filever:text") == "@#ACME:4.2.17#@ extended", "the text as a property")
# The name that is not UTF-8 keeps its bytes in a property of its own.
exact = [c for c in tree["components"]
         if any(p["name"] == "filever:name_base64" for p in c.get("properties", []))]
check(len(exact) == 1 and base64.b64decode(
    [p["value"] for p in exact[0]["properties"] if p["name"] == "filever:name_base64"][0]).endswith(b"caf\xe9\".dll"),
    "the exact bytes of a name that is not UTF-8")
check(any(c["name"].endswith("<script>alert(1)<\x01>.dll") for c in tree["components"]), "the hostile name, as text")
packs = [c for c in archives["components"] if "components" in c]
check(len(packs) == 2, "each archive a component with its members")
for pack in packs:
    check(sorted(m["name"] for m in pack["components"]) == ["m/<b>\x01.dll", "m/tool.dll"], "the members")
for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
PY

[ "$failed" -eq 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
