// The members of archives, for show --archives: a file that libarchive reads
// as a ZIP, tar (compressed in any way libarchive knows), 7-Zip, cpio or ISO
// 9660 archive is read member by member, the bytes of each regular member
// streamed to a lookup as they are decompressed and written nowhere. A
// member that is itself an archive of these kinds, but for 7-Zip, which
// needs to seek, is read the same way, one level deep.
//
// The bytes that one top-level archive may cost are bounded: the member
// bytes handed to the lookups and the bytes read for its nested archives,
// together. The member during which the bound is reached is cut, and the
// rest of the archive is not read.
#ifndef FILEVER_COMMAND_ARCHIVE_MEMBERS_H
#define FILEVER_COMMAND_ARCHIVE_MEMBERS_H

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct archive;

// The default bound of the bytes one archive may cost. It is there to stop
// a small archive that decompresses into a flood (a compression bomb), not
// to stop real ones: 4 GiB reads a full DVD image of software, and the
// lookups stop early in most members anyway, so the bytes read stay far
// below an archive's unpacked size.
inline constexpr uint64_t kDefaultArchiveLimit = uint64_t{4} << 30;

// How much of a member is kept while libarchive tells whether it is an
// archive: enough for every bid libarchive makes on a member and for the
// first block of a bzip2 stream.
inline constexpr std::size_t kReplaySize = std::size_t{1} << 20;

// Why a member or an archive could not be read: a host errno value as the
// lookups give them (EIO for a damaged or unreadable one, EACCES for an
// encrypted member, EFBIG for the read bound) and the reason in words, with
// libarchive's own words escaped as names are.
struct ReadFailure {
    uint32_t code = 0;
    std::string reason;
};

// A regular member of an archive.
struct MemberName {
    std::string archive;    // the archive that holds it: its path, for a nested one OUTER:INNER
    std::string name;       // as stored; never used as a path
    std::size_t index = 0;  // among the regular members of its archive, from 0

    std::string Path() const { return archive + ':' + name; }
};

// A member's bytes, block by block as its archive delivers them, for the
// library's fed lookups. Once a block could not be read, failure says why.
class MemberBytes {
public:
    // The next block of the member: true with its bytes, which stay valid
    // until the next call; false at the member's end, or once its bytes
    // stopped coming (failure is set then).
    virtual bool Next(const unsigned char **data, std::size_t *size) = 0;

    std::optional<ReadFailure> failure;

protected:
    ~MemberBytes() = default;
};

// What the reader tells about an archive, in the order of its members. Each
// regular member gets exactly one of LookUp, Refused and Nested.
class MemberVisitor {
public:
    // The member is to be looked up now through bytes; its bytes are no
    // longer served once this returns.
    virtual void LookUp(const MemberName &member, MemberBytes &bytes) = 0;
    // A member that is not looked up: encrypted, or one whose first bytes
    // could not be read (damaged, or cut at the limit) or did not tell
    // whether it is an archive.
    virtual void Refused(const MemberName &member, const ReadFailure &failure) = 0;
    // A member that is an archive: its members follow, as members of the
    // archive member.Path(), or Empty when it holds none.
    virtual void Nested(const MemberName &member) = 0;
    virtual void Empty(const MemberName &member) = 0;
    // An archive that cannot be read on: the top-level one (within null)
    // or the nested one that is the member within.
    virtual void ArchiveFailed(const MemberName *within, const ReadFailure &failure) = 0;

protected:
    ~MemberVisitor() = default;
};

class ArchiveReader {
public:
    explicit ArchiveReader(uint64_t limit);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    // Reads the file at path as an archive, telling visitor what it holds.
    // False, having told nothing, when it is none: it cannot be opened, is
    // no regular file, or libarchive recognises no archive in it (a read
    // that fails there too), or libarchive cannot be loaded. It is opened
    // read-only and without waiting, as the lookups open files.
    bool Read(const std::string &path, MemberVisitor &visitor);

    // The same for an archive held in memory, named path.
    bool ReadMemory(const void *data, std::size_t size, const std::string &path, MemberVisitor &visitor);

    // The regular members that the last read met, those of its nested
    // archives and the nested archives themselves included: as many as the
    // visitor was told of.
    std::size_t MembersMet() const { return met_; }

private:
    // Reads the members of the archive that a has tried to open, opened
    // being the code of that: false when it found no archive.
    bool Opened(archive *a, int opened, const std::string &path, MemberVisitor &visitor);

    const uint64_t limit_;
    std::unique_ptr<char[]> replay_;  // kReplaySize bytes, made on first use
    std::unique_ptr<char[]> block_;   // one block of a member, made on first use
    std::size_t met_ = 0;
};

#endif  // FILEVER_COMMAND_ARCHIVE_MEMBERS_H
