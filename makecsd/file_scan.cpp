// Reading a lookup's file through the content scanner: the chunks of the
// file fed in order into the scanner, the file's first "VerStamp:" answer
// kept on the way, and the searches and enumerations of the cascade built on
// that.
#include "file_scan.h"

#include "host_ops.h"
#include "kept_answer.h"
#include "lookup_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Feeds the lookup's file through the scanner from `offset` to its end, or
// until the scanner ends the scan (*ended): the head the lookup holds first
// when the reading begins at 0, then chunks read into the lookup's read
// buffer. The file is read to the size it had when opened, or to a read that
// delivers nothing for files whose size says nothing. Returns 0, or the
// host's code of a read that failed.
uint32_t FeedFile(LookupFile &file, ContentScanner &scanner, uint64_t offset, std::size_t chunkSize, bool *ended) {
    char *cBuf = file.ReadBuffer();
    auto *bytes = reinterpret_cast<unsigned char *>(cBuf);
    const HostFileInfo &info = file.Info();
    const auto want = static_cast<uint32_t>(std::clamp<std::size_t>(chunkSize, 1, kReadChunkSize));
    // The chunk that reaches the size the file had when opened is its last:
    // the scanner finishes on it where it lies.
    const auto feed = [&](std::size_t size, uint64_t end) {
        if (info.size != 0 && end >= info.size) {
            scanner.FeedLast(bytes, size, kReadChunkSize + kReadGuardSize);
            return false;  // every byte was fed: the caller's Finish decides nothing more
        }
        return scanner.Feed(bytes, size);
    };
    *ended = false;
    if (offset == 0 && file.HasHead()) {
        offset = file.HeadSize();
        *ended = feed(file.HeadSize(), offset);
    }
    file.ReleaseHead();
    bool advised = false;
    while (!*ended) {
        if (info.size != 0 && offset >= info.size)
            break;
        if (!advised && info.size > want) {
            file.File().AdviseSequential();
            advised = true;
        }
        uint32_t delivered = 0;
        if (const uint32_t rc = file.File().ReadAt(offset, cBuf, want, &delivered); rc != 0)
            return rc;
        if (delivered == 0)
            break;
        offset += delivered;
        *ended = feed(delivered, offset);
    }
    return FILEVER_OK;
}

}  // namespace

SourceText ScanLookupFile(ContextState &context, LookupFile &file, uint32_t ulSearchMode, std::size_t chunkSize,
                         char *room) {
    room[0] = '\0';
    const bool signatureMode = ulSearchMode == kSearchSignature;
    const int64_t scanStart = Host().now();
    // The "VerStamp:" answer is written where it is kept; in a signature
    // search it is looked for on the same pass.
    char *verStamp = VerStampScratch(context);
    ContentScanner scanner(ulSearchMode, signatureMode ? room : verStamp, signatureMode ? verStamp : nullptr);
    bool found = false;
    if (const uint32_t rc = FeedFile(file, scanner, 0, chunkSize, &found); rc != 0)
        return {rc, {}};
    // A signature search that read the whole file, whether or not it then
    // accepts a text at the end, has looked at every byte for "VerStamp:".
    const bool wholeFile = !found;
    if (wholeFile)
        found = scanner.Finish();
    if (!signatureMode) {
        std::memcpy(room, verStamp, kVersionBufSize);
        KeepVerStampAnswer(context, file.Info(), scanStart, found);
    } else if (wholeFile) {
        KeepVerStampAnswer(context, file.Info(), scanStart, scanner.VerStampFound());
    }
    if (!found)
        room[0] = '\0';
    return TextInRoom(FILEVER_OK, room);
}

uint32_t EnumerateLookupFile(ContextState &context, LookupFile &file, uint32_t ulSearchMode, uint64_t offset,
                             std::size_t chunkSize, TextSink &sink, uint32_t source, bool *stopped,
                             FirstVerStamp *firstVerStamp) {
    char *cVersionBuf = context.cVersionBuf;
    cVersionBuf[0] = '\0';
    const bool signatureMode = ulSearchMode == kSearchSignature;
    const int64_t scanStart = Host().now();
    // A signature enumeration from the file's start finds its first
    // "VerStamp:" text on the way, and keeps it as the file's answer.
    char *verStamp = signatureMode && offset == 0 ? VerStampScratch(context) : nullptr;
    ContentScanner scanner(ulSearchMode, cVersionBuf, verStamp);
    // The scanner counts positions from the first byte it is fed.
    struct Shifted {
        TextSink &sink;
        uint32_t source;
        uint64_t offset;
        ContentScanner &scanner;
        static bool Take(void *self, uint64_t position, const char *text, std::size_t length) {
            auto &shifted = *static_cast<Shifted *>(self);
            if (shifted.sink.Take(shifted.source, shifted.offset + position, text, length))
                return true;
            if (shifted.sink.WantsFirstVerStamp())
                shifted.scanner.LookOnForVerStamp();
            return false;
        }
    } shifted{sink, source, offset, scanner};
    scanner.EnumerateTo(Shifted::Take, &shifted);
    bool ended = false;
    if (const uint32_t rc = FeedFile(file, scanner, offset, chunkSize, &ended); rc != 0) {
        *stopped = scanner.SinkEnded();
        return rc;
    }
    if (!ended)
        scanner.Finish();
    *stopped = scanner.SinkEnded();
    if (verStamp != nullptr && scanner.SideLookDecided())
        KeepVerStampAnswer(context, file.Info(), scanStart, scanner.VerStampFound());
    if (verStamp != nullptr && !*stopped && firstVerStamp != nullptr && scanner.VerStampFound())
        *firstVerStamp = {verStamp, scanner.VerStampPosition()};
    return FILEVER_OK;
}

SourceText SearchFileContent(ContextState &context, const char *pszFileName, uint32_t ulSearchMode,
                            std::size_t chunkSize, char *room) {
    room[0] = '\0';
    LookupFile file(context.cBuf());
    if (file.Open(pszFileName) != 0)
        return {FILEVER_ERROR_BAD_PATH, {}};
    return ScanLookupFile(context, file, ulSearchMode, chunkSize, room);
}

SourceText SearchFileForVersionString(ContextState &context, LookupFile &file, uint32_t ulSearchMode, char *room) {
    return ScanLookupFile(context, file, ulSearchMode, kReadChunkSize, room);
}
