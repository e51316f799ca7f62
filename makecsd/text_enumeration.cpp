// Every version text of a file, handed to the caller's callback in the order
// of the sources of the cascade: the executable header's module description,
// ".ENHVERSION", the "@#" texts among the bytes, ".VERSION", the "VerStamp:"
// texts among the bytes. A stream's texts come as its one pass finds them.
//
// The file is opened once. Its bytes are read once for the "@#" texts, and
// that pass finds the first "VerStamp:" text on the way; a second pass, from
// behind that text, runs only when there is one and the callback asks for
// more. A source that cannot be read does not hide the others: its code is
// returned once they have been asked.
#include "content_scanner.h"
#include "exe_header.h"
#include "filever_internal.h"
#include "lookup_file.h"
#include "stream_reader.h"

#include <cstring>

namespace {

struct Enumeration {
    PFNFILEVERTEXT callback;
    void *user;
    bool handedOver = false;
    bool stopped = false;
    uint32_t firstFailure = FILEVER_OK;

    // Hands one text to the callback; false once it has ended the
    // enumeration.
    bool Hand(uint32_t source, uint64_t offset, const char *text, std::size_t length) {
        const FILEVERTEXT found{source, static_cast<uint32_t>(length), offset, text};
        handedOver = true;
        stopped = callback(user, &found) == 0;
        return !stopped;
    }

    // A source's code: a host's code is kept when it is the first.
    void Note(uint32_t code) {
        if (code != FILEVER_OK && firstFailure == FILEVER_OK)
            firstFailure = code;
    }

    // Asks a source that puts its text into cVersionBuf.
    template <typename Source>
    void Ask(ContextState &context, LookupFile &file, uint32_t source, Source read) {
        if (stopped)
            return;
        uint32_t found = 0;
        Note(read(context, file, &found));
        if (found != 0)
            Hand(source, 0, context.cVersionBuf, std::strlen(context.cVersionBuf));
    }

    // Scans the bytes for texts of a mode from offset on.
    void Scan(ContextState &context, LookupFile &file, uint32_t mode, uint32_t source, uint64_t offset,
              FirstVerStamp *firstVerStamp) {
        if (stopped)
            return;
        struct Sink {
            Enumeration *enumeration;
            uint32_t source;
            static bool Take(void *self, uint64_t position, const char *text, std::size_t length) {
                const auto &sink = *static_cast<Sink *>(self);
                return sink.enumeration->Hand(sink.source, position, text, length);
            }
        } sink{this, source};
        bool ended = false;
        Note(EnumerateLookupFile(context, file, mode, offset, kReadChunkSize, Sink::Take, &sink, &ended,
                                 firstVerStamp));
    }
};

// The header's description counts whatever it says; a file whose header is
// no NE or LX header simply has none. A read that fails is a failure: one of
// the headers, which the cascade's test for a program takes as "no
// program", and that of the description's length, which the source does not
// pass on.
uint32_t ReadDescription(ContextState &context, LookupFile &file, uint32_t *pfFound) {
    *pfFound = 0;
    if (const uint32_t rc = file.ReadHead(); rc != 0)
        return rc;
    uint32_t lengthReadFailure = 0;
    const uint32_t code = ReadExecutableDescription(context, file, pfFound, &lengthReadFailure);
    return code == FILEVER_ERROR_INTERNAL ? lengthReadFailure : code;
}

uint32_t EnumerateVersionStrings(ContextState &context, const char *pszFileName, PFNFILEVERTEXT pfnText,
                                 void *pUser) {
    if (context.enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (!NamesSomething(pszFileName))
        return FILEVER_ERROR_BAD_PATH;
    if (pfnText == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    LookupFile file(context.cBuf());
    if (file.Open(pszFileName) != 0)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess(context);
    context.enumerating = true;
    Enumeration e{pfnText, pUser};
    e.Ask(context, file, FILEVER_SOURCE_HEADER, ReadDescription);
    e.Ask(context, file, FILEVER_SOURCE_ENHVERSION, GetVersionStringFromEAs);
    // The first pass describes the first "VerStamp:" text only when it read
    // the whole file; the rest lie behind it.
    FirstVerStamp first;
    e.Scan(context, file, kSearchSignature, FILEVER_SOURCE_BYTES, 0, &first);
    e.Ask(context, file, FILEVER_SOURCE_VERSION, GetOldVersionStringFromEAs);
    if (first.text != nullptr && !e.stopped) {
        const std::size_t length = std::strlen(first.text);
        if (e.Hand(FILEVER_SOURCE_VERSTAMP, first.offset, first.text, length))
            e.Scan(context, file, kSearchVerStamp, FILEVER_SOURCE_VERSTAMP, first.offset + length, nullptr);
    }
    context.enumerating = false;
    FreeAccess(context);
    if (e.stopped)
        return FILEVER_OK;
    if (e.firstFailure != FILEVER_OK)
        return e.firstFailure;
    return e.handedOver ? FILEVER_OK : FILEVER_ERROR_NOT_FOUND;
}

// A stream is read once: both kinds of text are looked for on that pass, by
// a scanner each, and the module description is handed over once the header
// reader has read it.
struct StreamEnumeration {
    Enumeration texts;
    ContentScanner signatures;
    ContentScanner verStamps;
    StreamReader reader;

    StreamEnumeration(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream, PFNFILEVERTEXT pfnText,
                      void *pUser, char *signatureText, char *verStampText)
        : texts{pfnText, pUser}, signatures(kSearchSignature, signatureText),
          verStamps(kSearchVerStamp, verStampText), reader(pfnRead, pStream, context.cBuf(), Feed, this) {
        signatures.EnumerateTo(TakeSignature, this);
        verStamps.EnumerateTo(TakeVerStamp, this);
    }

    bool Hand(uint32_t source, uint64_t offset, const char *text, std::size_t length) {
        if (!texts.Hand(source, offset, text, length))
            reader.Abandon();
        return !texts.stopped;
    }
    static bool TakeSignature(void *self, uint64_t position, const char *text, std::size_t length) {
        return static_cast<StreamEnumeration *>(self)->Hand(FILEVER_SOURCE_BYTES, position, text, length);
    }
    static bool TakeVerStamp(void *self, uint64_t position, const char *text, std::size_t length) {
        return static_cast<StreamEnumeration *>(self)->Hand(FILEVER_SOURCE_VERSTAMP, position, text, length);
    }
    static bool Feed(void *self, const unsigned char *data, std::size_t size) {
        auto &e = *static_cast<StreamEnumeration *>(self);
        return !e.signatures.Feed(data, size) && !e.verStamps.Feed(data, size);
    }

    void Run(ContextState &context) {
        uint32_t found = 0;
        uint32_t lengthReadFailure = 0;
        ReadExecutableDescription(context, reader, &found, &lengthReadFailure);
        if (found != 0 && !texts.stopped)
            Hand(FILEVER_SOURCE_HEADER, 0, context.cVersionBuf, std::strlen(context.cVersionBuf));
        reader.ReadToEnd();
        if (reader.Ended() && !texts.stopped && !signatures.Finish())
            verStamps.Finish();
    }
};

uint32_t EnumerateStreamVersionStrings(ContextState &context, PFNFILEVERREAD pfnRead, void *pStream,
                                       PFNFILEVERTEXT pfnText, void *pUser) {
    return InStreamLookup(context, pfnRead, [&] {
        if (pfnText == nullptr)
            return FILEVER_ERROR_BUFFER_SIZE;
        context.enumerating = true;
        char signatureText[kVersionBufSize];
        char verStampText[kVersionBufSize];
        StreamEnumeration e(context, pfnRead, pStream, pfnText, pUser, signatureText, verStampText);
        e.Run(context);
        context.enumerating = false;
        if (e.texts.stopped)
            return FILEVER_OK;
        if (e.reader.Failure() != FILEVER_OK)
            return e.reader.Failure();
        return e.texts.handedOver ? FILEVER_OK : FILEVER_ERROR_NOT_FOUND;
    });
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

extern "C" FILEVER_API uint32_t FileVerEnumVersionStringsFromStream(PFNFILEVERREAD pfnRead, void *pStream,
                                                                   PFNFILEVERTEXT pfnText, void *pUser) {
    return EnumerateStreamVersionStrings(ClassicContext(), pfnRead, pStream, pfnText, pUser);
}

extern "C" FILEVER_API uint32_t FileVerEnumVersionStringsFromStreamCtx(FILEVERCONTEXT *pContext,
                                                                      PFNFILEVERREAD pfnRead, void *pStream,
                                                                      PFNFILEVERTEXT pfnText, void *pUser) {
    return InCallersContext(pContext, EnumerateStreamVersionStrings, pfnRead, pStream, pfnText, pUser);
}
