// The public lookups on a stream of bytes: its version signature, checked to
// parse, and its "VerStamp:" text, in a context of the caller's or in the
// library's one static context.
//
// A stream is read once, from its start. The signature lookup runs the
// cascade of a file without attributes on that one pass: the header reader
// and the content scanner both read it, the scanner seeing every piece as it
// passes, so the first "@#" text is at hand whenever the module description
// turns out not to answer. Reading ends as soon as the answer is decided.
#include "content_scanner.h"
#include "exe_header.h"
#include "filever_internal.h"
#include "stream_reader.h"

#include <cstring>

namespace {

// A scanner fed with each piece of the stream; it wants no more once it has
// accepted a text.
bool FeedScanner(void *scanner, const unsigned char *data, std::size_t size) {
    return !static_cast<ContentScanner *>(scanner)->Feed(data, size);
}

// The stream's cascade: the module description when it is the signature,
// else the first "@#" text, else the description kept. A read that fails
// before that is decided gives its code.
uint32_t GetVersionStringFromStream(ContextState &context, StreamReader &reader, ContentScanner &scanner,
                                    const char *scanned, char *pszBuffer, uint32_t *pcbBuffer) {
    KeptDescription kept;
    uint32_t found = 0;
    uint32_t lengthReadFailure = 0;
    ReadExecutableDescription(context, reader, &found, &lengthReadFailure);
    if (found != 0 && kept.Judge(context.cVersionBuf)) {
        reader.Abandon();
        return CopyToCallerBuffer(context.cVersionBuf, pszBuffer, pcbBuffer);
    }
    reader.ReadToEnd();
    if (reader.Failure() != 0)
        return reader.Failure();
    if (scanner.Found() || scanner.Finish())
        return CopyToCallerBuffer(scanned, pszBuffer, pcbBuffer);
    if (kept.kept)
        return CopyToCallerBuffer(kept.text, pszBuffer, pcbBuffer);
    return FILEVER_ERROR_NOT_FOUND;
}

uint32_t LookUpStreamVersionString(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, char *pszBuffer,
                                   uint32_t *pcbBuffer) {
    return InStreamLookup(context, pfnRead, [&] {
        // The module description goes to cVersionBuf, the scanned text here.
        char scanned[kVersionBufSize];
        ContentScanner scanner(kSearchSignature, scanned);
        StreamReader reader(pfnRead, pStream, context.cBuf(), FeedScanner, &scanner);
        const uint32_t code = GetVersionStringFromStream(context, reader, scanner, scanned, pszBuffer, pcbBuffer);
        if (code != FILEVER_OK)
            return code;
        // The text is only checked; the record is discarded.
        FILEVERINFO check;
        return ParseVersionString(pszBuffer, &check);
    });
}

uint32_t LookUpStreamLANVerString(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, char *pszBuffer,
                                  uint32_t *pcbBuffer) {
    return InStreamLookup(context, pfnRead, [&] {
        char *cVersionBuf = context.cVersionBuf;
        std::memset(cVersionBuf, 0, kVersionBufSize);
        ContentScanner scanner(kSearchVerStamp, cVersionBuf);
        StreamReader reader(pfnRead, pStream, context.cBuf(), FeedScanner, &scanner);
        reader.ReadToEnd();
        const uint32_t code = reader.Failure();
        const bool found = scanner.Found() || (code == FILEVER_OK && scanner.Finish());
        return AnswerOfVerStampScan(found, code, cVersionBuf, pszBuffer, pcbBuffer);
    });
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerGetVersionStringFromStream(PFNFILEVERREAD pfnRead, void *pStream,
                                                                 char *pszBuffer, uint32_t *pcbBuffer) {
    return LookUpStreamVersionString(ClassicContext(), pfnRead, pStream, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerGetVersionStringFromStreamCtx(FILEVERCONTEXT *pContext,
                                                                    PFNFILEVERREAD pfnRead, void *pStream,
                                                                    char *pszBuffer, uint32_t *pcbBuffer) {
    return InCallersContext(pContext, LookUpStreamVersionString, pfnRead, pStream, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerGetLANVerStringFromStream(PFNFILEVERREAD pfnRead, void *pStream,
                                                                char *pszBuffer, uint32_t *pcbBuffer) {
    return LookUpStreamLANVerString(ClassicContext(), pfnRead, pStream, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerGetLANVerStringFromStreamCtx(FILEVERCONTEXT *pContext,
                                                                   PFNFILEVERREAD pfnRead, void *pStream,
                                                                   char *pszBuffer, uint32_t *pcbBuffer) {
    return InCallersContext(pContext, LookUpStreamLANVerString, pfnRead, pStream, pszBuffer, pcbBuffer);
}
