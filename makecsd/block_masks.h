// The masks with which the content scanner judges 64 bytes at once: the
// classes of a block's bytes, and the algebra on the masks of a block and the
// one behind it that turns the scan rules into a few additions and shifts.
//
// Everything here is inline in the header: the judging of a block runs these
// operations on every block that holds a candidate, and they must compile
// into the scanner's own loop.
#ifndef FILEVER_BLOCK_MASKS_H
#define FILEVER_BLOCK_MASKS_H

#include <cstdint>

// The classes of the 64 bytes of a block that the judging looks at. Bit k
// stands for byte 63 - k: the masks run from the block's end to its start, so
// that the carries of an addition travel from a byte towards those before
// it, which is the way the scan rules look (each asks what comes next).
struct BlockMasks {
    uint64_t at;          // '@'
    uint64_t hash;        // '#'
    uint64_t colon;       // ':'
    uint64_t high;        // 0x80 or more
    uint64_t terminator;  // NUL, CR or LF
    uint64_t vee;         // 'V'
    uint64_t ee;          // 'e'
};

namespace block_masks {

// ---- Masks of two blocks ---------------------------------------------------
// A block and the one behind it as one 128-bit mask: `hi` holds the block
// (bit 64 + k for its byte 63 - k), `lo` the block behind it (bit k for its
// byte 63 - k). Bit r thus stands for the byte 127 - r from the block's start.

struct Bits128 {
    uint64_t lo;
    uint64_t hi;
};

inline Bits128 Pair(uint64_t block, uint64_t behind) { return {behind, block}; }
inline Bits128 operator&(Bits128 a, Bits128 b) { return {a.lo & b.lo, a.hi & b.hi}; }
inline Bits128 operator|(Bits128 a, Bits128 b) { return {a.lo | b.lo, a.hi | b.hi}; }
inline Bits128 operator^(Bits128 a, Bits128 b) { return {a.lo ^ b.lo, a.hi ^ b.hi}; }
inline Bits128 operator~(Bits128 a) { return {~a.lo, ~a.hi}; }

// Moves every mark to the byte `s` places before it (0 < s < 64).
inline Bits128 Before(Bits128 a, unsigned s) { return {a.lo << s, (a.hi << s) | (a.lo >> (64 - s))}; }

inline Bits128 Add(Bits128 a, Bits128 b, uint64_t carry) {
    uint64_t lo = 0;
    const bool c1 = __builtin_add_overflow(a.lo, b.lo, &lo);
    const bool c2 = __builtin_add_overflow(lo, carry, &lo);
    return {lo, a.hi + b.hi + static_cast<uint64_t>(c1) + static_cast<uint64_t>(c2)};
}

// Marks every byte whose nearest stop at or after it is a good one, given the
// good stops and `through`: the bytes that are no stop, and the good stops.
// A carry of 1 stands for a good stop behind the two blocks. One addition:
// the carry out of each good stop runs back through the bytes before it and
// dies at the first stop that is not good.
inline Bits128 NearestIsGood(Bits128 good, Bits128 through, uint64_t carry) {
    return ((Add(good, through, carry) ^ through) & through) | good;
}

// Whether any of the `count` bits from bit `from` on is set
// (0 < count < 64, from + count <= 128).
inline bool AnyIn(Bits128 a, unsigned from, unsigned count) {
    const uint64_t shifted = from >= 64  ? a.hi >> (from - 64)
                             : from == 0 ? a.lo
                                         : (a.lo >> from) | (a.hi << (64 - from));
    return (shifted & ((uint64_t{1} << count) - 1)) != 0;
}

inline int HighestBit(uint64_t x) { return 63 - __builtin_clzll(x); }
inline int LowestBit(uint64_t x) { return __builtin_ctzll(x); }

// The bits of the block at base that stand for bytes at or after pos.
inline uint64_t AtOrAfter(uint64_t base, uint64_t pos) {
    if (pos <= base)
        return ~uint64_t{0};
    return pos - base >= 64 ? 0 : ~uint64_t{0} >> (pos - base);
}

}  // namespace block_masks

#endif  // FILEVER_BLOCK_MASKS_H
