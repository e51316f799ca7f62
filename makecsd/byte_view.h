// A view over bytes that knows its own length. Fields of file headers and
// attribute replies are read through it: a field that does not lie wholly
// inside the view is absent (the reader returns false), never a read out of
// bounds. Multi-byte fields are little-endian.
#ifndef FILEVER_BYTE_VIEW_H
#define FILEVER_BYTE_VIEW_H

#include <cstddef>
#include <cstdint>

struct ByteView {
    const unsigned char *data = nullptr;
    std::size_t size = 0;

    // True when [offset, offset + count) lies inside the view.
    bool Holds(std::size_t offset, std::size_t count) const {
        return offset <= size && count <= size - offset;
    }
    // The bytes from offset on, or an empty view when offset is past the end.
    ByteView From(std::size_t offset) const {
        return offset <= size ? ByteView{data + offset, size - offset} : ByteView{};
    }
};

inline bool ReadU8(ByteView view, std::size_t offset, uint8_t *out) {
    if (!view.Holds(offset, 1))
        return false;
    *out = view.data[offset];
    return true;
}

inline bool ReadU16LE(ByteView view, std::size_t offset, uint16_t *out) {
    if (!view.Holds(offset, 2))
        return false;
    *out = static_cast<uint16_t>(view.data[offset] | view.data[offset + 1] << 8);
    return true;
}

inline bool ReadU32LE(ByteView view, std::size_t offset, uint32_t *out) {
    if (!view.Holds(offset, 4))
        return false;
    *out = static_cast<uint32_t>(view.data[offset]) | static_cast<uint32_t>(view.data[offset + 1]) << 8 |
           static_cast<uint32_t>(view.data[offset + 2]) << 16 | static_cast<uint32_t>(view.data[offset + 3]) << 24;
    return true;
}

inline bool ReadU64LE(ByteView view, std::size_t offset, uint64_t *out) {
    uint32_t low = 0, high = 0;
    if (!ReadU32LE(view, offset, &low) || !ReadU32LE(view, offset + 4, &high))
        return false;
    *out = uint64_t{high} << 32 | low;
    return true;
}

// Writes a little-endian field into a buffer the caller has checked.
inline void WriteU16LE(unsigned char *at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

inline void WriteU32LE(unsigned char *at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

#endif  // FILEVER_BYTE_VIEW_H
