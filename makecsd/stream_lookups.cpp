// The lookups on a stream of bytes: bytes fed in pieces by the caller
// (FileVerFeed...), and bytes pulled through a read function of the
// caller's (the ...FromStream operations), which are a loop that reads a
// piece and feeds it. Both run on the context's one pass (byte_pipeline.h).
//
// A stream is read once, from its start, and no further than what was asked
// for is decided.
#include "byte_pipeline.h"
#include "context.h"
#include "ea_sources.h"
#include "pass_answers.h"

#include <cstring>
#include <new>

namespace {

// The work of a lookup on a stream, in the context's access bracket; a
// context that is enumerating and a null read function are refused first.
template <typename Work>
uint32_t InStreamLookup(ContextState &context, PFNFILEVERREAD pfnRead, Work work) {
    if (context.enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (pfnRead == nullptr)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess(context);
    return work();
}

// A lookup on a stream: its answers, and the pass that decides them.
struct StreamLookup {
    StreamLookup(ContextState &context, uint32_t wants, PFNFILEVERTEXT callback, void *user)
        : answers(wants, callback, user, PlausibilityOf(context)),
          pass(context, reinterpret_cast<unsigned char *>(context.cBuf()), answers.Plan(), answers) {}

    PassAnswers answers;
    BytePipeline pass;
    bool bytesFed = false;  // FileVerFeedBytes was called
};

// The stream lookup of a context, in the second half of its read buffer;
// the first half holds the stream's first bytes.
StreamLookup *LookupRoom(ContextState &context) {
    return reinterpret_cast<StreamLookup *>(context.cBuf() + kStreamHeadSize);
}

static_assert(sizeof(StreamLookup) <= kReadChunkSize - kStreamHeadSize, "a lookup fits behind the stream's head");
static_assert(kStreamHeadSize % alignof(StreamLookup) == 0 && kReadAlignment % alignof(StreamLookup) == 0,
              "a lookup is aligned behind the stream's head");

StreamLookup &BeginPass(ContextState &context, uint32_t wants, PFNFILEVERTEXT callback, void *user) {
    EndFedLookup(context);
    auto *lookup = new (LookupRoom(context)) StreamLookup(context, wants, callback, user);
    context.passBegun = true;
    return *lookup;
}

// Reads the stream piece by piece and feeds each to the pass, until the
// pass has what it was asked for or the stream ends. The stream's first
// bytes are read straight into the head, where the pass keeps them. Returns
// 0, or the code of a read that failed (FILEVER_ERROR_BAD_STREAM for one
// that told of more bytes than asked).
uint32_t ReadAndFeed(ContextState &context, BytePipeline &pass, PFNFILEVERREAD pfnRead, void *pStream) {
    auto *head = reinterpret_cast<unsigned char *>(context.cBuf());
    std::size_t headFill = 0;
    while (!pass.Done()) {
        const bool intoHead = headFill < kStreamHeadSize;
        unsigned char *to = intoHead ? head + headFill : context.streamPiece;
        const auto room = static_cast<uint32_t>(intoHead ? kStreamHeadSize - headFill : sizeof context.streamPiece);
        uint32_t got = 0;
        if (const uint32_t rc = pfnRead(pStream, to, room, &got); rc != 0)
            return rc;
        if (got > room)
            return FILEVER_ERROR_BAD_STREAM;
        if (got == 0) {
            pass.End();
            break;
        }
        if (intoHead)
            headFill += got;
        pass.Feed(to, got);
    }
    return FILEVER_OK;
}

// A lookup on a stream through its read function: a pass asked for `wants`,
// the stream read into it, and the answer taken by `answer`. A lookup
// without room for its answer (`hasRoom` false) is refused with
// FILEVER_ERROR_BUFFER_SIZE before anything is read.
template <typename Answer>
uint32_t ReadStream(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, uint32_t wants,
                    PFNFILEVERTEXT callback, void *user, bool hasRoom, Answer answer) {
    return InStreamLookup(context, pfnRead, [&] {
        if (!hasRoom)
            return FILEVER_ERROR_BUFFER_SIZE;
        context.enumerating = callback != nullptr;
        StreamLookup &lookup = BeginPass(context, wants, callback, user);
        const uint32_t failure = ReadAndFeed(context, lookup.pass, pfnRead, pStream);
        context.enumerating = false;
        const uint32_t code = answer(lookup, failure);
        EndFedLookup(context);
        return code;
    });
}

uint32_t LookUpStreamVersionString(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, char *pszBuffer,
                                   uint32_t *pcbBuffer) {
    return ReadStream(context, pfnRead, pStream, kWantSignature, nullptr, nullptr, true,
                      [&](const StreamLookup &lookup, uint32_t failure) {
                          return lookup.answers.SignatureCode(failure, pszBuffer, pcbBuffer);
                      });
}

uint32_t LookUpStreamLANVerString(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, char *pszBuffer,
                                  uint32_t *pcbBuffer) {
    return ReadStream(context, pfnRead, pStream, kWantVerStamp, nullptr, nullptr, true,
                      [&](const StreamLookup &lookup, uint32_t failure) {
                          return lookup.answers.VerStampCode(lookup.pass, failure, pszBuffer, pcbBuffer);
                      });
}

uint32_t LookUpStreamAnswer(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, FILEVERANSWER *pAnswer) {
    return ReadStream(context, pfnRead, pStream, kWantAnswer, nullptr, nullptr, pAnswer != nullptr,
                      [&](const StreamLookup &lookup, uint32_t failure) {
                          return lookup.answers.AnswerCode(failure, pAnswer);
                      });
}

uint32_t EnumerateStreamVersionStrings(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream,
                                       PFNFILEVERTEXT pfnText, void *pUser) {
    return ReadStream(context, pfnRead, pStream, kWantTexts, pfnText, pUser, pfnText != nullptr,
                      [](const StreamLookup &lookup, uint32_t failure) { return lookup.answers.TextsCode(failure); });
}

// ---- Fed lookups ------------------------------------------------------------

// The context's begun pass, or null when none is begun or a callback in the
// context is running: one of the pass's own, or one of a lookup through a
// read function, whose pass that is.
StreamLookup *BegunPass(FILEVERCONTEXT *pContext, ContextState **state) {
    ContextState *context = StateOf(pContext);
    if (context == nullptr || !context->passBegun || context->enumerating)
        return nullptr;
    *state = context;
    return LookupRoom(*context);
}

// A pass whose answer `what` was asked for and may be given.
const StreamLookup *DecidedPass(FILEVERCONTEXT *pContext, uint32_t what) {
    ContextState *context = nullptr;
    const StreamLookup *lookup = BegunPass(pContext, &context);
    return lookup != nullptr && lookup->answers.Asks(what) && lookup->pass.Done() ? lookup : nullptr;
}

// Feeds or ends the pass with its callback's context rule in force.
template <typename Step>
uint32_t StepPass(FILEVERCONTEXT *pContext, Step step) {
    ContextState *context = nullptr;
    StreamLookup *lookup = BegunPass(pContext, &context);
    if (lookup == nullptr || lookup->pass.Ended())
        return FILEVER_ERROR_BAD_CONTEXT;
    context->enumerating = true;
    step(lookup->pass);
    context->enumerating = false;
    return FILEVER_OK;
}

}  // namespace

void EndFedLookup(ContextState &context) {
    if (!context.passBegun)
        return;
    LookupRoom(context)->~StreamLookup();
    context.passBegun = false;
}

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

extern "C" FILEVER_API uint32_t FileVerGetAnswerFromStream(PFNFILEVERREAD pfnRead, void *pStream,
                                                          FILEVERANSWER *pAnswer) {
    return LookUpStreamAnswer(ClassicContext(), pfnRead, pStream, pAnswer);
}

extern "C" FILEVER_API uint32_t FileVerGetAnswerFromStreamCtx(FILEVERCONTEXT *pContext, PFNFILEVERREAD pfnRead,
                                                             void *pStream, FILEVERANSWER *pAnswer) {
    return InCallersContext(pContext, LookUpStreamAnswer, pfnRead, pStream, pAnswer);
}

extern "C" FILEVER_API uint32_t FileVerEnumVersionStringsFromStream(PFNFILEVERREAD pfnRead, void *pStream,
                                                                   PFNFILEVERTEXT pfnText, void *pUser) {
    return EnumerateStreamVersionStrings(ClassicContext(), pfnRead, pStream, pfnText, pUser);
}

extern "C" FILEVER_API uint32_t FileVerEnumVersionStringsFromStreamCtx(FILEVERCONTEXT *pContext,
                                                                      PFNFILEVERREAD pfnRead, void *pStream,
                                                                      PFNFILEVERTEXT pfnText, void *pUser) {
    return InCallersContext(pContext, EnumerateStreamVersionStrings, pfnRead, pStream, pfnText, pUser);
}

extern "C" FILEVER_API uint32_t FileVerFeedBegin(FILEVERCONTEXT *pContext, uint32_t flWants, PFNFILEVERTEXT pfnText,
                                                void *pUser) {
    ContextState *context = StateOf(pContext);
    if (context == nullptr || context->enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    BeginPass(*context, flWants & (kWantSignature | kWantVerStamp | kWantAnswer), pfnText, pUser);
    return FILEVER_OK;
}

extern "C" FILEVER_API uint32_t FileVerFeedBytes(FILEVERCONTEXT *pContext, const void *pvData, uint32_t cbData,
                                                uint32_t *pfDone) {
    if (pvData == nullptr && cbData != 0)
        return FILEVER_ERROR_BAD_STREAM;
    const uint32_t code = StepPass(pContext, [&](BytePipeline &pass) {
        LookupRoom(*StateOf(pContext))->bytesFed = true;
        pass.Feed(static_cast<const unsigned char *>(pvData), cbData);
        if (pfDone != nullptr)
            *pfDone = pass.Done() ? 1u : 0u;
    });
    return code;
}

extern "C" FILEVER_API uint32_t FileVerFeedAttribute(FILEVERCONTEXT *pContext, uint32_t ulSource, const void *pvValue,
                                                    uint32_t cbValue) {
    const char *name = ulSource == FILEVER_SOURCE_ENHVERSION ? ".ENHVERSION"
                       : ulSource == FILEVER_SOURCE_VERSION  ? ".VERSION"
                                                             : nullptr;
    ContextState *context = nullptr;
    StreamLookup *lookup = BegunPass(pContext, &context);
    if (lookup == nullptr || lookup->pass.Ended() || lookup->bytesFed)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (name == nullptr)
        return FILEVER_ERROR_INFO_LEVEL;
    if (pvValue == nullptr && cbValue != 0)
        return FILEVER_ERROR_BAD_STREAM;
    ByteView text;
    if (!AttributeValueText(name, ByteView{static_cast<const unsigned char *>(pvValue), cbValue}, &text))
        return FILEVER_OK;
    // The text is handed over as the file's source hands it: NUL-terminated,
    // in the context's room for a found text.
    char *room = context->cVersionBuf;
    std::memcpy(room, text.data, text.size);
    room[text.size] = '\0';
    context->enumerating = true;
    lookup->answers.Take(ulSource, 0, room, text.size);
    context->enumerating = false;
    return FILEVER_OK;
}

extern "C" FILEVER_API uint32_t FileVerFeedEnd(FILEVERCONTEXT *pContext) {
    return StepPass(pContext, [](BytePipeline &pass) { pass.End(); });
}

extern "C" FILEVER_API uint32_t FileVerFeedGetVersionString(FILEVERCONTEXT *pContext, char *pszBuffer,
                                                           uint32_t *pcbBuffer) {
    const StreamLookup *lookup = DecidedPass(pContext, kWantSignature);
    return lookup == nullptr ? FILEVER_ERROR_BAD_CONTEXT
                             : lookup->answers.SignatureCode(FILEVER_OK, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerFeedGetLANVerString(FILEVERCONTEXT *pContext, char *pszBuffer,
                                                          uint32_t *pcbBuffer) {
    const StreamLookup *lookup = DecidedPass(pContext, kWantVerStamp);
    return lookup == nullptr ? FILEVER_ERROR_BAD_CONTEXT
                             : lookup->answers.VerStampCode(lookup->pass, FILEVER_OK, pszBuffer, pcbBuffer);
}

extern "C" FILEVER_API uint32_t FileVerFeedGetAnswer(FILEVERCONTEXT *pContext, FILEVERANSWER *pAnswer) {
    const StreamLookup *lookup = DecidedPass(pContext, kWantAnswer);
    return lookup == nullptr ? FILEVER_ERROR_BAD_CONTEXT : lookup->answers.AnswerCode(FILEVER_OK, pAnswer);
}
