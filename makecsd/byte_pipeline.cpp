/*
 * Runs bytes that arrive in pieces through a content scanner and a header reader in a single pass
 * and hands what they find to a sink. A piece goes to the scanner first and then to the header
 * reader, which starts over from its first read when the range it waits for is complete, replaying
 * earlier ranges from a log. The sink is asked between pieces what it still wants, and the scanner
 * stops once that is nothing. FeedLast or End settles what is still undecided, and pieces after
 * that are ignored.
 */
#include "byte_pipeline.h"

#include "kept_answer.h"

#include <algorithm>
#include <cstring>

// ---- The header reader's view of the pass ---------------------------------

bool PassHeaderBytes::FillFromHand(Range &range) {
    // Each turn copies one contiguous run, since a range may begin in the head and go on in the
    // piece. With 120 bytes passed, all in the head, a range of 64 bytes at offset 100 gets 20 of
    // them; byte 120 has not passed yet, so the other 44 wait for the next piece.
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
    // Logged ranges are matched by their order, not by their offset, so every run must ask for the
    // same reads in the same sequence.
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
    // The head grows without gaps: a piece is added only if it starts exactly where the head ends.
    if (base < kStreamHeadSize && base == headSize_) {
        const std::size_t n = std::min(size, kStreamHeadSize - headSize_);
        if (head_ + base != data)
            std::memcpy(head_ + base, data, n);
        headSize_ += n;
    }
    piece_ = data;
    pieceBase_ = base;
    pieceSize_ = size;
    // Must be set before FillFromHand, which takes an absent byte below position_ for lost and one
    // at or past it for still to come.
    position_ = base + size;
    if (!waiting_ || rangeCount_ == 0)
        return false;
    // Only the last range can be incomplete: next_ stays on it, so no further range is logged
    // until it is complete.
    Range &range = ranges_[rangeCount_ - 1];
    if (range.complete)
        return false;
    range.complete = !FillFromHand(range) || range.filled == range.count;
    return range.complete;
}

// ---- The pass ---------------------------------------------------------------

BytePipeline::BytePipeline(ContextState &context, unsigned char *head, const PassPlan &plan, TextSink &sink)
    : plan_(plan), sink_(sink), description_(context.cVersionBuf), header_(head),
      firstVerStamp_(plan.keepsFirstVerStamp ? VerStampScratch(context) : nullptr),
      scanner_(plan.signatures ? kSearchSignature : kSearchVerStamp, text_,
               plan.signatures && HasVerStampLook() ? sideText_ : nullptr) {
    if (plan_.signatures) {
        scanner_.EnumerateTo(TakeSignature, this);
        if (HasVerStampLook())
            scanner_.EnumerateVerStampsTo(TakeVerStamp, this);
    } else {
        scanner_.EnumerateTo(TakeVerStamp, this);
    }
    headerDecided_ = !plan_.readsHeader;
    // Runs before any byte is fed, so that the first range is already logged and waiting when the
    // first piece passes.
    if (!headerDecided_)
        RunHeaderReader();
    scannerDone_ = !ScanWanted();
}

bool BytePipeline::VerStampsWanted() const {
    return (plan_.verStamps && sink_.Wants(FILEVER_SOURCE_VERSTAMP)) || (lookingOn_ && !firstFound_);
}

bool BytePipeline::ScanWanted() const {
    return (plan_.signatures && sink_.Wants(FILEVER_SOURCE_BYTES)) || VerStampsWanted();
}

bool BytePipeline::TakeSignature(void *self, uint64_t position, const char *text, std::size_t length) {
    auto &pass = *static_cast<BytePipeline *>(self);
    if (pass.sink_.Take(FILEVER_SOURCE_BYTES, pass.plan_.base + position, text, length))
        return true;
    // No more "@#" texts are wanted; the look for "VerStamp:" texts may
    // still be.
    pass.lookingOn_ = pass.plan_.keepsFirstVerStamp && !pass.firstFound_ && pass.sink_.WantsFirstVerStamp();
    // VerStampsWanted reads lookingOn_, which therefore has to be set first.
    if (pass.HasVerStampLook() && pass.VerStampsWanted())
        pass.scanner_.LookOnForVerStamp();
    return false;
}

bool BytePipeline::TakeVerStamp(void *self, uint64_t position, const char *text, std::size_t length) {
    auto &pass = *static_cast<BytePipeline *>(self);
    const uint64_t offset = pass.plan_.base + position;
    if (pass.plan_.keepsFirstVerStamp && !pass.firstFound_) {
        std::memcpy(pass.firstVerStamp_, text, length);
        // Clears the rest of the scratch, which also terminates the text as long as length is
        // below kVersionBufSize.
        std::memset(pass.firstVerStamp_ + length, 0, kVersionBufSize - length);
        pass.firstFound_ = true;
        pass.firstOffset_ = offset;
    }
    if (pass.plan_.verStamps)
        pass.sink_.Take(FILEVER_SOURCE_VERSTAMP, offset, text, length);
    // Asks afresh instead of using the sink's reply, because the look may also serve the first
    // text to keep.
    return pass.VerStampsWanted();
}

void BytePipeline::RunHeaderReader() {
    header_.BeginRun();
    uint32_t lengthReadFailure = 0;
    const SourceText description = ReadExecutableDescription(header_, description_, &lengthReadFailure);
    if (description.code == PassHeaderBytes::kNotYet || lengthReadFailure == PassHeaderBytes::kNotYet)
        return;
    headerDecided_ = true;
    if (description.Found())
        sink_.Take(FILEVER_SOURCE_HEADER, 0, description_, description.text.size());
    // The pass is behind the header: a sink waiting for its description
    // knows it now.
    sink_.Reached(FILEVER_SOURCE_BYTES);
}

void BytePipeline::PassToHeader(const unsigned char *data, uint64_t at, std::size_t size) {
    if (!plan_.readsHeader)
        return;
    // The piece is still at hand during this run, so the reader's next ranges can be filled from
    // it at once.
    if (!headerDecided_ && header_.Pass(data, at, size))
        RunHeaderReader();
    else if (headerDecided_ && at < kStreamHeadSize)
        header_.Pass(data, at, size);  // the head is kept whatever happens
}

void BytePipeline::Feed(const unsigned char *data, std::size_t size) {
    if (size == 0 || ended_)
        return;
    const uint64_t at = fed_;
    fed_ += size;
    if (!scannerDone_)
        scannerDone_ = scanner_.Feed(data, size) || !ScanWanted();
    PassToHeader(data, at, size);
}

void BytePipeline::FeedLast(unsigned char *data, std::size_t size, std::size_t room) {
    if (ended_)
        return;
    const uint64_t at = fed_;
    fed_ += size;
    ended_ = true;
    if (!scannerDone_ && ScanWanted()) {
        scanner_.FeedLast(data, size, room);
        // Stays false when the scanner stopped earlier, so that a text not found is not reported
        // as known to be absent.
        lookedToEnd_ = HasVerStampLook();
    }
    scannerDone_ = true;
    PassToHeader(data, at, size);
    EndHeader();
}

void BytePipeline::End() {
    if (ended_)
        return;
    ended_ = true;
    // What the scanner still holds undecided is decided by the end.
    if (!scannerDone_ && ScanWanted()) {
        scanner_.Finish();
        lookedToEnd_ = HasVerStampLook();
    }
    scannerDone_ = true;
    EndHeader();
}

void BytePipeline::EndHeader() {
    if (headerDecided_)
        return;
    // Every range is complete now, as far as the bytes held it: one more
    // run decides the header.
    header_.End();
    // New ranges are complete as soon as they are asked for once the bytes have ended, so this run
    // cannot wait again.
    RunHeaderReader();
    headerDecided_ = true;
}

bool BytePipeline::Done() const {
    if (ended_)
        return true;
    // Only a pass that reads the header begins undecided.
    return headerDecided_ && (scannerDone_ || !ScanWanted());
}
