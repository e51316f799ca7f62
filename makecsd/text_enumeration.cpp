// Every version text of a file, handed to the caller's callback in the order
// of the sources of the cascade (source_cascade.h). A stream's texts come as
// its one pass finds them (stream_lookups.cpp).
//
// A source that cannot be read does not hide the others: its code is
// returned once they have been asked.
#include "context.h"
#include "lookup_file.h"
#include "source_cascade.h"

namespace {

// The caller's callback as a sink of the cascade.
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
    // A source's code: a host's code is kept when it is the first.
    void NoteCode(uint32_t, uint32_t code) override {
        if (code != FILEVER_OK && firstFailure_ == FILEVER_OK)
            firstFailure_ = code;
    }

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

uint32_t EnumerateVersionStrings(ContextState &context, const char *pszFileName, PFNFILEVERTEXT pfnText,
                                 void *pUser) {
    LookupFile file(context.cBuf());
    if (const uint32_t code = OpenForLookup(context, pszFileName, pfnText != nullptr, file); code != FILEVER_OK)
        return code;
    context.enumerating = true;
    CallbackSink sink(pfnText, pUser);
    RunCascade(context, file, sink);
    context.enumerating = false;
    return sink.Code();
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerEnumVersionStrings(const char *pszFileName, PFNFILEVERTEXT pfnText,
                                                         void *pUser) {
    return EnumerateVersionStrings(ClassicContext(), pszFileName, pfnText, pUser);
}

extern "C" FILEVER_API uint32_t FileVerEnumVersionStringsCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                            PFNFILEVERTEXT pfnText, void *pUser) {
    return InCallersContext(pContext, EnumerateVersionStrings, pszFileName, pfnText, pUser);
}
