// The public file lookups: a file's version signature, checked to parse, and
// its "VerStamp:" text, each in a context of the caller's (the Ctx twins) or
// in the library's one static context (the classic operations).
//
// Each opens the file once. A signature lookup whose scan reads the whole
// file keeps the file's "VerStamp:" answer in its context, so that the
// "VerStamp:" lookup that usually follows on the same unchanged file, in the
// same context, needs nothing but the host's description of the path to
// answer.
#include "answer_rule.h"
#include "caller_buffer.h"
#include "content_scanner.h"
#include "context.h"
#include "file_scan.h"
#include "host_ops.h"
#include "kept_answer.h"
#include "lookup_file.h"
#include "source_cascade.h"
#include "version_parsers.h"

#include <cstring>

namespace {

// The path test is the open itself: a name that does not exist, and one that
// cannot be opened or is no regular file, which no source could have read,
// both give FILEVER_ERROR_BAD_PATH.
uint32_t LookUpVersionString(ContextState &context, const char *pszFileName, char *pszBuffer, uint32_t *pcbBuffer) {
    if (context.enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (!NamesSomething(pszFileName))
        return FILEVER_ERROR_BAD_PATH;
    uint32_t code = FILEVER_OK;
    HostFileInfo info;
    const char *kept = nullptr;
    if (context.keptSignature.valid && HostStatPath(pszFileName, &info) == 0)
        kept = KeptSignatureAnswer(context, info);
    if (kept != nullptr) {
        GainAccess(context);
        code = CopyToCallerBuffer(kept, pszBuffer, pcbBuffer);
        // Kept for the caller that is still short of room; the others have it.
        context.keptSignature.valid = code == FILEVER_ERROR_BUFFER_SIZE;
    } else {
        LookupFile file(context.cBuf());
        if (file.Open(pszFileName) != 0)
            return FILEVER_ERROR_BAD_PATH;
        GainAccess(context);
        code = GetVersionStringFromFile(context, file, pszBuffer, pcbBuffer);
    }
    return code == FILEVER_OK ? CheckParses(pszBuffer) : code;
}

uint32_t LookUpLANVerString(ContextState &context, const char *pszFileName, char *pszBuffer, uint32_t *pcbBuffer) {
    if (context.enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    HostFileInfo info;
    if (!NamesSomething(pszFileName) || HostStatPath(pszFileName, &info) != 0)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess(context);
    char *cVersionBuf = context.cVersionBuf;
    std::memset(cVersionBuf, 0, kVersionBufSize);
    SourceText found;
    bool keptFound = false;
    const char *kept = nullptr;
    if (KeptVerStampAnswer(context, info, &keptFound, &kept)) {
        if (keptFound) {
            std::memcpy(cVersionBuf, kept, kVersionBufSize);
            found = TextInRoom(FILEVER_OK, cVersionBuf);
        }
    } else {
        LookupFile file(context.cBuf());
        found = file.Open(pszFileName) != 0 ? SourceText{FILEVER_ERROR_BAD_PATH, {}}
                                             : SearchFileForVersionString(context, file, kSearchVerStamp, cVersionBuf);
    }
    return AnswerOfVerStampScan(found.Found(), found.code, cVersionBuf, pszBuffer, pcbBuffer);
}

// The answer by the best rule over the cascade of a file opened for it.
uint32_t AnswerOfOpened(ContextState &context, LookupFile &file, FILEVERANSWER *pAnswer) {
    file.Observe(context.chunkObserver, context.chunkUser);
    AnswerRule rule(RuleKind::kBest, TextOrder::kCascade, PlausibilityOf(context));
    RunCascade(context, file, rule);
    if (rule.HasText())
        *pAnswer = rule.Answer();
    const uint32_t code = rule.Code();
    file.FinishObserving();
    return code;
}

// The file's answer by the best rule over its cascade.
uint32_t LookUpAnswer(ContextState &context, const char *pszFileName, FILEVERANSWER *pAnswer) {
    LookupFile file(context.cBuf());
    if (const uint32_t code = OpenForLookup(context, pszFileName, pAnswer != nullptr, file); code != FILEVER_OK)
        return code;
    return AnswerOfOpened(context, file, pAnswer);
}

// The same for a file named relative to an open directory of the caller's.
uint32_t LookUpAnswerAt(ContextState &context, int fdDirectory, const char *pszFileName, FILEVERANSWER *pAnswer) {
    LookupFile file(context.cBuf());
    if (const uint32_t code = OpenForLookupAt(context, fdDirectory, pszFileName, pAnswer != nullptr, file);
        code != FILEVER_OK)
        return code;
    return AnswerOfOpened(context, file, pAnswer);
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerGetAnswerFromFile(const char *pszFileName, FILEVERANSWER *pAnswer) {
    return LookUpAnswer(ClassicContext(), pszFileName, pAnswer);
}

extern "C" FILEVER_API uint32_t FileVerGetAnswerFromFileCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                           FILEVERANSWER *pAnswer) {
    return InCallersContext(pContext, LookUpAnswer, pszFileName, pAnswer);
}

extern "C" FILEVER_API uint32_t FileVerGetAnswerFromFileAt(int fdDirectory, const char *pszFileName,
                                                          FILEVERANSWER *pAnswer) {
    return LookUpAnswerAt(ClassicContext(), fdDirectory, pszFileName, pAnswer);
}

extern "C" FILEVER_API uint32_t FileVerGetAnswerFromFileAtCtx(FILEVERCONTEXT *pContext, int fdDirectory,
                                                             const char *pszFileName, FILEVERANSWER *pAnswer) {
    return InCallersContext(pContext, LookUpAnswerAt, fdDirectory, pszFileName, pAnswer);
}

extern "C" FILEVER_API uint32_t FileVerGetVersionStringFromFile(const char *pszFileName, char *pszBuffer,
                                                               uint32_t *pcbBuffer) {
    return LookUpVersionString(ClassicContext(), pszFileName, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerGetVersionStringFromFileCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                                  char *pszBuffer, uint32_t *pcbBuffer) {
    return InCallersContext(pContext, LookUpVersionString, pszFileName, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerGetLANVerStringFromFile(const char *pszFileName, char *pszBuffer,
                                                              uint32_t *pcbBuffer) {
    return LookUpLANVerString(ClassicContext(), pszFileName, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerGetLANVerStringFromFileCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                                 char *pszBuffer, uint32_t *pcbBuffer) {
    return InCallersContext(pContext, LookUpLANVerString, pszFileName, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerSetChunkObserver(FILEVERCONTEXT *pContext, PFNFILEVERCHUNK pfnChunk,
                                                       void *pUser) {
    ContextState *context = StateOf(pContext);
    if (context == nullptr || context->enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    context->chunkObserver = pfnChunk;
    context->chunkUser = pfnChunk != nullptr ? pUser : nullptr;
    return FILEVER_OK;
}
