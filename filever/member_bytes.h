// The byte plumbing of show --archives: what the reading of one archive
// shares across its members (the read bound, the buffers), the bytes of a
// member read as an archive of its own while libarchive tells whether it is
// one, and a member's bytes handed block by block to the lookups. The
// reader of formats and members is archive_members.cpp.
#ifndef FILEVER_COMMAND_MEMBER_BYTES_H
#define FILEVER_COMMAND_MEMBER_BYTES_H

#include "archive_library.h"
#include "archive_members.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The blocks in which a top-level archive's file is read, and those in
// which a nested archive's bytes are read from its member.
constexpr std::size_t kBlockSize = 64 * 1024;

// A damaged or unreadable archive or member: what could not be done, and
// libarchive's words for its last error, escaped, when it has some.
ReadFailure Damaged(const char *what, archive *a);

// Whether the member being read holds another byte: at the limit, this
// tells a member that ends there from one that is cut. 1, 0, or
// libarchive's negative code.
la_ssize_t ProbeMore(archive *a);

// What the reading of one top-level archive shares across its members and
// its nested archives.
struct Walk {
    MemberVisitor &visitor;
    const uint64_t limit;
    char *const replay;  // kReplaySize bytes
    char *const block;   // kBlockSize bytes: the block of a member being fed
    uint64_t used = 0;   // member bytes handed to the lookups, and bytes read for nested archives
    bool cut = false;    // the limit is reached: nothing more is read
    std::size_t met = 0;

    uint64_t Left() const { return limit - used; }

    ReadFailure Cut() {
        cut = true;
        return {EFBIG, "cut: archive read limit of " + std::to_string(limit) + " bytes reached"};
    }
};


// The bytes of a member read as an archive of its own. While libarchive
// tells whether it is one, every block is kept in the replay buffer, so
// that a member that is none can be looked up from its first byte all the
// same; the telling may go neither beyond the buffer nor beyond the limit.
// Once it is an archive, its bytes count against the limit as they are
// read, and the buffer serves as the block that libarchive reads from (it
// lets go of a block when it asks for the next one).
class NestedSource {
public:
    NestedSource(Walk &walk, archive *outer) : walk_(walk), outer_(outer) {}

    static la_ssize_t Read(archive *inner, void *self, const void **block) {
        return static_cast<NestedSource *>(self)->Next(inner, block);
    }

    // libarchive has told that it is an archive: the bytes kept were read
    // for it.
    void Told() {
        telling_ = false;
        walk_.used += kept_;
    }

    std::size_t Kept() const { return kept_; }
    // Why the bytes stopped coming: the member could not be read, the limit
    // was reached, or the telling outgrew the buffer.
    const std::optional<ReadFailure> &Failure() const { return failure_; }
    // The outer archive can be read no further.
    bool OuterFatal() const { return outerFatal_; }

private:
    la_ssize_t Next(archive *inner, const void **block) {
        if (failure_)
            return Fail(inner);
        // The bytes kept are charged once they have turned out to be read
        // for an archive.
        const uint64_t left = walk_.Left() - (telling_ ? kept_ : 0);
        const std::size_t room = static_cast<std::size_t>(
            std::min<uint64_t>(telling_ ? std::min(kBlockSize, kReplaySize - kept_) : kBlockSize, left));
        if (room == 0) {
            if (left > 0) {
                failure_ = ReadFailure{EFBIG, "cannot tell from its first " + std::to_string(kReplaySize) +
                                                  " bytes whether it is an archive"};
                return Fail(inner);
            }
            const la_ssize_t more = ProbeMore(outer_);
            if (more == 0)
                return 0;
            if (more > 0)
                failure_ = walk_.Cut();
            else
                OuterFailed(more);
            return Fail(inner);
        }
        char *const buffer = walk_.replay + (telling_ ? kept_ : 0);
        const la_ssize_t n = Libarchive().archive_read_data(outer_, buffer, room);
        if (n < 0) {
            OuterFailed(n);
            return Fail(inner);
        }
        if (telling_)
            kept_ += static_cast<std::size_t>(n);
        else
            walk_.used += static_cast<uint64_t>(n);
        *block = buffer;
        return n;
    }

    void OuterFailed(la_ssize_t code) {
        failure_ = Damaged("cannot read member", outer_);
        outerFatal_ = code == ARCHIVE_FATAL;
    }

    la_ssize_t Fail(archive *inner) const {
        Libarchive().archive_set_error(inner, static_cast<int>(failure_->code), "%s",
                                       failure_->reason.c_str());
        return ARCHIVE_FATAL;
    }

    Walk &walk_;
    archive *const outer_;
    bool telling_ = true;
    std::size_t kept_ = 0;
    std::optional<ReadFailure> failure_;
    bool outerFatal_ = false;
};

// One archive being read: the top-level one, or a nested one, which is the
// member within and whose bytes come through source.
struct Level {
    archive *a;
    std::string path;
    const MemberName *within = nullptr;
    const NestedSource *source = nullptr;

    // Why a read of it failed: for a nested archive, its bytes may have
    // stopped coming for a reason of the outer one's.
    ReadFailure FailureOf(const char *what) const {
        if (source != nullptr && source->Failure())
            return *source->Failure();
        return Damaged(what, a);
    }
};

// The member looked up from its first byte, the bytes kept while telling
// whether it is an archive first; false when its archive is to be read no
// further.
bool LookUpMember(Walk &walk, const Level &level, const MemberName &member, const char *kept, std::size_t keptSize);

#endif  // FILEVER_COMMAND_MEMBER_BYTES_H
