// Stream lookups against file lookups on the same bytes. An archive's member
// reaches the library as a stream (FileVerGetVersionStringFromStreamCtx,
// FileVerEnumVersionStringsFromStreamCtx), a file on disk through its path
// (FileVerGetVersionStringFromFileCtx, FileVerEnumVersionStringsCtx); per
// byte the stream must cost no more than the file.
//   stream_benchmark --large FILE --tree DIR [benchmark flags]
// FILE is one large file (bench/compare_stream.sh writes 256 MiB of random
// bytes without "@#"), DIR a tree of many small files (bench/make_tree.py).
// The files are looked up by path and must be in the page cache; the streams
// are the same bytes, read into memory beforehand and handed over by a read
// function that copies them out. Each benchmark reports the bytes per second,
// the bytes of one pass ("bytes") and, as "found", the lookups that found a
// text (get) or the texts handed over (enum) in one pass. Every
// benchmark adds a "min" statistic to its repetitions: the best of them.
#include "filever.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Input {
    std::string path;
    std::vector<unsigned char> bytes;
};

// Bytes in memory, handed out as a stream.
struct MemoryStream {
    const unsigned char *data;
    std::size_t size;
    std::size_t at;
};

uint32_t ReadMemory(void *stream, void *buffer, uint32_t cbBuffer, uint32_t *pcbRead) {
    auto &s = *static_cast<MemoryStream *>(stream);
    const std::size_t n = std::min<std::size_t>(cbBuffer, s.size - s.at);
    std::memcpy(buffer, s.data + s.at, n);
    s.at += n;
    *pcbRead = static_cast<uint32_t>(n);
    return 0;
}

int CountText(void *user, const FILEVERTEXT *) {
    ++*static_cast<int64_t *>(user);
    return 1;
}

bool Load(const std::string &path, std::vector<Input> &inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    inputs.push_back({path, std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})});
    return !in.bad();
}

// Whether a file lookup code is an answer (a text, none, or one that does
// not parse) rather than a failure of the benchmark's input.
bool IsAnswer(uint32_t rc) {
    return rc == FILEVER_OK || rc == FILEVER_ERROR_NOT_FOUND || rc == FILEVER_ERROR_MALFORMED ||
           rc == FILEVER_ERROR_FORMAT_LEVEL;
}

enum class Op { kGet, kEnum };
enum class Via { kFile, kStream };

// One pass over the inputs; returns the lookups that found a text (get) or
// the texts handed over (enum), or -1 after a failure.
int64_t Pass(FILEVERCONTEXT &context, const std::vector<Input> &inputs, Op op, Via via) {
    int64_t found = 0;
    for (const Input &input : inputs) {
        MemoryStream stream{input.bytes.data(), input.bytes.size(), 0};
        char text[4096];
        uint32_t size = sizeof text;
        uint32_t rc;
        if (op == Op::kGet) {
            rc = via == Via::kFile
                     ? FileVerGetVersionStringFromFileCtx(&context, input.path.c_str(), text, &size)
                     : FileVerGetVersionStringFromStreamCtx(&context, ReadMemory, &stream, text, &size);
            found += rc == FILEVER_OK || rc == FILEVER_ERROR_MALFORMED || rc == FILEVER_ERROR_FORMAT_LEVEL;
        } else {
            rc = via == Via::kFile ? FileVerEnumVersionStringsCtx(&context, input.path.c_str(), CountText, &found)
                                   : FileVerEnumVersionStringsFromStreamCtx(&context, ReadMemory, &stream,
                                                                            CountText, &found);
        }
        if (!IsAnswer(rc)) {
            std::fprintf(stderr, "stream_benchmark: %s: lookup returned %u\n", input.path.c_str(),
                         static_cast<unsigned>(rc));
            return -1;
        }
    }
    return found;
}

void BM_Lookup(benchmark::State &state, const std::vector<Input> *inputs, Op op, Via via) {
    auto context = std::make_unique<FILEVERCONTEXT>();
    FileVerInitContext(context.get());
    int64_t bytes = 0;
    for (const Input &input : *inputs) bytes += static_cast<int64_t>(input.bytes.size());
    int64_t found = 0;
    for (auto _ : state) {
        found = Pass(*context, *inputs, op, via);
        if (found < 0) {
            state.SkipWithError("a lookup failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["found"] = static_cast<double>(found);
    state.counters["files"] = static_cast<double>(inputs->size());
    state.counters["bytes"] = static_cast<double>(bytes);
}

int Usage() {
    std::fputs("usage: stream_benchmark --large FILE --tree DIR [benchmark flags]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    std::string large;
    std::string tree;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--large" || arg == "--tree") && i + 1 < argc)
            (arg == "--large" ? large : tree) = argv[++i];
        else
            return Usage();
    }
    if (large.empty() || tree.empty()) return Usage();

    static std::vector<Input> bigFile;
    static std::vector<Input> smallFiles;
    if (!Load(large, bigFile)) {
        std::perror(large.c_str());
        return 1;
    }
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(tree, error))
        if (entry.is_regular_file()) paths.push_back(entry.path().string());
    if (error || paths.empty()) {
        std::fprintf(stderr, "stream_benchmark: %s: no files to read\n", tree.c_str());
        return 1;
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string &path : paths) {
        if (!Load(path, smallFiles)) {
            std::perror(path.c_str());
            return 1;
        }
    }

    const auto best = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
    const struct {
        const char *name;
        const std::vector<Input> *inputs;
    } sets[] = {{"large", &bigFile}, {"tree", &smallFiles}};
    for (const auto &set : sets) {
        for (const Op op : {Op::kGet, Op::kEnum}) {
            for (const Via via : {Via::kFile, Via::kStream}) {
                const std::string name = std::string(op == Op::kGet ? "get/" : "enum/") +
                                         (via == Via::kFile ? "file/" : "stream/") + set.name;
                benchmark::RegisterBenchmark(name.c_str(), BM_Lookup, set.inputs, op, via)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->ComputeStatistics("min", best);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
