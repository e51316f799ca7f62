#include "byte_pipeline.h"

#include "caller_buffer.h"
#include "kept_answer.h"
#include "version_parsers.h"

#include <algorithm>
#include <cstring>

// ---- The header reader's view of the pass ---------------------------------

bool PassHeaderBytes::FillFromHand(Range &range) {
    while (range.filled < range.count) {
        const uint64_t pos = range.offset + range.filled;
        const unsigned char *from = nullptr;
        uint64_t available = 0;
        if (pos < headSize_) {
            from = head_ + pos;
            available = headSize_ - pos;
        } else if (pos >= pieceBase_ && pos < pieceBase_ + pieceSize_) {
            from = piece_ + (pos - pieceBase_);
            available = pieceBase_ + pieceSize_ - pos;
        } else if (pos < position_) {
            // Passed: none of the range counts, so that a text is never cut
            // short by bytes that are no longer at hand.
            range.filled = 0;
            return false;
        } else {
            return true;  // not yet passed
        }
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(available, range.count - range.filled));
        std::memcpy(bytes_ + range.at + range.filled, from, n);
        range.filled += n;
    }
    return true;
}

uint32_t PassHeaderBytes::ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (next_ == rangeCount_) {
        // A range the reader asks for the first time.
        if (rangeCount_ == kMaxRanges || count > kLogBytes - bytesUsed_)
            return 0;  // more than a header reader asks for: none of it
        Range &range = ranges_[rangeCount_++];
        range = Range{offset, count, 0, bytesUsed_, false};
        bytesUsed_ += count;
        range.complete = !FillFromHand(range) || range.filled == count || ended_;
    }
    Range &range = ranges_[next_];
    if (!range.complete) {
        waiting_ = true;
        return kNotYet;
    }
    ++next_;
    waiting_ = false;
    std::memcpy(dest, bytes_ + range.at, range.filled);
    *delivered = range.filled;
    return 0;
}

bool PassHeaderBytes::Pass(const unsigned char *data, uint64_t base, std::size_t size) {
    if (base < kStreamHeadSize && base == headSize_) {
        const std::size_t n = std::min(size, kStreamHeadSize - headSize_);
        if (head_ + base != data)
            std::memcpy(head_ + base, data, n);
        headSize_ += n;
    }
    piece_ = data;
    pieceBase_ = base;
    pieceSize_ = size;
    position_ = base + size;
    if (!waiting_ || rangeCount_ == 0)
        return false;
    Range &range = ranges_[rangeCount_ - 1];
    if (range.complete)
        return false;
    range.complete = !FillFromHand(range) || range.filled == range.count;
    return range.complete;
}

// ---- The pass ---------------------------------------------------------------

BytePipeline::BytePipeline(ContextState &context, unsigned char *head, uint32_t wants, PFNFILEVERTEXT callback,
                           void *user)
    : context_(context), wants_(callback != nullptr ? wants | kWantTexts : wants & ~uint32_t{kWantTexts}),
      texts_(callback, user), header_(head), firstVerStamp_(VerStampScratch(context)),
      oneScanner_((wants_ & ~uint32_t{kWantVerStamp}) != 0 && (wants_ & ~uint32_t{kWantSignature}) != 0),
      signatures_(kSearchSignature, signatureText_, oneScanner_ ? verStampText_ : nullptr),
      verStamps_(kSearchVerStamp, verStampText_) {
    signatures_.EnumerateTo(TakeSignature, this);
    if (oneScanner_)
        signatures_.EnumerateVerStampsTo(TakeVerStamp, this);
    verStamps_.EnumerateTo(TakeVerStamp, this);
    // The "VerStamp:" lookup alone reads no header.
    headerDecided_ = (wants_ & ~uint32_t{kWantVerStamp}) == 0;
    signaturesDone_ = !SignatureScanWanted();
    verStampsDone_ = oneScanner_ || !WantsVerStamps();
    if (!headerDecided_)
        RunHeaderReader();
}

// A text of the bytes can still change the answers that hold none of their
// rank or better.
bool BytePipeline::WantsSignatures() const {
    return (Wants(kWantTexts) && !texts_.Stopped()) ||
           (Wants(kWantSignature) && !classic_.Holds(AnswerRank::kBytes)) ||
           (Wants(kWantAnswer) && !best_.Holds(AnswerRank::kBytes));
}

bool BytePipeline::SignatureScanWanted() const {
    return WantsSignatures() || (oneScanner_ && WantsVerStamps());
}

bool BytePipeline::WantsVerStamps() const {
    return (Wants(kWantTexts) && !texts_.Stopped()) || (Wants(kWantVerStamp) && !verStampFound_) ||
           (Wants(kWantAnswer) && !best_.Holds(AnswerRank::kVerStamp));
}

bool BytePipeline::Hand(uint32_t source, uint64_t offset, const char *text, std::size_t length) {
    if (Wants(kWantTexts) && !texts_.Stopped())
        texts_.Take(source, offset, text, length);
    if (Wants(kWantSignature) && source != FILEVER_SOURCE_VERSTAMP)
        classic_.Take(source, offset, text, length);
    if (Wants(kWantAnswer) && !best_.Decided())
        best_.Take(source, offset, text, length);
    if (source == FILEVER_SOURCE_VERSTAMP && !verStampFound_) {
        std::memcpy(firstVerStamp_, text, length);
        std::memset(firstVerStamp_ + length, 0, kVersionBufSize - length);
        verStampFound_ = true;
    }
    return source == FILEVER_SOURCE_VERSTAMP ? WantsVerStamps() : WantsSignatures();
}

bool BytePipeline::TakeSignature(void *self, uint64_t position, const char *text, std::size_t length) {
    auto &pass = *static_cast<BytePipeline *>(self);
    if (pass.Hand(FILEVER_SOURCE_BYTES, position, text, length))
        return true;
    // No more "@#" texts are wanted; the side look may still be.
    if (pass.oneScanner_ && pass.WantsVerStamps())
        pass.signatures_.LookOnForVerStamp();
    return false;
}

bool BytePipeline::TakeVerStamp(void *self, uint64_t position, const char *text, std::size_t length) {
    return static_cast<BytePipeline *>(self)->Hand(FILEVER_SOURCE_VERSTAMP, position, text, length);
}

void BytePipeline::RunHeaderReader() {
    header_.BeginRun();
    uint32_t lengthReadFailure = 0;
    const SourceText description = ReadExecutableDescription(header_, context_.cVersionBuf, &lengthReadFailure);
    if (description.code == PassHeaderBytes::kNotYet || lengthReadFailure == PassHeaderBytes::kNotYet)
        return;
    headerDecided_ = true;
    if (description.Found())
        Hand(FILEVER_SOURCE_HEADER, 0, context_.cVersionBuf, description.text.size());
    // The rules of the single pass wait for the header until it is decided.
    classic_.Reached(FILEVER_SOURCE_BYTES);
    best_.Reached(FILEVER_SOURCE_BYTES);
}

void BytePipeline::Feed(const unsigned char *data, std::size_t size) {
    if (size == 0 || ended_)
        return;
    const uint64_t base = fed_;
    fed_ += size;
    if (!signaturesDone_)
        signaturesDone_ = signatures_.Feed(data, size) || !SignatureScanWanted();
    if (!verStampsDone_)
        verStampsDone_ = verStamps_.Feed(data, size) || !WantsVerStamps();
    if (!headerDecided_ && header_.Pass(data, base, size))
        RunHeaderReader();
    else if (headerDecided_ && base < kStreamHeadSize)
        header_.Pass(data, base, size);  // the head is kept whatever happens
}

void BytePipeline::End() {
    if (ended_)
        return;
    ended_ = true;
    // What the scanners still hold undecided is decided by the end; a text
    // found there may end what the sinks want of the other kind.
    if (!signaturesDone_ && SignatureScanWanted())
        signatures_.Finish();
    if (!verStampsDone_ && WantsVerStamps())
        verStamps_.Finish();
    signaturesDone_ = verStampsDone_ = true;
    if (!headerDecided_) {
        // Every range is complete now, as far as the stream held it: one
        // more run decides the header.
        header_.End();
        RunHeaderReader();
        headerDecided_ = true;
    }
}

bool BytePipeline::Done() const {
    if (ended_)
        return true;
    if (!headerDecided_)
        return false;  // only a lookup that reads the header begins undecided
    if (Wants(kWantTexts) && !texts_.Stopped())
        return false;
    if (Wants(kWantSignature) && !classic_.Decided())
        return false;
    if (Wants(kWantVerStamp) && !verStampFound_)
        return false;
    return !Wants(kWantAnswer) || best_.Decided();
}

uint32_t BytePipeline::SignatureCode(uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const {
    if (!classic_.Decided() && failure != FILEVER_OK)
        return failure;
    if (!classic_.HasText())
        return FILEVER_ERROR_NOT_FOUND;
    const uint32_t code = CopyToCallerBuffer(classic_.Answer().szText, pszBuffer, pcbBuffer);
    return code == FILEVER_OK ? CheckParses(pszBuffer) : code;
}

uint32_t BytePipeline::VerStampCode(uint32_t failure, char *pszBuffer, uint32_t *pcbBuffer) const {
    return AnswerOfVerStampScan(verStampFound_, failure, firstVerStamp_, pszBuffer, pcbBuffer);
}

uint32_t BytePipeline::AnswerCode(uint32_t failure, FILEVERANSWER *pAnswer) const {
    if (pAnswer == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    const uint32_t code = best_.Code();
    if (failure != FILEVER_OK && code != FILEVER_OK)
        return failure;
    if (best_.HasText())
        *pAnswer = best_.Answer();
    return code;
}

uint32_t BytePipeline::TextsCode(uint32_t failure) const {
    return failure != FILEVER_OK && !texts_.Stopped() ? failure : texts_.Code();
}
