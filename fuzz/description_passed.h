// Whether a stream's one pass loses the module description of its bytes:
// the name table lies behind the first bytes, which the stream keeps at
// hand, and before the end of the new header, so the pass has gone by it
// when the new header points to it. A file of the same bytes has the
// description all the same.
#ifndef FILEVER_FUZZ_DESCRIPTION_PASSED_H
#define FILEVER_FUZZ_DESCRIPTION_PASSED_H

#include "byte_view.h"
#include "exe_header.h"
#include "byte_pipeline.h"

#include <cstdint>
#include <string>

inline bool DescriptionPassed(const std::string &bytes) {
    const ByteView file{reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()};
    uint32_t newHeader = 0, table = 0;
    uint8_t l = 0, x = 0, length = 0;
    if (!ReadU32LE(file, kMzNewHeaderOffset, &newHeader) || !ReadU8(file, newHeader, &l) ||
        !ReadU8(file, std::size_t{newHeader} + 1, &x))
        return false;
    const std::size_t field = l == 'L' && x == 'X' ? 0x88 : 0x2C;
    if (!ReadU32LE(file, std::size_t{newHeader} + field, &table) || !ReadU8(file, table, &length))
        return false;
    const uint64_t end = uint64_t{table} + 1 + length;
    return end > kStreamHeadSize && table < uint64_t{newHeader} + kNewHeaderSize;
}

#endif  // FILEVER_FUZZ_DESCRIPTION_PASSED_H
