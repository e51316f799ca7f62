// A stream of bytes pushed in pieces, looked up on one pass: the header
// reader and the content scanners see every piece as it passes, and the
// texts they find go to the lookup's sinks (the answer rules and the
// caller's callback). The stream lookups and the fed lookups of the public
// interface all run on it; nothing is read again, and memory is bounded
// whatever the stream's length.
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

#include "answer_rule.h"
#include "content_scanner.h"
#include "context.h"
#include "exe_header.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

// The stream's first bytes that stay at hand: the first half of the read
// buffer. The pipeline itself lives in the second half.
inline constexpr std::size_t kStreamHeadSize = kReadChunkSize / 2;

// What a pass is asked for; the pass reads no further once all of it is
// decided.
enum PassWants : uint32_t {
    kWantSignature = FILEVER_FEED_SIGNATURE,  // the version signature, as the classic lookups find it
    kWantVerStamp = FILEVER_FEED_VERSTAMP,    // the first "VerStamp:" text
    kWantAnswer = FILEVER_FEED_ANSWER,        // the answer, the best text that parses
    kWantTexts = 8,                           // every text, handed to the caller's callback
};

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

// One lookup's pass over a stream.
class BytePipeline {
public:
    // head is the context's read buffer: the stream's first kStreamHeadSize
    // bytes are kept there.
    BytePipeline(ContextState &context, unsigned char *head, uint32_t wants, PFNFILEVERTEXT callback, void *user);
    BytePipeline(const BytePipeline &) = delete;
    BytePipeline &operator=(const BytePipeline &) = delete;

    // The next piece; it is read only during the call.
    void Feed(const unsigned char *data, std::size_t size);
    // The stream ended.
    void End();
    // Everything asked for is decided: no piece is wanted any more.
    bool Done() const;
    bool Ended() const { return ended_; }
    bool Wants(uint32_t what) const { return (wants_ & what) != 0; }

    // The answers, once Done() or ended; `failure` is the code of a read of
    // the caller's that failed before (0 when none did).
    uint32_t SignatureCode(uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const;
    uint32_t VerStampCode(uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const;
    uint32_t AnswerCode(uint32_t failure, FILEVERANSWER *pAnswer) const;
    uint32_t TextsCode(uint32_t failure) const;

private:
    static bool TakeSignature(void *self, uint64_t position, const char *text, std::size_t length);
    static bool TakeVerStamp(void *self, uint64_t position, const char *text, std::size_t length);
    // Hands a text to every sink that still wants texts; false when none of
    // them wants more of the kind.
    bool Hand(uint32_t source, uint64_t offset, const char *text, std::size_t length);
    // Runs the header reader when the range it waits for is complete.
    void RunHeaderReader();
    bool WantsSignatures() const;
    bool WantsVerStamps() const;
    // The signature scanner is still wanted: for "@#" texts, or for the
    // "VerStamp:" texts of its side look.
    bool SignatureScanWanted() const;

    ContextState &context_;
    const uint32_t wants_;
    CallbackSink texts_;  // the caller's callback, when kWantTexts
    bool ended_ = false;
    uint64_t fed_ = 0;

    // The header reader puts the description into the context's
    // cVersionBuf.
    PassHeaderBytes header_;
    bool headerDecided_ = false;

    AnswerRule classic_{RuleKind::kClassic, TextOrder::kSinglePass};
    AnswerRule best_{RuleKind::kBest, TextOrder::kSinglePass};
    // The first "VerStamp:" text, in the context's scratch for one.
    bool verStampFound_ = false;
    char *firstVerStamp_;

    // Both kinds wanted: the signature scanner's side look hands the
    // "VerStamp:" texts too, one pass judging both markers; else a scanner
    // for the one kind wanted.
    const bool oneScanner_;
    char signatureText_[kVersionBufSize];
    char verStampText_[kVersionBufSize];
    ContentScanner signatures_;
    ContentScanner verStamps_;
    bool signaturesDone_ = false;
    bool verStampsDone_ = false;
};

#endif  // FILEVER_BYTE_PIPELINE_H
