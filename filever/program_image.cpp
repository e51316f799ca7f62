#include "program_image.h"

#include "byte_view.h"

#include <algorithm>
#include <cstring>

namespace {

// The end of a PE program's sections: behind the DOS header, whose field at
// 0x3C gives where "PE\0\0" and the COFF header stand, the section table
// follows the optional header, each of its 40-byte entries giving where the
// section's bytes lie in the file. The certificate table of a signed
// program lies behind them, and is no part of the image here: an archive
// appended before it still counts as appended.
std::optional<uint64_t> PeImageEnd(ByteView view) {
    uint32_t peAt = 0, signature = 0;
    uint16_t sections = 0, optionalSize = 0;
    if (!ReadU32LE(view, 0x3C, &peAt) || !ReadU32LE(view, peAt, &signature) || signature != 0x00004550 ||
        !ReadU16LE(view, std::size_t{peAt} + 6, &sections) || !ReadU16LE(view, std::size_t{peAt} + 20, &optionalSize))
        return std::nullopt;
    const std::size_t table = std::size_t{peAt} + 24 + optionalSize;
    uint64_t end = table + std::size_t{sections} * 40;
    for (std::size_t i = 0; i < sections; ++i) {
        uint32_t rawSize = 0, rawAt = 0;
        if (!ReadU32LE(view, table + i * 40 + 16, &rawSize) || !ReadU32LE(view, table + i * 40 + 20, &rawAt))
            return std::nullopt;
        end = std::max<uint64_t>(end, uint64_t{rawAt} + rawSize);
    }
    return end;
}

// A field of an ELF header of either byte order, 2, 4 or 8 bytes wide.
bool ReadElf(ByteView view, std::size_t offset, std::size_t width, bool big, uint64_t *out) {
    if (!view.Holds(offset, width))
        return false;
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= uint64_t{view.data[offset + i]} << (8 * (big ? width - 1 - i : i));
    *out = value;
    return true;
}

// The end of an ELF program: its section header table, which linkers put
// last, or its last segment's bytes, for one without section headers.
std::optional<uint64_t> ElfImageEnd(ByteView view) {
    uint8_t elfClass = 0, order = 0;
    if (!ReadU8(view, 4, &elfClass) || !ReadU8(view, 5, &order) || (elfClass != 1 && elfClass != 2) ||
        (order != 1 && order != 2))
        return std::nullopt;
    const bool wide = elfClass == 2;
    const bool big = order == 2;
    const std::size_t word = wide ? 8 : 4;
    uint64_t phoff = 0, shoff = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
    if (!ReadElf(view, wide ? 0x20 : 0x1C, word, big, &phoff) || !ReadElf(view, wide ? 0x28 : 0x20, word, big, &shoff) ||
        !ReadElf(view, wide ? 0x36 : 0x2A, 2, big, &phentsize) || !ReadElf(view, wide ? 0x38 : 0x2C, 2, big, &phnum) ||
        !ReadElf(view, wide ? 0x3A : 0x2E, 2, big, &shentsize) || !ReadElf(view, wide ? 0x3C : 0x30, 2, big, &shnum))
        return std::nullopt;
    if (shoff > UINT64_MAX / 2 || phoff > view.size)
        return std::nullopt;
    uint64_t end = shoff + shentsize * shnum;
    for (uint64_t i = 0; i < phnum; ++i) {
        const auto entry = static_cast<std::size_t>(phoff + i * phentsize);
        uint64_t at = 0, size = 0;
        if (!ReadElf(view, entry + (wide ? 8 : 4), word, big, &at) || !ReadElf(view, entry + (wide ? 32 : 16), word, big, &size) ||
            at > UINT64_MAX / 2 || size > UINT64_MAX / 2)
            return std::nullopt;
        end = std::max(end, at + size);
    }
    return end;
}

}  // namespace

std::optional<uint64_t> ProgramImageEnd(const unsigned char *data, std::size_t size) {
    const ByteView view{data, size};
    if (size >= 4 && std::memcmp(data, "\x7f" "ELF", 4) == 0)
        return ElfImageEnd(view);
    if (size >= 2 && std::memcmp(data, "MZ", 2) == 0)
        return PeImageEnd(view);
    return std::nullopt;
}
