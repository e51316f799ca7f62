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

FILEVER_AVX2 const unsigned char *SkipWide(const unsigned char *from, const unsigned char *limit,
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

FILEVER_AVX2 void ClassesWide(const unsigned char *block, BlockMasks &out) {
    // Reverses the bytes within each 16-byte lane; swapping the lanes after
    // it reverses all 32.
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                                             11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    BlockMasks m{};
    for (int j = 0; j < 2; ++j) {
        // Bytes 32 - 32j to 63 - 32j become bits 32j to 32j + 31.
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32 - 32 * j));
        x = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, reverse), _MM_SHUFFLE(1, 0, 3, 2));
        const int shift = 32 * j;
#define FILEVER_BITS32(v) (static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v))) << shift)
        m.at |= FILEVER_BITS32(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('@')));
        m.hash |= FILEVER_BITS32(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('#')));
        m.colon |= FILEVER_BITS32(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(':')));
        m.high |= FILEVER_BITS32(x);
        m.terminator |= FILEVER_BITS32(_mm256_or_si256(
            _mm256_cmpeq_epi8(x, _mm256_setzero_si256()),
            _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('\r')), _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\n')))));
        m.vee |= FILEVER_BITS32(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('V')));
        m.ee |= FILEVER_BITS32(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('e')));
#undef FILEVER_BITS32
    }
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
