/*
 * Pulls a stream forward one piece at a time and answers reads at absolute offsets from the two
 * ranges still in memory, the head and the last piece. ReadAt and ReadToEnd both advance through
 * Pull, so the sink sees the pieces in stream order whichever of them asked.
 */
#include "stream_reader.h"

#include <algorithm>
#include <cstring>

uint32_t StreamReader::CopyFrom(const unsigned char *data, uint64_t base, std::size_t size, uint64_t pos,
                                unsigned char *dest, uint32_t count) {
    if (pos < base || pos >= base + size)
        return 0;
    // With base 100, size 50, pos 130 and count 40, this copies 20 bytes from data + 30; ReadAt
    // asks again for the rest.
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, base + size - pos));
    std::memcpy(dest, data + (pos - base), n);
    return n;
}

bool StreamReader::Pull() {
    if (ended_ || failure_ != 0 || abandoned_)
        return false;
    // The head fills first, piece by piece; later pieces share the second
    // half of the buffer.
    const bool intoHead = headSize_ == position_ && headSize_ < kStreamHeadSize;
    unsigned char *to = intoHead ? buffer_ + headSize_ : buffer_ + kStreamHeadSize;
    // Capping the room at what the head lacks keeps a piece from straddling the two halves.
    const auto room = static_cast<uint32_t>(intoHead ? kStreamHeadSize - headSize_ : kReadChunkSize - kStreamHeadSize);
    uint32_t got = 0;
    if (const uint32_t rc = read_(stream_, to, room, &got); rc != 0) {
        failure_ = rc;
        return false;
    }
    if (got > room) {
        failure_ = FILEVER_ERROR_BAD_STREAM;
        return false;
    }
    if (got == 0) {
        ended_ = true;
        return false;
    }
    pieceData_ = to;
    pieceBase_ = position_;
    pieceSize_ = got;
    position_ += got;
    if (intoHead)
        headSize_ += got;
    // A sink that has declined gets no more pieces, though ReadAt can still pull them.
    if (!sinkDone_ && sink_ != nullptr)
        sinkDone_ = !sink_(sinkUser_, to, got);
    return true;
}

uint32_t StreamReader::ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) {
    auto *out = static_cast<unsigned char *>(dest);
    uint32_t got = 0;
    while (got < count) {
        const uint64_t pos = offset + got;
        uint32_t n = CopyFrom(buffer_, 0, headSize_, pos, out + got, count - got);
        if (n == 0)
            n = CopyFrom(pieceData_, pieceBase_, pieceSize_, pos, out + got, count - got);
        if (n == 0 && pos < position_) {
            // Passed: none of the range counts, so that a text is never
            // cut short by bytes that are no longer at hand.
            got = 0;
            break;
        }
        if (n == 0 && !Pull())
            break;
        // After a successful Pull n is still 0, so the loop retries the same position.
        got += n;
    }
    *delivered = got;
    // A stream that merely ends early gives 0 with a short count.
    return got < count ? failure_ : 0;
}

void StreamReader::ReadToEnd() {
    while (!sinkDone_ && Pull()) {
    }
}
