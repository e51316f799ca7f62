// Throughput and memory of the file content scanner, SearchFileForVersionString.
// It makes its own input files and times the scanner on them:
//   scan_bench random FILE SIZE     pseudo-random bytes with no "@#" anywhere, so a
//                                   search must read the whole file and find nothing
//   scan_bench flood FILE SIZE      "@#A:" repeated: a signature start every 4 bytes
//   scan_bench pattern FILE SIZE TEXT
//                                   TEXT repeated; it takes the escapes \n, \r, \t, \0,
//                                   \\ and \xHH, so that contents made to be slow can be written
//   scan_bench read FILE [REPEAT]   only reads the file in the library's read-size
//                                   chunks: the floor that the read size sets
//   scan_bench core FILE MODE CHUNK [REPEAT]
//                                   the scanner core alone, fed reads of CHUNK bytes;
//                                   MODE 2 is a signature search with the side look
//                                   for "VerStamp:" (prints as scan does)
//   scan_bench all FILE [REPEAT]   every text of the file, FileVerEnumVersionStrings;
//                                   prints as scan does, found= being the number of texts
//   scan_bench scan FILE [MODE] [REPEAT]
//                                   runs the search REPEAT times (default 5) and prints
//                                   one line: seconds=BEST found=FLAG maxrss_kib=PEAK
//                                   (best wall time, found flag, peak resident set)
// SIZE takes a K, M or G suffix (powers of 1024). bench/compare_scan.sh drives it
// and sets the results against cat, grep and what.
#include "content_scanner.h"
#include "context.h"
#include "file_scan.h"
#include "host_ops.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

int Usage() {
    std::fputs("usage: scan_bench random FILE SIZE\n"
               "       scan_bench flood FILE SIZE\n"
               "       scan_bench pattern FILE SIZE TEXT\n"
               "       scan_bench read FILE [REPEAT]\n"
               "       scan_bench core FILE MODE CHUNK [REPEAT]\n"
               "       scan_bench scan FILE [MODE] [REPEAT]\n"
               "       scan_bench all FILE [REPEAT]\n"
               "SIZE takes a K, M or G suffix (powers of 1024)\n",
               stderr);
    return 2;
}

// Decimal digits only, no sign or blanks; false on anything else or overflow.
bool ParseNumber(const char *text, unsigned long long &value, const char **end) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char *stop = nullptr;
    value = std::strtoull(text, &stop, 10);
    *end = stop;
    return errno == 0;
}

bool ParseSize(const char *text, uint64_t &size) {
    unsigned long long n = 0;
    const char *end = nullptr;
    if (!ParseNumber(text, n, &end)) return false;
    unsigned shift = 0;
    switch (*end) {
        case '\0': break;
        case 'k': case 'K': shift = 10; ++end; break;
        case 'm': case 'M': shift = 20; ++end; break;
        case 'g': case 'G': shift = 30; ++end; break;
        default: return false;
    }
    if (*end != '\0' || n > (UINT64_MAX >> shift)) return false;
    size = static_cast<uint64_t>(n) << shift;
    return true;
}

bool ParseUnsigned(const char *text, uint32_t &value) {
    unsigned long long n = 0;
    const char *end = nullptr;
    if (!ParseNumber(text, n, &end) || *end != '\0' || n > UINT32_MAX) return false;
    value = static_cast<uint32_t>(n);
    return true;
}

// Writes SIZE bytes, produced a chunk at a time by fill(buffer, count, offset).
template <typename Fill>
int WriteFile(const char *path, uint64_t size, Fill &&fill) {
    std::FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    std::vector<unsigned char> buffer(kWriteChunk);
    for (uint64_t offset = 0; offset < size;) {
        const auto count = static_cast<std::size_t>(std::min<uint64_t>(kWriteChunk, size - offset));
        fill(buffer.data(), count, offset);
        if (std::fwrite(buffer.data(), 1, count, file) != count) {
            std::perror(path);
            std::fclose(file);
            return 1;
        }
        offset += count;
    }
    if (std::fclose(file) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}

// splitmix64 from a fixed seed, so every run writes the same bytes. After the
// fill every '#' that follows an '@' becomes '$'; '$' is neither '@' nor '#',
// so the change makes no new pair. The previous chunk's last byte is kept to
// break a pair that straddles two chunks.
class RandomFill {
public:
    void operator()(unsigned char *data, std::size_t count, uint64_t) {
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            const uint64_t word = Next();
            std::memcpy(data + i, &word, 8);
        }
        if (i < count) {
            const uint64_t word = Next();
            std::memcpy(data + i, &word, count - i);
        }
        if (last_ == '@' && data[0] == '#') data[0] = '$';
        unsigned char *const end = data + count;
        for (unsigned char *at = data;
             (at = static_cast<unsigned char *>(std::memchr(at, '@', static_cast<std::size_t>(end - at)))) != nullptr;
             ++at) {
            if (at + 1 < end && at[1] == '#') at[1] = '$';
        }
        last_ = end[-1];
    }

private:
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    uint64_t state_ = 0x5EED5EED5EED5EEDu;
    unsigned char last_ = 0;
};

void FloodFill(unsigned char *data, std::size_t count, uint64_t offset) {
    static constexpr char kPattern[] = "@#A:";
    for (std::size_t i = 0; i < count; ++i) data[i] = static_cast<unsigned char>(kPattern[(offset + i) % 4]);
}

// TEXT with its escapes replaced by the bytes they stand for; false on an
// unknown or cut escape.
bool Unescape(const char *text, std::string &out) {
    for (const char *at = text; *at != '\0'; ++at) {
        if (*at != '\\') {
            out.push_back(*at);
            continue;
        }
        switch (*++at) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case '0': out.push_back('\0'); break;
            case '\\': out.push_back('\\'); break;
            case 'x': {
                unsigned value = 0;
                for (int i = 0; i < 2; ++i) {
                    const char c = *++at;
                    const char *digits = "0123456789abcdef";
                    const char *d = c != '\0' ? std::strchr(digits, c | 0x20) : nullptr;
                    if (d == nullptr) return false;
                    value = value * 16 + static_cast<unsigned>(d - digits);
                }
                out.push_back(static_cast<char>(value));
                break;
            }
            default: return false;
        }
    }
    return !out.empty();
}

// Reads the file through the host layer as the scanner does, scanning nothing.
uint32_t ReadOnly(const char *path, uint32_t *found, uint32_t) {
    *found = 0;
    HostFile file;
    if (const uint32_t rc = file.Open(path); rc != 0)
        return rc;
    file.AdviseSequential();
    for (uint64_t offset = 0;;) {
        uint32_t delivered = 0;
        if (const uint32_t rc = file.ReadAt(offset, ClassicContext().cBuf(), kReadChunkSize, &delivered); rc != 0)
            return rc;
        if (delivered == 0)
            return 0;
        offset += delivered;
    }
}

// The core fed by reads of g_coreChunk bytes; mode 2 adds the side look.
std::size_t g_coreChunk = kReadChunkSize;
uint32_t CoreOnly(const char *path, uint32_t *found, uint32_t mode) {
    *found = 0;
    HostFile file;
    if (const uint32_t rc = file.Open(path); rc != 0)
        return rc;
    file.AdviseSequential();
    static std::vector<unsigned char> buffer;
    buffer.resize(g_coreChunk);
    static char side[kVersionBufSize];
    ContentScanner scanner(mode == 2 ? kSearchSignature : mode, ClassicContext().cVersionBuf,
                           mode == 2 ? side : nullptr);
    for (uint64_t offset = 0;;) {
        uint32_t delivered = 0;
        const auto want = static_cast<uint32_t>(std::min<std::size_t>(g_coreChunk, UINT32_MAX));
        if (const uint32_t rc = file.ReadAt(offset, buffer.data(), want, &delivered); rc != 0)
            return rc;
        offset += delivered;
        if (delivered == 0) {
            scanner.Finish();
            break;
        }
        if (scanner.Feed(buffer.data(), delivered))
            break;
    }
    *found = scanner.Found() ? 1u : mode == 2 && scanner.VerStampFound() ? 2u : 0u;
    return 0;
}

// Every text of the file; *found is how many (at most UINT32_MAX).
uint32_t EveryText(const char *path, uint32_t *found, uint32_t) {
    *found = 0;
    const auto count = [](void *user, const FILEVERTEXT *) {
        uint32_t &n = *static_cast<uint32_t *>(user);
        n += n != UINT32_MAX ? 1 : 0;
        return 1;
    };
    const uint32_t rc = FileVerEnumVersionStrings(path, count, found);
    return rc == FILEVER_ERROR_NOT_FOUND ? 0 : rc;
}

template <typename Search>
int Time(Search search, const char *path, uint32_t mode, uint32_t repeat) {
    double best = 0;
    uint32_t found = 0;
    for (uint32_t i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const uint32_t rc = search(path, &found, mode);
        const auto stop = std::chrono::steady_clock::now();
        if (rc != 0) {
            std::fprintf(stderr, "scan_bench: %s: the search returned %u\n", path, static_cast<unsigned>(rc));
            return 1;
        }
        const double seconds = std::chrono::duration<double>(stop - start).count();
        if (i == 0 || seconds < best) best = seconds;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("seconds=%.6f found=%u maxrss_kib=%ld\n", best, static_cast<unsigned>(found), usage.ru_maxrss);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return Usage();
    const std::string_view command = argv[1];
    const char *path = argv[2];
    if (command == "random" || command == "flood") {
        uint64_t size = 0;
        if (argc != 4 || !ParseSize(argv[3], size)) return Usage();
        if (command == "flood") return WriteFile(path, size, FloodFill);
        return WriteFile(path, size, RandomFill{});
    }
    if (command == "pattern") {
        uint64_t size = 0;
        std::string text;
        if (argc != 5 || !ParseSize(argv[3], size) || !Unescape(argv[4], text)) return Usage();
        return WriteFile(path, size, [&text](unsigned char *data, std::size_t count, uint64_t offset) {
            for (std::size_t i = 0; i < count; ++i)
                data[i] = static_cast<unsigned char>(text[(offset + i) % text.size()]);
        });
    }
    if (command == "scan") {
        uint32_t mode = kSearchSignature;
        uint32_t repeat = 5;
        if (argc > 5 || (argc > 3 && !ParseUnsigned(argv[3], mode)) ||
            (argc > 4 && (!ParseUnsigned(argv[4], repeat) || repeat == 0)))
            return Usage();
        const auto scan = [](const char *name, uint32_t *found, uint32_t searchMode) {
            const SourceText got =
                SearchFileContent(ClassicContext(), name, searchMode, kReadChunkSize, ClassicContext().cVersionBuf);
            *found = got.Found() ? 1u : 0u;
            return got.code;
        };
        return Time(scan, path, mode, repeat);
    }
    if (command == "core") {
        uint32_t mode = 0;
        uint32_t chunk = 0;
        uint32_t repeat = 5;
        if (argc < 5 || argc > 6 || !ParseUnsigned(argv[3], mode) || mode > 2 || !ParseUnsigned(argv[4], chunk) ||
            chunk == 0 || (argc > 5 && (!ParseUnsigned(argv[5], repeat) || repeat == 0)))
            return Usage();
        g_coreChunk = chunk;
        return Time(CoreOnly, path, mode, repeat);
    }
    if (command == "all") {
        uint32_t repeat = 5;
        if (argc > 4 || (argc > 3 && (!ParseUnsigned(argv[3], repeat) || repeat == 0)))
            return Usage();
        return Time(EveryText, path, 0, repeat);
    }
    if (command == "read") {
        uint32_t repeat = 5;
        if (argc > 4 || (argc > 3 && (!ParseUnsigned(argv[3], repeat) || repeat == 0)))
            return Usage();
        return Time(ReadOnly, path, 0, repeat);
    }
    return Usage();
}
