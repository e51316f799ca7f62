// Reading a lookup's file through the pass over bytes: the chunks of the
// file fed in order, the file's first "VerStamp:" answer kept on the way,
// and the searches of the cascade built on that.
#include "file_scan.h"

#include "content_scanner.h"
#include "host_ops.h"
#include "kept_answer.h"
#include "lookup_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Feeds the lookup's file to the pass from `offset` to its end, or until the
// pass wants no more: the head the lookup holds first when the reading
// begins at 0, then chunks read into the lookup's read buffer. The file is
// read to the size it had when opened, or to a read that delivers nothing
// for files whose size says nothing. Returns 0, or the host's code of a read
// that failed.
uint32_t FeedFile(LookupFile &file, BytePipeline &pass, uint64_t offset, std::size_t chunkSize) {
    char *cBuf = file.ReadBuffer();
    auto *bytes = reinterpret_cast<unsigned char *>(cBuf);
    const HostFileInfo &info = file.Info();
    const auto want = static_cast<uint32_t>(std::clamp<std::size_t>(chunkSize, 1, kReadChunkSize));
    // The chunk that reaches the size the file had when opened is its last:
    // the scanner finishes on it where it lies.
    const auto feed = [&](std::size_t size, uint64_t end) {
        file.Saw(end - size, bytes, size);
        if (info.size != 0 && end >= info.size)
            pass.FeedLast(bytes, size, kReadChunkSize + kReadGuardSize);
        else
            pass.Feed(bytes, size);
    };
    if (offset == 0 && file.HasHead()) {
        offset = file.HeadSize();
        feed(file.HeadSize(), offset);
    }
    file.ReleaseHead();
    bool advised = false;
    while (!pass.Done()) {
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
        feed(delivered, offset);
    }
    pass.End();
    return FILEVER_OK;
}

// Feeds the lookup's file to the pass from the offset of its plan; a pass
// that keeps the first "VerStamp:" text keeps the file's answer once it is
// decided, for a scan that began at scanStart (the host's clock).
uint32_t ReadIntoPass(ContextState &context, LookupFile &file, BytePipeline &pass, std::size_t chunkSize,
                      int64_t scanStart) {
    const uint32_t rc = FeedFile(file, pass, pass.Plan().base, chunkSize);
    if (rc == FILEVER_OK && pass.Plan().keepsFirstVerStamp && pass.FirstVerStampDecided())
        KeepVerStampAnswer(context, file.Info(), scanStart, pass.FirstVerStampFound());
    return rc;
}

// The first text handed over, copied into a room of the caller's.
class FirstText final : public TextSink {
public:
    explicit FirstText(char *room) : room_(room) {}
    bool Take(uint32_t, uint64_t, const char *text, std::size_t length) override {
        std::memcpy(room_, text, length);
        std::memset(room_ + length, 0, kVersionBufSize - length);
        found_ = true;
        return false;
    }
    bool Reached(uint32_t) override { return !found_; }
    void NoteCode(uint32_t, uint32_t) override {}
    bool Wants(uint32_t) const override { return !found_; }

private:
    char *const room_;
    bool found_ = false;
};

}  // namespace

uint32_t ScanFileBytes(ContextState &context, LookupFile &file, bool verStamps, uint64_t offset,
                       std::size_t chunkSize, TextSink &sink, FirstVerStamp *firstVerStamp) {
    PassPlan plan;
    plan.signatures = !verStamps;
    plan.verStamps = verStamps;
    // An "@#" scan from the file's start finds its first "VerStamp:" text on
    // the way, and keeps it as the file's answer.
    plan.keepsFirstVerStamp = !verStamps && offset == 0;
    plan.base = offset;
    const int64_t scanStart = Host().now();
    BytePipeline pass(context, nullptr, plan, sink);
    const uint32_t rc = ReadIntoPass(context, file, pass, chunkSize, scanStart);
    if (rc == FILEVER_OK && firstVerStamp != nullptr && pass.FirstVerStampFound())
        *firstVerStamp = {pass.FirstVerStamp(), pass.FirstVerStampOffset()};
    return rc;
}

SourceText ScanLookupFile(ContextState &context, LookupFile &file, uint32_t ulSearchMode, std::size_t chunkSize,
                         char *room) {
    room[0] = '\0';
    FirstText first(room);
    PassPlan plan;
    plan.signatures = ulSearchMode == kSearchSignature;
    plan.verStamps = !plan.signatures;
    // Either search keeps the file's "VerStamp:" answer once it is decided.
    plan.keepsFirstVerStamp = true;
    const int64_t scanStart = Host().now();
    BytePipeline pass(context, nullptr, plan, first);
    if (const uint32_t rc = ReadIntoPass(context, file, pass, chunkSize, scanStart); rc != FILEVER_OK)
        return {rc, {}};
    return TextInRoom(FILEVER_OK, room);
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
