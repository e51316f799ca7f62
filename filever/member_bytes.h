// The byte plumbing of show --archives: what the reading of one archive
// shares across its members (the read bound, the memory held), a member's
// bytes block by block with its sparse holes, and the bytes of a member
// read as an archive of its own while they are looked up as plain bytes
// too. The reader of formats and members is archive_members.cpp.
#ifndef FILEVER_COMMAND_MEMBER_BYTES_H
#define FILEVER_COMMAND_MEMBER_BYTES_H

#include "archive_members.h"
#include "declared_memory.h"
#include "zip_indexes.h"

#include <archive.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    uint64_t holes = 0;  // bytes of sparse holes handed on, which count apart, up to the limit
    uint64_t held = 0;   // bytes of nested archives held in memory
    bool cut = false;    // the limit is reached: nothing more is read
    std::size_t met = 0;

    uint64_t Left() const { return bounds.limit - used; }
    // The memory that a decoder or a nested archive may still take.
    uint64_t MemoryLeft() const { return bounds.memory > held ? bounds.memory - held : 0; }

    // Why the reading stops at the limit: of the member that it cuts, and
    // of each archive whose rest it leaves unread.
    ReadFailure LimitReached() const {
        return {EFBIG, "archive read limit of " + std::to_string(bounds.limit) + " bytes reached"};
    }
    ReadFailure Cut() {
        cut = true;
        ReadFailure failure = LimitReached();
        failure.reason.insert(0, "cut: ");
        return failure;
    }
    // Counts n bytes decompressed or read against the limit: nothing when
    // it leaves room for them; else the limit is reached, and the reading
    // is cut, the failure being Cut's.
    std::optional<ReadFailure> Charge(uint64_t n) {
        if (n > Left()) {
            used = bounds.limit;
            return Cut();
        }
        used += n;
        return std::nullopt;
    }
};

class MemberBlocks;
struct ArchiveSource;

// Bytes that come block by block: a member's, or a stream's.
class ByteSupply {
public:
    // The next block: true with its bytes, valid until the next call; false
    // at the end or once the bytes stopped coming (failure set).
    virtual bool Next(const unsigned char **data, std::size_t *size) = 0;
    // The archive that the bytes come from can be read no further.
    virtual bool Fatal() const { return false; }

    std::optional<ReadFailure> failure;

protected:
    ~ByteSupply() = default;
};

// The bytes of an open descriptor, read to its end.
class StreamBlocks final : public ByteSupply {
public:
    explicit StreamBlocks(int fd) : fd_(fd), buffer_(new unsigned char[kBlockSize]) {}
    bool Next(const unsigned char **data, std::size_t *size) override;
    // Reads the first block without giving it: its bytes (null at once at
    // the end), PendingSize of them.
    const unsigned char *Peek();
    std::size_t PendingSize() const { return pending_; }

private:
    bool Read();

    int fd_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t pending_ = 0;  // bytes read ahead by Peek
    bool ended_ = false;
};

// One archive being read: the top-level one, or a nested one, which is the
// member within and whose bytes come through the blocks of that member.
struct Level {
    archive *a;
    std::vector<std::string> chain;  // the archives from the outside in, this one last
    const MemberName *within = nullptr;
    ByteSupply *source = nullptr;    // a nested archive read as a stream: its bytes
    unsigned depthLeft = 0;          // levels of archives inside it still looked into
    bool cheapSkip = false;          // libarchive skips a member here without decompressing it
    bool decoded = false;            // its bytes are decoded (and counted) by a DecodedSupply
    uint64_t counted = 0;            // the bytes counted at this level: its members' bytes, and of a
                                     // decompressed stream the bytes between them
    // A reader of the same archive from its start, for one read from a file
    // or memory (null elsewhere); a later call frees what an earlier made.
    std::function<archive *()> reopen{};
    // There too, its bytes at an offset, and how many it has: a ZIP's two
    // indexes are compared through them, and what a member's data declares
    // of its decoder's memory is read through them.
    ZipReadAt readAt{};
    uint64_t size = 0;
    uint64_t headerWalk = 0;  // where a walk over its headers goes on (DecoderHold)
    ZipCompressedSizes zipSizes{};  // of a ZIP's members, once read (DecoderHold)
    // The reader's source of an archive read as a stream: the bytes it last
    // handed to libarchive.
    const ArchiveSource *reader = nullptr;

    // Why a read of it failed: for a nested archive, its bytes may have
    // stopped coming for a reason of the outer one's.
    ReadFailure FailureOf(const char *what) const;
};

// Reads of an archive's bytes at an offset, all those asked for or none:
// of a file, or of bytes in memory.
ZipReadAt ExactReads(int fd);
ZipReadAt ExactReads(const void *data, std::size_t size);
// Reads of as many bytes as there are, up to those asked for, through the
// exact reads of bytes of size in all.
ReadAt PartialReads(ZipReadAt exact, uint64_t size);

// The decoder memory of the member whose header was just read at a level,
// where libarchive decodes it itself and what its data declares can be
// read before, in a file or in memory: a ZIP member, by its method and its
// data's first bytes; a RAR 5 member, by its file header's dictionary; a
// RAR 4 member, by the PPMd block that its data begins with. A ZIP read as
// a stream is checked from the bytes last handed to libarchive, where they
// hold the first bytes of the member's data; a member of a method that
// declares its memory is refused where they do not, or where libarchive
// decompresses the ZIP as a whole, as it cannot be checked.
// More than the walk leaves refuses it (Refusal); else what it declares is
// held by the walk until the hold ends, so that the archives and decoders
// inside it have that much less.
class DecoderHold {
public:
    DecoderHold(Walk &walk, Level &level);
    ~DecoderHold() { walk_.held -= held_; }
    DecoderHold(const DecoderHold &) = delete;
    DecoderHold &operator=(const DecoderHold &) = delete;

    const std::optional<ReadFailure> &Refusal() const { return refusal_; }
    // The member refused goes on from those before it (a solid RAR
    // archive's): libarchive could pass over it only by decoding it.
    bool Solid() const { return solid_; }

private:
    std::optional<DeclaredMemory> WholeMemberMemory(Level &level, unsigned method, uint64_t dataAt);

    Walk &walk_;
    uint64_t held_ = 0;
    bool solid_ = false;
    std::optional<ReadFailure> refusal_;
};

// Why a 7-Zip archive of these bytes is not read: its header declares
// coders that need more memory than room, or is larger (an encoded header
// is decoded here, within room, to find the archive's coders). None when it
// may be read.
std::optional<ReadFailure> SevenZipOverMemory(const ReadAt &readAt, uint64_t room);
// The same for the 7-Zip archive that a self-extracting program of these
// bytes carries, where libarchive would find one: looked for up to until.
std::optional<ReadFailure> AppendedSevenZipOverMemory(const ReadAt &readAt, uint64_t until, uint64_t room);
// The same for a xar archive: its table of contents is inflated here,
// within room, to find its members' xz and lzma data.
std::optional<ReadFailure> XarOverMemory(const ReadAt &readAt, uint64_t room);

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
    // The bytes given ended at a sparse hole of this many bytes, more than
    // the walk had left to hand on; 0 when they did not.
    uint64_t HoleStop() const { return holeStop_; }
    // The offset of the next byte to give.
    int64_t At() const { return at_; }

    bool Fatal() const override { return fatal_; }

private:
    bool Fetch();
    void Failed(int code);

    Walk &walk_;
    Level &level_;
    const unsigned char *block_ = nullptr;  // the block libarchive handed over, not yet all given on
    std::size_t blockSize_ = 0;
    int64_t at_ = 0;      // the offset in the member of the next byte to give
    int64_t blockAt_ = 0; // the offset of block_
    uint64_t holeLeft_ = 0;  // of the hole being given, the zeros still to give
    uint64_t holeStop_ = 0;
    bool ended_ = false;
    bool fatal_ = false;
    std::string warning_;
};

// Bytes passed on as they come, each block also fed to the lookup of the
// member (or stream) they are while tee is on and the lookup wants more: so
// that one that is no archive has been looked at as far as libarchive read
// it.
class TeeSupply final : public ByteSupply {
public:
    TeeSupply(ByteSupply &in, MemberVisitor &visitor) : in_(in), visitor_(visitor) {}

    bool Next(const unsigned char **data, std::size_t *size) override;
    bool Fatal() const override { return in_.Fatal(); }

    // Libarchive has told that it is an archive: its bytes go to it alone.
    void StopTee() { tee_ = false; }
    // The lookup still wants bytes.
    bool Wanted() const { return tee_ && wanted_; }

private:
    ByteSupply &in_;
    MemberVisitor &visitor_;
    bool tee_ = true;
    bool wanted_ = true;
};

// The bytes of an xz, lzma or lzip stream, decoded by liblzma: every byte
// decoded counts against the read bound, and the decoder may take no more
// memory than the bound of the walk leaves, which liblzma checks against
// the dictionary size that the stream's headers declare before it takes
// any. A zstd stream's bytes are passed on as they are, for libarchive to
// decode (and the reading to count), each frame's header checked first:
// a frame whose window needs more memory than the walk leaves ends the
// bytes before its data.
class DecodedSupply final : public ByteSupply {
public:
    enum class Kind { kXz, kLzma, kLzip, kZstd };

    // The kind of stream that the first bytes begin, if any.
    static std::optional<Kind> KindOf(const unsigned char *data, std::size_t size);
    static const char *NameOf(Kind kind);

    DecodedSupply(ByteSupply &in, Kind kind, Walk &walk);
    ~DecodedSupply();
    DecodedSupply(const DecodedSupply &) = delete;
    DecodedSupply &operator=(const DecodedSupply &) = delete;

    bool Next(const unsigned char **data, std::size_t *size) override;
    bool Fatal() const override { return in_.Fatal(); }
    // The stream needs more decoder memory than it may take.
    bool OverMemory() const { return overMemory_; }
    // Its bytes are decoded here, and counted here: not a zstd stream's.
    bool Decodes() const { return kind_ != Kind::kZstd; }

private:
    struct State;
    void Held(uint64_t usage);
    bool NextFrames(const unsigned char **data, std::size_t *size);

    ByteSupply &in_;
    Kind kind_;
    Walk &walk_;
    std::unique_ptr<State> state_;
    uint64_t held_ = 0;  // the decoder memory counted in walk_.held
    bool inEnded_ = false;
    bool ended_ = false;
    bool overMemory_ = false;
};

// Bytes kept in memory first, then a block already read, then the rest of
// a supply: a stream read ahead, read again from its start.
class ReplaySupply final : public ByteSupply {
public:
    ReplaySupply(const std::vector<unsigned char> &kept, const unsigned char *block, std::size_t blockSize,
                 ByteSupply &rest)
        : kept_(kept), block_(block), blockSize_(blockSize), rest_(rest) {}

    bool Next(const unsigned char **data, std::size_t *size) override;
    bool Fatal() const override { return rest_.Fatal(); }

private:
    const std::vector<unsigned char> &kept_;
    const unsigned char *block_;
    std::size_t blockSize_;
    ByteSupply &rest_;
    int stage_ = 0;  // 0: the bytes kept, 1: the block, 2: the rest
};

// The read callback of a libarchive reader over bytes that come block by
// block.
struct ArchiveSource {
    ByteSupply &supply;
    // The block last handed on, valid until the next: where it begins in
    // the stream, and its bytes.
    uint64_t blockAt = 0;
    const unsigned char *block = nullptr;
    std::size_t blockSize = 0;

    // The bytes of the stream from an offset that the block last handed on
    // holds, up to size: how many were put into the buffer.
    std::size_t At(uint64_t at, unsigned char *into, std::size_t size) const;

    static la_ssize_t Read(archive *a, void *self, const void **block);
};

#endif  // FILEVER_COMMAND_MEMBER_BYTES_H
