// The byte plumbing of show --archives: what the reading of one archive
// shares across its members (the read bound, the memory held), a member's
// bytes block by block with its sparse holes, and the bytes of a member
// read as an archive of its own while they are looked up as plain bytes
// too. The reader of formats and members is archive_members.cpp.
#ifndef FILEVER_COMMAND_MEMBER_BYTES_H
#define FILEVER_COMMAND_MEMBER_BYTES_H

#include "archive_members.h"

#include <archive.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The blocks in which a top-level archive's file is read.
constexpr std::size_t kBlockSize = 64 * 1024;

// A damaged or unreadable archive or member: what could not be done, and
// libarchive's words for its last error, without the line break that some
// of them end with, when it has some.
ReadFailure Damaged(const char *what, archive *a);

// libarchive's words for its last error or warning, trimmed, or "".
std::string LibarchiveWords(archive *a);

// What the reading of one top-level archive shares across its members and
// its nested archives.
struct Walk {
    MemberVisitor &visitor;
    const ArchiveBounds &bounds;
    uint64_t used = 0;   // bytes decompressed or read for it, never beyond the limit
    uint64_t holes = 0;  // bytes of sparse holes handed on, which count apart
    uint64_t held = 0;   // bytes of nested archives held in memory
    bool cut = false;    // the limit is reached: nothing more is read
    std::size_t met = 0;

    uint64_t Left() const { return bounds.limit - used; }

    ReadFailure Cut() {
        cut = true;
        return {EFBIG, "cut: archive read limit of " + std::to_string(bounds.limit) + " bytes reached"};
    }
};

class MemberBlocks;

// Bytes that come block by block: a member's, or a stream's.
class ByteSupply {
public:
    // The next block: true with its bytes, valid until the next call; false
    // at the end or once the bytes stopped coming (failure set).
    virtual bool Next(const unsigned char **data, std::size_t *size) = 0;

    std::optional<ReadFailure> failure;

protected:
    ~ByteSupply() = default;
};

// The bytes of an open descriptor, read to its end.
class StreamBlocks final : public ByteSupply {
public:
    explicit StreamBlocks(int fd) : fd_(fd), buffer_(new unsigned char[kBlockSize]) {}
    bool Next(const unsigned char **data, std::size_t *size) override;

private:
    int fd_;
    std::unique_ptr<unsigned char[]> buffer_;
    bool ended_ = false;
};

// One archive being read: the top-level one, or a nested one, which is the
// member within and whose bytes come through the blocks of that member.
struct Level {
    archive *a;
    std::vector<std::string> chain;  // the archives from the outside in, this one last
    const MemberName *within = nullptr;
    MemberBlocks *source = nullptr;  // a nested archive read as a stream: its bytes
    unsigned depthLeft = 0;          // levels of archives inside it still looked into
    bool cheapSkip = false;          // libarchive skips a member here without decompressing it
    uint64_t counted = 0;            // the bytes counted at this level: its members' bytes, and of a
                                     // decompressed stream the bytes between them
    // A reader of the same archive from its start, for one read from a file
    // or memory (null elsewhere); a later call frees what an earlier made.
    std::function<archive *()> reopen{};

    // Why a read of it failed: for a nested archive, its bytes may have
    // stopped coming for a reason of the outer one's.
    ReadFailure FailureOf(const char *what) const;
};

// The bytes of the member being read at a level, block by block in order,
// a sparse hole as zeros; each block is counted against the read bound,
// holes apart. Once a block could not be read, failure says why.
class MemberBlocks final : public ByteSupply {
public:
    MemberBlocks(Walk &walk, Level &level) : walk_(walk), level_(level) {}

    bool Next(const unsigned char **data, std::size_t *size) override;

    // Reads the member to its end, its bytes handed to nobody: what
    // libarchive would otherwise decompress unbounded to skip it. False
    // when that failed or reached the limit (failure set).
    bool Drain();

    // Fetches the first block without giving it: false when the member's
    // bytes cannot be read (failure set).
    bool Peek();
    // The bytes fetched and not yet given.
    const unsigned char *Pending() const { return block_; }
    std::size_t PendingSize() const { return blockSize_; }
    // The last warning libarchive gave while reading the member, or "".
    const std::string &Warning() const { return warning_; }

    // The archive can be read no further.
    bool Fatal() const { return fatal_; }

private:
    bool Fetch();
    void Failed(int code);

    Walk &walk_;
    Level &level_;
    const unsigned char *block_ = nullptr;  // the block libarchive handed over, not yet all given on
    std::size_t blockSize_ = 0;
    int64_t at_ = 0;      // the offset in the member of the next byte to give
    int64_t blockAt_ = 0; // the offset of block_
    bool ended_ = false;
    bool fatal_ = false;
    std::string warning_;
};

// The bytes of a member handed to a nested reader of libarchive: each block
// is also fed to the member's lookup as plain bytes while tee is on and the
// lookup wants more, so that a member that is no archive has been looked at
// as far as libarchive read it.
class NestedSource {
public:
    NestedSource(ByteSupply &blocks, MemberVisitor &visitor) : blocks_(blocks), visitor_(visitor) {}

    static la_ssize_t Read(archive *inner, void *self, const void **block) {
        return static_cast<NestedSource *>(self)->Next(inner, block);
    }

    // Libarchive has told that it is an archive: its bytes go to it alone.
    void StopTee() { tee_ = false; }
    // The lookup still wants bytes.
    bool Wanted() const { return tee_ && wanted_; }
    void Feed(const unsigned char *data, std::size_t size) {
        if (Wanted())
            wanted_ = visitor_.Feed(data, size);
    }

private:
    la_ssize_t Next(archive *inner, const void **block);

    ByteSupply &blocks_;
    MemberVisitor &visitor_;
    bool tee_ = true;
    bool wanted_ = true;
};

#endif  // FILEVER_COMMAND_MEMBER_BYTES_H
