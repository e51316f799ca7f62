// A stream for the stream lookups: bytes in memory, handed out in pieces of
// at most `piece` bytes, with a failure (failCode) once `failAt` bytes have
// been handed out and, with extra, a count that tells of more bytes than
// came. It counts the calls, and those made after it told of its end or of
// a failure.
#ifndef FILEVER_TESTS_MEMORY_STREAM_H
#define FILEVER_TESTS_MEMORY_STREAM_H

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

struct MemoryStream {
    std::string bytes;
    std::size_t piece = SIZE_MAX;
    std::size_t failAt = SIZE_MAX;
    uint32_t failCode = EIO;
    uint32_t extra = 0;

    std::size_t at = 0;
    unsigned calls = 0;
    bool over = false;
    unsigned callsAfterOver = 0;

    static uint32_t Read(void *self, void *buffer, uint32_t size, uint32_t *got) {
        auto &s = *static_cast<MemoryStream *>(self);
        ++s.calls;
        if (s.over)
            ++s.callsAfterOver;
        if (s.at >= s.failAt) {
            s.over = true;
            return s.failCode;
        }
        const std::size_t n =
            std::min({static_cast<std::size_t>(size), s.piece, s.bytes.size() - s.at, s.failAt - s.at});
        std::memcpy(buffer, s.bytes.data() + s.at, n);
        s.at += n;
        *got = static_cast<uint32_t>(n) + s.extra;
        s.over = n == 0;
        return 0;
    }
};

#endif  // FILEVER_TESTS_MEMORY_STREAM_H
