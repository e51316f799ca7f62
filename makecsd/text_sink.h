// Where a lookup's texts go as its sources find them: the caller's
// enumeration callback, or the answer rule that decides which text answers.
#ifndef FILEVER_TEXT_SINK_H
#define FILEVER_TEXT_SINK_H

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
    // Having ended a scan of the bytes, the sink's caller will likely ask for
    // the first "VerStamp:" text next: the scan goes on for that text alone,
    // so that the bytes are not read again for it.
    virtual bool WantsFirstVerStamp() const { return false; }

protected:
    ~TextSink() = default;
};

#endif  // FILEVER_TEXT_SINK_H
