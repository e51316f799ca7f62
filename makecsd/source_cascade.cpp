// The source cascade: a file's version texts, source by source in the
// order executable header, ".ENHVERSION", the "@#" texts among the file's
// bytes, ".VERSION", the "VerStamp:" texts among the bytes. Every lookup and
// enumeration of a file runs it, with the sink that decides what it wants:
// the answer rule, or the caller's callback.
//
// All sources work on the one open file of the lookup; the header's bytes are
// read once, into the head where the pass over the bytes finds its first
// chunk. The bytes go through the pass that every lookup's bytes go through
// (byte_pipeline.h), once for the "@#" texts, and that pass finds the first
// "VerStamp:" text on the way; a second pass, from behind that text, runs
// only when there is one and the sink asks for more.
#include "source_cascade.h"

#include "answer_rule.h"
#include "caller_buffer.h"
#include "content_scanner.h"
#include "ea_sources.h"
#include "exe_header.h"
#include "file_scan.h"
#include "host_ops.h"
#include "kept_answer.h"
#include "lookup_file.h"

#include <cstring>

// A file whose header cannot be read counts as not executable.
uint32_t FileIsExecutable(LookupFile &file) {
    uint32_t type = 0;
    if (file.ReadHead() != 0 || ApplicationTypeFromHeader(file, &type) != 0)
        type = 0;
    return IsExecutableType(type) ? 1 : 0;
}

namespace {

// The header's description counts whatever it says; a file whose header is
// no NE or LX header simply has none. A read that fails is a failure: one of
// the headers, which the classic test for a program takes as "no program",
// and that of the description's length, which the source does not pass on.
SourceText ReadDescription(ContextState &, LookupFile &file, char *room) {
    room[0] = '\0';
    if (const uint32_t rc = file.ReadHead(); rc != 0)
        return {rc, {}};
    uint32_t lengthReadFailure = 0;
    SourceText found = ReadExecutableDescription(file, room, &lengthReadFailure);
    if (found.code == FILEVER_ERROR_INTERNAL)
        found.code = lengthReadFailure;
    return found;
}

struct Cascade {
    ContextState &context;
    LookupFile &file;
    TextSink &sink;
    bool stopped = false;

    // Tells the sink that a source is reached; false once the cascade ends.
    bool Reach(uint32_t source) {
        stopped = stopped || !sink.Reached(source);
        return !stopped;
    }

    // Asks a source, which writes its text into cVersionBuf.
    template <typename Source>
    void Ask(uint32_t source, Source read) {
        if (!Reach(source))
            return;
        const SourceText found = read(context, file, context.cVersionBuf);
        sink.NoteCode(source, found.code);
        if (found.Found())
            stopped = !sink.Take(source, 0, found.text.data(), found.text.size());
    }

    // Scans the bytes for texts of the source from offset on.
    void Scan(uint32_t source, uint64_t offset, FirstVerStamp *firstVerStamp) {
        if (!Reach(source))
            return;
        const bool verStamps = source == FILEVER_SOURCE_VERSTAMP;
        sink.NoteCode(source, ScanFileBytes(context, file, verStamps, offset, kReadChunkSize, sink, firstVerStamp));
    }
};

}  // namespace

void RunCascade(ContextState &context, LookupFile &file, TextSink &sink) {
    Cascade c{context, file, sink};
    c.Ask(FILEVER_SOURCE_HEADER, ReadDescription);
    c.Ask(FILEVER_SOURCE_ENHVERSION, GetVersionStringFromEAs);
    // The first pass describes the first "VerStamp:" text only when it read
    // the whole file; the rest lie behind it.
    FirstVerStamp first;
    c.Scan(FILEVER_SOURCE_BYTES, 0, &first);
    c.Ask(FILEVER_SOURCE_VERSION, GetOldVersionStringFromEAs);
    if (first.text != nullptr && c.Reach(FILEVER_SOURCE_VERSTAMP)) {
        const std::size_t length = std::strlen(first.text);
        if (sink.Take(FILEVER_SOURCE_VERSTAMP, first.offset, first.text, length))
            c.Scan(FILEVER_SOURCE_VERSTAMP, first.offset + length, nullptr);
        else
            c.stopped = true;
    }
}

uint32_t GetVersionStringFromFile(ContextState &context, LookupFile &file, char *pszBuffer, uint32_t *pcbBuffer) {
    const int64_t start = Host().now();
    AnswerRule rule(RuleKind::kClassic, TextOrder::kCascade);
    RunCascade(context, file, rule);
    uint32_t code = rule.Code();
    if (code != FILEVER_OK)
        return code;
    code = CopyToCallerBuffer(rule.Answer().szText, pszBuffer, pcbBuffer);
    // A caller told the size it needs asks again: it is answered from here.
    if (code == FILEVER_ERROR_BUFFER_SIZE)
        KeepSignatureAnswer(context, file.Info(), start, rule.Answer().szText);
    return code;
}
