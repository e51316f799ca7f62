// A stream of bytes read once, from its start, through a read function of the
// caller's: the bytes of an archive's member, or bytes in memory.
//
// Each piece the read function delivers is handed to a sink as it arrives
// (the content scanners of a lookup), and the header reader reads the same
// pass through HeaderBytes: a read ahead of the pass pulls pieces until it is
// served. The stream's first kStreamHeadSize bytes stay at hand, so that
// headers may point back into them; any other byte the pass has left behind
// is no longer at hand and reads as absent.
// Memory is the lookup's read buffer, whatever the stream's length.
#ifndef FILEVER_STREAM_READER_H
#define FILEVER_STREAM_READER_H

#include "exe_header.h"
#include "filever_internal.h"

#include <cstddef>
#include <cstdint>

// The stream's first bytes that stay at hand: the first half of the read
// buffer; pieces after them are read into the second half.
inline constexpr std::size_t kStreamHeadSize = kReadChunkSize / 2;

class StreamReader final : public HeaderBytes {
public:
    // Receives each piece of the stream in order; returns false when it
    // wants no more of them.
    using PieceSink = bool (*)(void *user, const unsigned char *data, std::size_t size);

    // readBuffer is the lookup's cBuf: kReadChunkSize bytes.
    StreamReader(PFNFILEVERREAD read, void *stream, char *readBuffer, PieceSink sink, void *user)
        : read_(read), stream_(stream), buffer_(reinterpret_cast<unsigned char *>(readBuffer)), sink_(sink),
          sinkUser_(user) {}

    // Serves the bytes from what is at hand and, for bytes the pass has not
    // reached yet, by reading on; a failed read gives its code.
    uint32_t ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) override;

    // Reads on until the stream ends, a read fails, or the sink wants no
    // more.
    void ReadToEnd();

    // Reads nothing more: the lookup has its answer, or was ended.
    void Abandon() { abandoned_ = true; }

    // The read function told of the end of the stream.
    bool Ended() const { return ended_; }
    // The code of the read that failed, FILEVER_ERROR_BAD_STREAM for a read
    // that told of more bytes than asked; 0 while none failed.
    uint32_t Failure() const { return failure_; }

private:
    // Reads the next piece and hands it to the sink; false when none came.
    bool Pull();
    // Copies what of [pos, pos + count) lies in [base, base + size) at data,
    // from pos on; the number of bytes copied.
    static uint32_t CopyFrom(const unsigned char *data, uint64_t base, std::size_t size, uint64_t pos,
                             unsigned char *dest, uint32_t count);

    const PFNFILEVERREAD read_;
    void *const stream_;
    unsigned char *const buffer_;
    const PieceSink sink_;
    void *const sinkUser_;
    bool sinkDone_ = false;
    bool abandoned_ = false;
    bool ended_ = false;
    uint32_t failure_ = 0;

    uint64_t position_ = 0;     // bytes delivered so far
    std::size_t headSize_ = 0;  // the stream's first bytes, at buffer_
    // The last piece: [pieceBase_, pieceBase_ + pieceSize_) at pieceData_.
    const unsigned char *pieceData_ = nullptr;
    uint64_t pieceBase_ = 0;
    std::size_t pieceSize_ = 0;
};

#endif  // FILEVER_STREAM_READER_H
