// Bytes pushed in pieces, looked up on one pass: the header reader and the
// content scanner see every piece as it passes, and the texts they find go
// to the lookup's sink (an answer rule, the caller's callback, or the
// answers of a stream lookup, pass_answers.h). Every lookup's bytes run on
// it: a file's, which its cascade reads in chunks around its attributes
// (source_cascade.cpp), and a stream's, fed or pulled through a read
// function (stream_lookups.cpp). Nothing is read again, and memory is
// bounded whatever the bytes' length.
//
// The header reader asks for ranges of bytes (the MZ header, the new header,
// the description) by offset. It runs again from its start whenever a range
// it waits for has passed by: the ranges it was given before are kept in a
// small log, so every run reads the same bytes and asks the same next range.
// The stream's first kStreamHeadSize bytes stay at hand, so that headers may
// point back into them; any other byte the pass has left behind is no longer
// at hand and reads as absent.
#ifndef FILEVER_BYTE_PIPELINE_H
#define FILEVER_BYTE_PIPELINE_H

#include "content_scanner.h"
#include "context.h"
#include "exe_header.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

// The stream's first bytes that stay at hand: the first half of the read
// buffer. A stream's lookup lives in the second half.
inline constexpr std::size_t kStreamHeadSize = kReadChunkSize / 2;

// The header reader's view of the pass (see the top of this file).
class PassHeaderBytes final : public HeaderBytes {
public:
    explicit PassHeaderBytes(unsigned char *head) : head_(head) {}

    uint32_t ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) override;

    // A run of the header reader begins: its reads are numbered from the
    // first again.
    void BeginRun() { next_ = 0; }
    // The last run stopped at a range that has not passed by yet.
    bool Waiting() const { return waiting_; }
    // The next piece of the stream, at `base`; it stays readable until the
    // next call. Copies what of it lies in the head, and what the waiting
    // range wants. True when the waiting range is complete.
    bool Pass(const unsigned char *data, uint64_t base, std::size_t size);
    // The stream ends: a waiting range is complete with what it has.
    void End() {
        ended_ = true;
        if (rangeCount_ != 0)
            ranges_[rangeCount_ - 1].complete = true;
    }

    // The code the reader's read returns while its range has not passed by;
    // never a code of a host's or of the library's.
    static constexpr uint32_t kNotYet = 0xFFFFFFFFu;

private:
    struct Range {
        uint64_t offset = 0;
        uint32_t count = 0;
        uint32_t filled = 0;
        uint32_t at = 0;  // its bytes in bytes_
        bool complete = false;
    };
    // MZ header, new header, the description's length, the description.
    static constexpr std::size_t kMaxRanges = 4;
    static constexpr std::size_t kLogBytes = kMzHeaderSize + kNewHeaderSize + 1 + 255;

    // Copies into the range what of it lies in the head or the piece at
    // hand; false when a byte of it has passed and is no longer at hand.
    bool FillFromHand(Range &range);

    unsigned char *const head_;
    std::size_t headSize_ = 0;
    const unsigned char *piece_ = nullptr;
    uint64_t pieceBase_ = 0;
    std::size_t pieceSize_ = 0;
    uint64_t position_ = 0;  // bytes passed so far
    bool ended_ = false;
    bool waiting_ = false;

    Range ranges_[kMaxRanges];
    std::size_t rangeCount_ = 0;
    std::size_t next_ = 0;
    uint32_t bytesUsed_ = 0;
    unsigned char bytes_[kLogBytes];
};

// What a pass does with the bytes it is fed.
struct PassPlan {
    // The header reader runs over the passing bytes and hands the module
    // description to the sink (a stream's pass); a file's cascade reads the
    // header itself before its bytes are fed.
    bool readsHeader = false;
    // The "@#" texts go to the sink.
    bool signatures = false;
    // The "VerStamp:" texts go to the sink.
    bool verStamps = false;
    // The first "VerStamp:" text is kept, in the context's scratch for one
    // (kept_answer.h), whether or not it goes to the sink. A signature scan
    // looks for it on the same pass; once the sink wants no more "@#" texts,
    // the look goes on alone when the sink WantsFirstVerStamp().
    bool keepsFirstVerStamp = false;
    // The offset of the first byte fed: the texts are handed over with their
    // offsets from there.
    uint64_t base = 0;
};

// One pass over bytes fed in pieces, the one road of every lookup's bytes:
// a file's chunks as its cascade reads them, a stream's pieces as the
// caller delivers them. One content scanner judges the bytes: in signature
// mode, with a side look for "VerStamp:" texts when the plan wants those
// too; in "VerStamp:" mode when it wants nothing else. Every text goes to
// the sink as it is decided, and the pass reads no further than the sink
// wants.
class BytePipeline {
public:
    // head is where a pass that reads the header keeps the stream's first
    // kStreamHeadSize bytes (the first half of the context's read buffer);
    // null when the plan does not read the header.
    BytePipeline(ContextState &context, unsigned char *head, const PassPlan &plan, TextSink &sink);
    BytePipeline(const BytePipeline &) = delete;
    BytePipeline &operator=(const BytePipeline &) = delete;

    // The next piece; it is read only during the call.
    void Feed(const unsigned char *data, std::size_t size);
    // The last piece, at data with room bytes writable there (room for the
    // zeros the scanner writes behind it): Feed and End in one.
    void FeedLast(unsigned char *data, std::size_t size, std::size_t room);
    // The bytes ended.
    void End();
    // Nothing more is wanted of the bytes: the sink has what it can get
    // from them, or they ended.
    bool Done() const;
    bool Ended() const { return ended_; }
    const PassPlan &Plan() const { return plan_; }

    // The first "VerStamp:" text of the bytes, when the plan keeps it: found
    // (NUL-terminated, with its offset), or known to be none, every byte
    // having been looked at.
    bool FirstVerStampFound() const { return firstFound_; }
    const char *FirstVerStamp() const { return firstVerStamp_; }
    uint64_t FirstVerStampOffset() const { return firstOffset_; }
    bool FirstVerStampDecided() const { return firstFound_ || lookedToEnd_; }

private:
    static bool TakeSignature(void *self, uint64_t position, const char *text, std::size_t length);
    static bool TakeVerStamp(void *self, uint64_t position, const char *text, std::size_t length);
    // Runs the header reader when the range it waits for is complete.
    void RunHeaderReader();
    // The bytes ended: the header is decided with what they held.
    void EndHeader();
    // The scanner still has work the sink wants: "@#" texts, or
    // "VerStamp:" texts (to hand over, or the first to keep).
    bool ScanWanted() const;
    bool VerStampsWanted() const;
    bool HasVerStampLook() const { return plan_.verStamps || plan_.keepsFirstVerStamp; }
    // Passes a piece to the header reader, which keeps the stream's head.
    void PassToHeader(const unsigned char *data, uint64_t at, std::size_t size);

    const PassPlan plan_;
    TextSink &sink_;
    bool ended_ = false;
    uint64_t fed_ = 0;

    // The header reader puts the description into the context's
    // cVersionBuf.
    char *const description_;
    PassHeaderBytes header_;
    bool headerDecided_ = false;

    // The first "VerStamp:" text, in the context's scratch for one.
    char *const firstVerStamp_;
    bool firstFound_ = false;
    uint64_t firstOffset_ = 0;
    bool lookingOn_ = false;    // the look for it goes on alone
    bool lookedToEnd_ = false;  // it looked at every byte

    char text_[kVersionBufSize];
    char sideText_[kVersionBufSize];
    ContentScanner scanner_;
    bool scannerDone_ = false;
};

#endif  // FILEVER_BYTE_PIPELINE_H
