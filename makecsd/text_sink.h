// Where a lookup's texts go as its sources find them: the caller's
// enumeration callback, or the answer rule that decides which text answers.
#ifndef FILEVER_TEXT_SINK_H
#define FILEVER_TEXT_SINK_H

#include "filever.h"

#include <cstddef>
#include <cstdint>

class TextSink {
public:
    // One text of a source (FILEVER_SOURCE_*), at offset for the texts among
    // the bytes; false when no more texts are wanted.
    virtual bool Take(uint32_t source, uint64_t offset, const char *text, std::size_t length) = 0;
    // The lookup is about to read the source: false when nothing it could
    // find is wanted any more.
    virtual bool Reached(uint32_t source) = 0;
    // The code with which a source was read: 0, or why it could not be.
    virtual void NoteCode(uint32_t source, uint32_t code) = 0;
    // A text of the source still to come could change what the sink holds:
    // the pass over the bytes asks it, for "@#" and "VerStamp:" texts, to
    // read no further than a sink wants.
    virtual bool Wants(uint32_t source) const = 0;
    // Having ended a scan of the bytes, the sink's caller will likely ask for
    // the first "VerStamp:" text next: the scan goes on for that text alone,
    // so that the bytes are not read again for it.
    virtual bool WantsFirstVerStamp() const { return false; }

protected:
    ~TextSink() = default;
};

// The caller's enumeration callback as a sink: it is handed every text until
// it ends the enumeration.
class CallbackSink final : public TextSink {
public:
    CallbackSink(PFNFILEVERTEXT callback, void *user) : callback_(callback), user_(user) {}

    bool Take(uint32_t source, uint64_t offset, const char *text, std::size_t length) override {
        const FILEVERTEXT found{source, static_cast<uint32_t>(length), offset, text};
        handedOver_ = true;
        stopped_ = callback_(user_, &found) == 0;
        return !stopped_;
    }
    bool Reached(uint32_t) override { return !stopped_; }
    bool Wants(uint32_t) const override { return !stopped_; }
    // A source's code: a host's code is kept when it is the first.
    void NoteCode(uint32_t, uint32_t code) override {
        if (code != FILEVER_OK && firstFailure_ == FILEVER_OK)
            firstFailure_ = code;
    }

    bool Stopped() const { return stopped_; }

    // The enumeration's code: 0 when the callback ended it, else the first
    // failure noted, else whether a text was handed over.
    uint32_t Code() const {
        if (stopped_)
            return FILEVER_OK;
        if (firstFailure_ != FILEVER_OK)
            return firstFailure_;
        return handedOver_ ? FILEVER_OK : FILEVER_ERROR_NOT_FOUND;
    }

private:
    PFNFILEVERTEXT callback_;
    void *user_;
    bool handedOver_ = false;
    bool stopped_ = false;
    uint32_t firstFailure_ = FILEVER_OK;
};

#endif  // FILEVER_TEXT_SINK_H
