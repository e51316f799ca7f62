// Parsing, packing and comparing cost per text: signatures are parsed for
// every file a tree walk meets, so the parse must stay small and linear.
#include "filever.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char kPlain[] = "@#ACME:2.10#@ Serial port driver";
const char kExtended[] =
    "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver #2";
const char kVerStamp[] = "VerStamp: Network requester 5.20 built 10/05/2000 14:51 -- On BLD01";

void BM_Parse(benchmark::State &state, const char *text) {
    FILEVERINFO info;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileVerParseVersionString(text, FILEVER_INFO_LEVEL, &info));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(BM_Parse, plain, kPlain);
BENCHMARK_CAPTURE(BM_Parse, extended, kExtended);
BENCHMARK_CAPTURE(BM_Parse, verstamp, kVerStamp);

// A description of n bytes: the cost must grow linearly with the text.
void BM_ParseLongDescription(benchmark::State &state) {
    const std::string text = "@#ACME:2.10#@" + std::string(static_cast<std::size_t>(state.range(0)), 'd');
    FILEVERINFO info;
    for (auto _ : state)
        benchmark::DoNotOptimize(FileVerParseVersionString(text.c_str(), FILEVER_INFO_LEVEL, &info));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseLongDescription)->RangeMultiplier(8)->Range(64, 1 << 18)->Complexity(benchmark::oN);

void BM_PackAndCompare(benchmark::State &state) {
    uint32_t word = 0, bits = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileVerCreateModuleVersion(kExtended, &word));
        benchmark::DoNotOptimize(FileVerCompareVersions(kPlain, kExtended, &bits));
    }
}
BENCHMARK(BM_PackAndCompare);

}  // namespace
