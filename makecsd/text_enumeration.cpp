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

uint32_t EnumerateVersionStrings(ContextState &context, const char *pszFileName, PFNFILEVERTEXT pfnText,
                                 void *pUser) {
    LookupFile file(context.cBuf());
    if (const uint32_t code = OpenForLookup(context, pszFileName, pfnText != nullptr, file); code != FILEVER_OK)
        return code;
    file.Observe(context.chunkObserver, context.chunkUser);
    context.enumerating = true;
    CallbackSink sink(pfnText, pUser);
    RunCascade(context, file, sink);
    context.enumerating = false;
    const uint32_t code = sink.Code();
    file.FinishObserving();
    return code;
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
