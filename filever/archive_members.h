// The members of archives, for show --archives: a file that libarchive reads
// as an archive of any format it reads in the process (ZIP, tar, 7-Zip,
// cpio, ISO 9660, ar and Debian packages, RPM, CAB, LHA, RAR, xar, WARC,
// compressed in any way it knows, or a single compressed file as an archive
// of one member) is read member by member, the bytes of each regular member
// streamed to a lookup as they are decompressed and written nowhere. A
// member that is itself an archive is read the same way, down to a depth.
//
// A file is an archive only once libarchive has read an entry of it: one
// that it cannot open, or that yields no entry, is no archive. A member is
// looked up as plain bytes while libarchive tells whether it is an archive,
// so that one that is none loses nothing.
//
// The bytes that one top-level archive may cost are bounded: every byte
// decompressed for it at any depth, read or skipped, counts. The member
// during which the bound is reached is cut, and the rest of the archive is
// not read.
#ifndef FILEVER_COMMAND_ARCHIVE_MEMBERS_H
#define FILEVER_COMMAND_ARCHIVE_MEMBERS_H

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct archive;

// The default bound of the bytes one archive may cost. It is there to stop
// a small archive that decompresses into a flood (a compression bomb), not
// to stop real ones: 4 GiB reads a full DVD image of software, and the
// lookups stop early in most members anyway.
inline constexpr uint64_t kDefaultArchiveLimit = uint64_t{4} << 30;

// How many levels of archives inside archives are looked into by default:
// enough for the files of the Debian packages inside a ZIP, and for the
// Java archives inside those packages.
inline constexpr unsigned kDefaultArchiveDepth = 4;
// The most that --depth takes: each level holds a reader of its own.
inline constexpr unsigned kMaxArchiveDepth = 16;

// The default bound of the memory that the reading of one archive may hold
// for the archives inside it that are read from memory (ZIP through its
// central directory, 7-Zip).
inline constexpr uint64_t kDefaultArchiveMemory = uint64_t{256} << 20;

struct ArchiveBounds {
    uint64_t limit = kDefaultArchiveLimit;    // decompressed bytes per top-level archive
    unsigned depth = kDefaultArchiveDepth;    // levels of nested archives looked into
    uint64_t memory = kDefaultArchiveMemory;  // bytes of nested archives held in memory at once
};

// Why a member or an archive could not be read: a host errno value as the
// lookups give them (EIO for a damaged or unreadable one, EACCES for an
// encrypted member, EFBIG for a bound) and the reason in words.
struct ReadFailure {
    uint32_t code = 0;
    std::string reason;
};

// A regular member of an archive.
struct MemberName {
    // The archive that holds it, from the outside in: the path of the file
    // named or found in a walk, then the name of each archive inside it.
    std::vector<std::string> archives;
    std::string name;       // as stored, but for '\' read as '/'; never used as a path
    std::size_t index = 0;  // among the regular members of its archive, from 0

    // The names joined by ':', as they are, for messages of the fuzz target
    // and the JSON "path": not unambiguous when a name holds ':'.
    std::string ArchivePath() const;
    std::string Path() const { return ArchivePath() + ':' + name; }
};

// What the reader tells about an archive, in the order of its members. Each
// regular member gets exactly one of: a lookup that is begun, fed and ended
// (Begin, Feed..., End); Refused; Nested. A lookup may be begun for a member
// that then turns out to be an archive: it is dropped (Drop), and Nested
// follows; or kept (Kept) once it is known to be none, before its end. A
// program with an archive appended (a self-extracting one) gets both: its
// lookup, kept and ended, then Nested with the members of its archive.
class MemberVisitor {
public:
    // A lookup of the member's bytes; member is null for the top-level
    // stream itself (standard input that is no archive).
    virtual void Begin(const MemberName *member) = 0;
    // An attribute that the member carries in its archive, before its
    // bytes: source is FILEVER_SOURCE_ENHVERSION or FILEVER_SOURCE_VERSION,
    // the value as a file system keeps it.
    virtual void Attribute(uint32_t source, const void *value, std::size_t size) = 0;
    // The next bytes of the lookup begun; false once it needs no more.
    virtual bool Feed(const unsigned char *data, std::size_t size) = 0;
    // The bytes ended (failure null) or stopped coming for that reason;
    // what the lookup found so far is its answer all the same.
    virtual void End(const ReadFailure *failure) = 0;
    // The lookup begun stays: its member is no archive.
    virtual void Kept() = 0;
    // The lookup begun is forgotten: its member is an archive.
    virtual void Drop() = 0;
    // A member that is not looked up, such as an encrypted one.
    virtual void Refused(const MemberName &member, const ReadFailure &failure) = 0;
    // A member that is an archive: its members follow, or Empty when it
    // holds none.
    virtual void Nested(const MemberName &member) = 0;
    virtual void Empty(const MemberName &member) = 0;
    // An archive that cannot be read on: the top-level one (within null)
    // or the nested one that is the member within.
    virtual void ArchiveFailed(const MemberName *within, const ReadFailure &failure) = 0;
    // Something libarchive or the reader says about a member (about), or
    // about the archive within (null: the top-level one) as a whole, that
    // does not stop the reading; damage when it says that bytes read are
    // not what the archive meant (a checksum that does not match).
    virtual void Warning(const MemberName *about, const MemberName *within, const std::string &words,
                         bool damage) = 0;

protected:
    ~MemberVisitor() = default;
};

class ArchiveReader {
public:
    explicit ArchiveReader(const ArchiveBounds &bounds);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    // Reads the file at path as an archive, telling visitor what it holds.
    // False, having told nothing, when it is none: it cannot be opened, is
    // no regular file, or libarchive reads no entry of it, or libarchive
    // cannot be loaded. It is opened
    // read-only and without waiting, as the lookups open files.
    bool Read(const std::string &path, MemberVisitor &visitor);

    // The same for an archive held in memory, named path.
    bool ReadMemory(const void *data, std::size_t size, const std::string &path, MemberVisitor &visitor);

    // The stream of the open descriptor fd, named name, read once from its
    // start to its end: its members when it is an archive, else a lookup of
    // its bytes (Begin with null).
    void ReadStream(int fd, const std::string &name, MemberVisitor &visitor);

    // The regular members that the last read met, those of its nested
    // archives and the nested archives themselves included: as many as the
    // visitor was told of.
    std::size_t MembersMet() const { return met_; }

private:
    const ArchiveBounds bounds_;
    std::size_t met_ = 0;
};

#endif  // FILEVER_COMMAND_ARCHIVE_MEMBERS_H
