// The content scanner's kernels on each path, and the choice of the path in
// use (scan_kernels.h).
#include "scan_kernels.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define FILEVER_SCAN_X86 1
#endif

using scan_kernels::Kernels;
using scan_kernels::Markers;

namespace {

// The portable path: plain C++, byte by byte. It is the baseline of
// processors without an x86 vector unit, and a path of its own everywhere.

const unsigned char *SkipPortable(const unsigned char *from, const unsigned char *limit, const Markers &m) {
    for (; from < limit; from += 64)
        for (int i = 0; i < 64; ++i)
            if ((from[i] == m.first[0] && from[i + 1] == m.second[0]) ||
                (from[i] == m.first[1] && from[i + 1] == m.second[1]))
                return from;
    return from;
}

void ClassesPortable(const unsigned char *block, BlockMasks &m) {
    m = BlockMasks{};
    for (int k = 0; k < 64; ++k) {
        const unsigned char c = block[63 - k];
        const uint64_t bit = uint64_t{1} << k;
        m.at |= c == '@' ? bit : 0;
        m.hash |= c == '#' ? bit : 0;
        m.colon |= c == ':' ? bit : 0;
        m.high |= c >= 0x80 ? bit : 0;
        m.terminator |= c == 0 || c == '\r' || c == '\n' ? bit : 0;
        m.vee |= c == 'V' ? bit : 0;
        m.ee |= c == 'e' ? bit : 0;
    }
}

constexpr Kernels kPortableKernels = {ScanPath::kPortable, SkipPortable, ClassesPortable};

#if FILEVER_SCAN_X86

// The 16 bytes in reverse order, so that the byte mask comes out with bit k
// for byte 15 - k.
inline __m128i Reverse(__m128i x) {
    x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
    x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

inline uint64_t Bits16(__m128i x) { return static_cast<uint16_t>(_mm_movemask_epi8(x)); }

const unsigned char *SkipBaseline(const unsigned char *from, const unsigned char *limit, const Markers &m) {
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(m.first[0]));
    const __m128i s0 = _mm_set1_epi8(static_cast<char>(m.second[0]));
    const __m128i f1 = _mm_set1_epi8(static_cast<char>(m.first[1]));
    const __m128i s1 = _mm_set1_epi8(static_cast<char>(m.second[1]));
    for (; from < limit; from += 64) {
        __m128i any = _mm_setzero_si128();
        for (int i = 0; i < 64; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i + 1));
            any = _mm_or_si128(any, _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(b, s0)),
                                                 _mm_and_si128(_mm_cmpeq_epi8(a, f1), _mm_cmpeq_epi8(b, s1))));
        }
        if (_mm_movemask_epi8(any) != 0)
            return from;
    }
    return from;
}

void ClassesBaseline(const unsigned char *block, BlockMasks &out) {
    // Built in a local: the block's bytes may alias `out`, which would send
    // every step through memory.
    BlockMasks m{};
    for (int j = 0; j < 4; ++j) {
        // Bytes 48 - 16j to 63 - 16j become bits 16j to 16j + 15.
        const __m128i x = Reverse(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 48 - 16 * j)));
        const int shift = 16 * j;
        m.at |= Bits16(_mm_cmpeq_epi8(x, _mm_set1_epi8('@'))) << shift;
        m.hash |= Bits16(_mm_cmpeq_epi8(x, _mm_set1_epi8('#'))) << shift;
        m.colon |= Bits16(_mm_cmpeq_epi8(x, _mm_set1_epi8(':'))) << shift;
        m.high |= Bits16(x) << shift;
        m.terminator |= Bits16(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_setzero_si128()),
                                            _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')),
                                                         _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')))))
                        << shift;
        m.vee |= Bits16(_mm_cmpeq_epi8(x, _mm_set1_epi8('V'))) << shift;
        m.ee |= Bits16(_mm_cmpeq_epi8(x, _mm_set1_epi8('e'))) << shift;
    }
    out = m;
}

// The wide path: the same work 32 bytes at a time, compiled for AVX2 alone
// so that the rest of the library runs on any x86-64.
#define FILEVER_AVX2 __attribute__((target("avx2")))

// Each byte compared with each marker: for markers whose first bytes share
// their low four bits.
FILEVER_AVX2 const unsigned char *SkipWideCompared(const unsigned char *from, const unsigned char *limit,
                                                   const Markers &m) {
    const __m256i f0 = _mm256_set1_epi8(static_cast<char>(m.first[0]));
    const __m256i s0 = _mm256_set1_epi8(static_cast<char>(m.second[0]));
    const __m256i f1 = _mm256_set1_epi8(static_cast<char>(m.first[1]));
    const __m256i s1 = _mm256_set1_epi8(static_cast<char>(m.second[1]));
    for (; from < limit; from += 64) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 1));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 32));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 33));
        const __m256i hit0 =
            _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a0, f0), _mm256_cmpeq_epi8(b0, s0)),
                            _mm256_and_si256(_mm256_cmpeq_epi8(a0, f1), _mm256_cmpeq_epi8(b0, s1)));
        const __m256i hit1 =
            _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a1, f0), _mm256_cmpeq_epi8(b1, s0)),
                            _mm256_and_si256(_mm256_cmpeq_epi8(a1, f1), _mm256_cmpeq_epi8(b1, s1)));
        if (!_mm256_testz_si256(_mm256_or_si256(hit0, hit1), _mm256_or_si256(hit0, hit1)))
            return from;
    }
    return from;
}

FILEVER_AVX2 const unsigned char *SkipWide(const unsigned char *from, const unsigned char *limit,
                                           const Markers &m) {
    if (((m.first[0] & 15) == (m.first[1] & 15) && m.first[0] != m.first[1]) || m.first[0] >= 0x80 ||
        m.first[1] >= 0x80)
        return SkipWideCompared(from, limit, m);
    // The markers by the low four bits of their first bytes, which differ
    // and lie below 0x80:
    // a byte below 0x80 starts a marker exactly when it equals `firsts` at
    // its low four bits and the byte behind it equals `seconds` there (0xFF,
    // no such byte, for the rest); the shuffle gives 0 for a byte of 0x80 or
    // more, which starts no marker. Half the work of comparing each byte
    // with each marker.
    alignas(16) unsigned char firsts[16], seconds[16];
    std::memset(firsts, 0xFF, sizeof firsts);
    std::memset(seconds, 0xFF, sizeof seconds);
    for (int i = 0; i < 2; ++i) {
        firsts[m.first[i] & 15] = m.first[i];
        seconds[m.first[i] & 15] = m.second[i];
    }
    const __m256i f = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(firsts)));
    const __m256i s = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(seconds)));
    for (; from < limit; from += 64) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 1));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 32));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 33));
        const __m256i hit0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(f, a0), a0),
                                              _mm256_cmpeq_epi8(_mm256_shuffle_epi8(s, a0), b0));
        const __m256i hit1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(f, a1), a1),
                                              _mm256_cmpeq_epi8(_mm256_shuffle_epi8(s, a1), b1));
        const __m256i any = _mm256_or_si256(hit0, hit1);
        if (!_mm256_testz_si256(any, any))
            return from;
    }
    return from;
}

// The line ends NUL, LF and CR by their low four bits: a byte below 0x80 is
// one exactly when it equals this table's entry for its low four bits (0xFF,
// no such byte, for the rest); the shuffle gives 0 for a byte of 0x80 or
// more, which equals none of those.
alignas(32) constexpr unsigned char kTerminatorByLowBits[32] = {
    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, '\n', 0xFF, 0xFF, '\r', 0xFF, 0xFF,
    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, '\n', 0xFF, 0xFF, '\r', 0xFF, 0xFF};

// Reverses the bytes within each 16-byte lane.
alignas(32) constexpr unsigned char kReverseLanes[32] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                                         15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// Each byte of the class, once per byte: the constants are read from memory,
// as the kernel is a call of its own and cannot keep them in registers. The
// '@' bytes are followed by the ':' bytes, never by the '#' bytes, so that
// the table holds no "@#" for a scan of the library's own bytes to find.
struct WideConstants {
    alignas(32) unsigned char at[32], colon[32], hash[32], vee[32], ee[32];
    alignas(32) unsigned char terminator[32];  // kTerminatorByLowBits
};
constexpr WideConstants MakeWideConstants() {
    WideConstants c{};
    for (int i = 0; i < 32; ++i) {
        c.at[i] = '@';
        c.hash[i] = '#';
        c.colon[i] = ':';
        c.vee[i] = 'V';
        c.ee[i] = 'e';
        c.terminator[i] = kTerminatorByLowBits[i];
    }
    return c;
}
constexpr WideConstants kWide = MakeWideConstants();

FILEVER_AVX2 void ClassesWide(const unsigned char *block, BlockMasks &out) {
#define FILEVER_LOAD32(p) _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))
    // 32 bytes in reverse order: the two 16-byte lanes loaded swapped, then
    // each reversed, so that the byte mask has bit k for byte 31 - k. Bytes
    // 32 to 63 become bits 0 to 31, bytes 0 to 31 bits 32 to 63.
#define FILEVER_REVERSED32(p)                                                                                    \
    _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(p),                              \
                                            reinterpret_cast<const __m128i *>((p) + 16)),                      \
                        FILEVER_LOAD32(kReverseLanes))
    const __m256i low = FILEVER_REVERSED32(block + 32);
    const __m256i high = FILEVER_REVERSED32(block);
#define FILEVER_BITS64(lowMatch, highMatch)                                                                      \
    (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lowMatch))) |                            \
     static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(highMatch))) << 32)
    // The constants reached through a pointer that an empty asm hides, so
    // that the compiler keeps each as the one load it is instead of building
    // it anew from a general register.
    const WideConstants *k = &kWide;
    __asm__("" : "+r"(k));
    const __m256i at = FILEVER_LOAD32(k->at), hash = FILEVER_LOAD32(k->hash), colon = FILEVER_LOAD32(k->colon),
                  vee = FILEVER_LOAD32(k->vee), ee = FILEVER_LOAD32(k->ee), table = FILEVER_LOAD32(k->terminator);
#define FILEVER_EQUAL64(c) FILEVER_BITS64(_mm256_cmpeq_epi8(low, c), _mm256_cmpeq_epi8(high, c))
    // Each mask through an empty asm too, so that the two halves are joined
    // in general registers rather than moved into vectors to be joined there.
    uint64_t masks[7] = {FILEVER_EQUAL64(at),
                         FILEVER_EQUAL64(hash),
                         FILEVER_EQUAL64(colon),
                         FILEVER_BITS64(low, high),
                         FILEVER_BITS64(_mm256_cmpeq_epi8(low, _mm256_shuffle_epi8(table, low)),
                                        _mm256_cmpeq_epi8(high, _mm256_shuffle_epi8(table, high))),
                         FILEVER_EQUAL64(vee),
                         FILEVER_EQUAL64(ee)};
    __asm__("" : "+r"(masks[0]), "+r"(masks[1]), "+r"(masks[2]), "+r"(masks[3]), "+r"(masks[4]), "+r"(masks[5]),
            "+r"(masks[6]));
    BlockMasks m;
    m.at = masks[0];
    m.hash = masks[1];
    m.colon = masks[2];
    m.high = masks[3];
    m.terminator = masks[4];
    m.vee = masks[5];
    m.ee = masks[6];
#undef FILEVER_EQUAL64
#undef FILEVER_BITS64
#undef FILEVER_REVERSED32
#undef FILEVER_LOAD32
    out = m;
}

constexpr Kernels kBaselineKernels = {ScanPath::kBaseline, SkipBaseline, ClassesBaseline};
constexpr Kernels kWideKernels = {ScanPath::kWide, SkipWide, ClassesWide};

bool WideAvailable() { return __builtin_cpu_supports("avx2"); }

#else  // no x86 vector unit: the baseline is the portable code, and there is no wide path

constexpr Kernels kBaselineKernels = {ScanPath::kBaseline, SkipPortable, ClassesPortable};
constexpr Kernels kWideKernels = {ScanPath::kWide, SkipPortable, ClassesPortable};  // never chosen

bool WideAvailable() { return false; }

#endif

// The kernels of an available path.
const Kernels &KernelsOf(ScanPath path) {
    switch (path) {
    case ScanPath::kWide: return kWideKernels;
    case ScanPath::kPortable: return kPortableKernels;
    case ScanPath::kBaseline: break;
    }
    return kBaselineKernels;
}

// The kernels of the path in use, first those of the default path.
const Kernels *&ActiveSlot() {
    static const Kernels *active = &KernelsOf(DefaultScanPath());
    return active;
}

}  // namespace

const Kernels *scan_kernels::ActiveKernels() { return ActiveSlot(); }

// ---- The path in use -------------------------------------------------------

bool ScanPathAvailable(ScanPath path) {
    return path == ScanPath::kBaseline || path == ScanPath::kPortable || (path == ScanPath::kWide && WideAvailable());
}

ScanPath DefaultScanPath() {
    const char *baseline = std::getenv("FILEVER_SCAN_BASELINE");
    if (baseline != nullptr && std::strcmp(baseline, "1") == 0)
        return ScanPath::kBaseline;
    return WideAvailable() ? ScanPath::kWide : ScanPath::kBaseline;
}

bool SetScanPath(ScanPath path) {
    if (!ScanPathAvailable(path))
        return false;
    ActiveSlot() = &KernelsOf(path);
    return true;
}

ScanPath CurrentScanPath() {
    return ActiveSlot()->path;
}
