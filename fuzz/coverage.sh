#!/usr/bin/env bash
# Line coverage of the library sources (makecsd/) that the fuzz targets reach
# on their corpora.
#
#   fuzz/coverage.sh                 the seed corpus, fuzz/corpus/<target>
#   fuzz/coverage.sh --grown         the seed corpus and the scratch corpora
#                                    that the fuzz tests grew in build/fuzz
#   fuzz/coverage.sh ROOT...         the seed corpus and every ROOT/<target>
#
# The targets are built with clang's source-based coverage in build/coverage,
# each runs once over every input of its corpora, and the merged profile is
# reported per file of makecsd/ with the total at the end. The corpora are
# only read.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$repo/build/coverage"
targets=(fuzz_parse fuzz_scan fuzz_exe_header fuzz_attributes fuzz_stream fuzz_archive fuzz_answer fuzz_lint)

roots=("$repo/fuzz/corpus")
for arg in "$@"; do
  case "$arg" in
    --grown) roots+=("$repo/build/fuzz/fuzz/corpus") ;;
    -h|--help) sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) roots+=("$(cd "$arg" && pwd)") ;;
  esac
done

# The profile tools must match the compiler's version.
clang_major=$(clang++ -dumpversion | cut -d. -f1)
tool() {
  if command -v "$1-$clang_major" >/dev/null; then echo "$1-$clang_major"; else echo "$1"; fi
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DFILEVER_BUILD_TESTS=OFF -DFILEVER_BUILD_FUZZERS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for target in "${targets[@]}"; do
  # libFuzzer writes new inputs only to its first corpus directory: an empty
  # one of this run's own, so that the corpora given stay as they are.
  corpora=("$profiles/$target.out")
  mkdir -p "${corpora[0]}"
  for root in "${roots[@]}"; do
    if [ -d "$root/$target" ]; then corpora+=("$root/$target"); fi
  done
  inputs=$(find "${corpora[@]:1}" -type f | wc -l)
  echo "$target: $inputs inputs"
  LLVM_PROFILE_FILE="$profiles/$target.profraw" "$build/fuzz/$target" -runs=0 "${corpora[@]}" \
    >"$profiles/$target.log" 2>&1 || { cat "$profiles/$target.log"; exit 1; }
  objects+=(-object "$build/fuzz/$target")
done

"$profdata" merge -sparse "$profiles"/*.profraw -o "$profiles/fuzz.profdata"
# The first -object names the binary that llvm-cov takes as its main one.
"$cov" report "${objects[@]:1}" -instr-profile="$profiles/fuzz.profdata" "$repo/makecsd" | tee "$profiles/report.txt"
awk '$1 == "TOTAL" { print "line coverage of makecsd/: " $10 }' "$profiles/report.txt"
