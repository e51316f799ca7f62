// The content scanner's searches for bytes and its vector code: the searches
// for classes of bytes that run beside the block judging, the kernels that
// skip the blocks where no marker starts and class the bytes of those where
// one does, and the choice of the path whose kernels the scanners use.
//
// The searches are inline in the header, so that they compile into the
// scanner's loops; the kernels are reached through one table of function
// pointers per path, read once per stretch of bytes scanned.
#ifndef FILEVER_SCAN_KERNELS_H
#define FILEVER_SCAN_KERNELS_H

#include "block_masks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The code that finds candidates. All paths give the same answers; the wide
// one is used where the processor has it, unless FILEVER_SCAN_BASELINE=1 is
// set in the environment when the first scanner is made. The portable path
// is never chosen by itself: it is the code that processors without a
// vector unit run as their baseline, kept selectable everywhere so that
// tests and fuzzing run it on any machine.
enum class ScanPath {
    kBaseline,  // 16 bytes at a time (SSE2 on x86-64; the portable code elsewhere)
    kWide,      // 32 bytes at a time (AVX2)
    kPortable,  // plain C++, byte by byte
};

// Whether the processor and the build can run the path: the baseline and
// the portable path always, the wide one where the processor has AVX2.
bool ScanPathAvailable(ScanPath path);
// The path that scanners use from now on; false, and no change, when the
// path is not available. For tests and benchmarks.
bool SetScanPath(ScanPath path);
ScanPath CurrentScanPath();
// The path chosen when nothing was set: the wide one where available, unless
// FILEVER_SCAN_BASELINE is 1. Reads the environment on every call.
ScanPath DefaultScanPath();

namespace scan_kernels {

// ---- Searches for classes of bytes ---------------------------------------
// Sixteen bytes at a time, with the compilers' portable vector types, for the
// searches beside the block code.

using Block = uint8_t __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kBlockSize = sizeof(Block);

// Vectors are passed by reference only: by value, their calling convention
// would depend on the vector unit the code is built for.
inline void LoadBlock(Block &b, const unsigned char *p) { std::memcpy(&b, p, sizeof b); }

template <typename Mask>
inline bool AnySet(const Mask &mask) {
    static_assert(sizeof mask == sizeof(Block));
    uint64_t words[sizeof mask / sizeof(uint64_t)];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Four blocks at a time while none holds a byte of the class, so that a long
// stretch without one costs one test per 64 bytes; then block by block.
template <typename Class>
inline const unsigned char *FindFirstOf(const unsigned char *from, const unsigned char *to) {
    while (to - from >= 4 * kBlockSize &&
           !AnySet(Class::In(from) | Class::In(from + kBlockSize) | Class::In(from + 2 * kBlockSize) |
                   Class::In(from + 3 * kBlockSize)))
        from += 4 * kBlockSize;
    while (to - from >= kBlockSize && !AnySet(Class::In(from)))
        from += kBlockSize;
    while (from < to && !Class::Matches(*from))
        ++from;
    return from;
}

// The first position in [from, to - 1) where `first` is followed by
// `second`, or `to`. One pass, however often `first` alone occurs.
inline const unsigned char *FindPair(const unsigned char *from, const unsigned char *to, unsigned char first,
                                     unsigned char second) {
    if (to - from < 2)
        return to;
    const unsigned char *last = to - 1;
    Block a, b, c, d;
    while (last - from >= 2 * kBlockSize) {
        LoadBlock(a, from);
        LoadBlock(b, from + 1);
        LoadBlock(c, from + kBlockSize);
        LoadBlock(d, from + kBlockSize + 1);
        if (AnySet(((a == first) & (b == second)) | ((c == first) & (d == second))))
            break;
        from += 2 * kBlockSize;
    }
    for (; from < last; ++from)
        if (from[0] == first && from[1] == second)
            return from;
    return to;
}

// A class of bytes: Matches for one byte, In for the 16 bytes at p (a lane
// of all ones for each byte of the class).
struct TerminatorClass {  // NUL, CR or LF
    static bool Matches(unsigned char c) { return c == 0 || c == '\r' || c == '\n'; }
    static auto In(const unsigned char *p) {
        Block b;
        LoadBlock(b, p);
        return (b == 0) | (b == '\r') | (b == '\n');
    }
};
struct ClosingClass {  // the bytes that can stop a closing search
    static bool Matches(unsigned char c) { return c == '#' || c == '@'; }
    static auto In(const unsigned char *p) {
        Block b;
        LoadBlock(b, p);
        return (b == '#') | (b == '@');
    }
};

inline const unsigned char *FindNul(const unsigned char *from, const unsigned char *to) {
    const void *hit = std::memchr(from, 0, static_cast<std::size_t>(to - from));
    return hit != nullptr ? static_cast<const unsigned char *>(hit) : to;
}

// ---- The vector code ------------------------------------------------------
// Two jobs, on blocks of 64 bytes: skip the blocks where no marker starts
// (the two bytes "@#" or "Ve"), and class the bytes of a block that holds one.
// Each path does both; callers guarantee 65 readable bytes for a skip and 64
// for the classes.

// The two-byte starts looked for; the same one twice when only one is.
struct Markers {
    unsigned char first[2];
    unsigned char second[2];
};

using SkipFunction = const unsigned char *(*)(const unsigned char *from, const unsigned char *limit,
                                              const Markers &markers);
using ClassFunction = void (*)(const unsigned char *block, BlockMasks &out);

struct Kernels {
    ScanPath path;      // the path whose kernels these are
    SkipFunction skip;  // the first block start from, from + 64, ... below limit with a marker, or >= limit
    ClassFunction classes;
};

// The kernels of the path in use: the default path's until SetScanPath
// chooses another.
const Kernels *ActiveKernels();

}  // namespace scan_kernels

#endif  // FILEVER_SCAN_KERNELS_H
