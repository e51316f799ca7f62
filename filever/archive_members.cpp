#include "archive_members.h"

#include "archive_library.h"
#include "command_host.h"
#include "member_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct ArchiveFree {
    void operator()(archive *a) const { Libarchive().archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

using FilterSupport = int (*)(archive *);

// The compressions that libarchive reads in the process. One that it could
// only read through an outside program (it says so with ARCHIVE_WARN) is
// left out, so that no archive can make the command start a program. Asked
// once, on a reader of its own.
const std::vector<FilterSupport> &InProcessFilters() {
    static const std::vector<FilterSupport> filters = [] {
        const ArchiveLibrary &lib = Libarchive();
        const FilterSupport all[] = {
            lib.archive_read_support_filter_gzip,  lib.archive_read_support_filter_bzip2,
            lib.archive_read_support_filter_compress, lib.archive_read_support_filter_xz,
            lib.archive_read_support_filter_lzma,  lib.archive_read_support_filter_lzip,
            lib.archive_read_support_filter_zstd,  lib.archive_read_support_filter_lz4,
            lib.archive_read_support_filter_lzop,  lib.archive_read_support_filter_grzip,
            lib.archive_read_support_filter_lrzip, lib.archive_read_support_filter_uu,
        };
        std::vector<FilterSupport> inProcess;
        for (FilterSupport support : all) {
            const ArchivePtr probe(lib.archive_read_new());
            if (probe && support(probe.get()) == ARCHIVE_OK)
                inProcess.push_back(support);
        }
        return inProcess;
    }();
    return filters;
}

// A reader of the formats looked into, with every compression read in the
// process. A nested archive is read as a stream, which 7-Zip cannot be, so
// it is left out there: such a member is looked up as a plain one. Null
// when libarchive cannot be loaded.
ArchivePtr NewReader(bool nested) {
    if (LoadedArchiveLibrary() == nullptr)
        return nullptr;
    const ArchiveLibrary &lib = Libarchive();
    ArchivePtr a(lib.archive_read_new());
    if (a) {
        for (FilterSupport support : InProcessFilters())
            support(a.get());
        lib.archive_read_support_format_zip(a.get());
        lib.archive_read_support_format_tar(a.get());
        lib.archive_read_support_format_cpio(a.get());
        lib.archive_read_support_format_iso9660(a.get());
        if (!nested)
            lib.archive_read_support_format_7zip(a.get());
    }
    return a;
}

// The member's name as stored: in the host's multibyte form, else as UTF-8.
std::string NameOf(archive_entry *entry) {
    if (const char *name = Libarchive().archive_entry_pathname(entry))
        return name;
    if (const char *name = Libarchive().archive_entry_pathname_utf8(entry))
        return name;
    return "";
}

// Whether a reader that could not be opened found a damaged archive, not
// no archive: libarchive recognised a compression, or an archive's start,
// but could not read on. An unrecognised format and the host's errors are
// no archive: the lookups of the file report those as for any file.
bool DamagedAtOpen(archive *a) { return Libarchive().archive_errno(a) <= 0; }

bool ReadMembers(Walk &walk, const Level &level, std::size_t &members);

// A member of the top-level archive: read as a nested archive when it is
// one, else looked up from its first byte. False when the top-level archive
// is to be read no further.
bool ReadMember(Walk &walk, const Level &level, const MemberName &member) {
    NestedSource source(walk, level.a);
    ArchivePtr inner = NewReader(true);
    if (!inner)
        return LookUpMember(walk, level, member, nullptr, 0);
    if (Libarchive().archive_read_open(inner.get(), &source, nullptr, NestedSource::Read, nullptr) ==
        ARCHIVE_OK) {
        source.Told();
        walk.visitor.Nested(member);
        std::size_t members = 0;
        if (ReadMembers(walk, Level{inner.get(), member.Path(), &member, &source}, members) && members == 0)
            walk.visitor.Empty(member);
        return !walk.cut && !source.OuterFatal();
    }
    if (source.Failure()) {
        walk.visitor.Refused(member, *source.Failure());
        return !walk.cut && !source.OuterFatal();
    }
    if (DamagedAtOpen(inner.get())) {
        walk.visitor.Refused(member, Damaged("cannot read archive", inner.get()));
        return true;
    }
    inner.reset();
    return LookUpMember(walk, level, member, walk.replay, source.Kept());
}

// Reads the regular members of the archive at level, in its order,
// counting them in members; the directories, links and devices in it are
// passed over. True when it was read to its end.
bool ReadMembers(Walk &walk, const Level &level, std::size_t &members) {
    for (;;) {
        archive_entry *entry = nullptr;
        const ArchiveLibrary &lib = Libarchive();
        const int r = lib.archive_read_next_header(level.a, &entry);
        if (r == ARCHIVE_EOF)
            return true;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            walk.visitor.ArchiveFailed(level.within, level.FailureOf("cannot read archive"));
            return false;
        }
        if (lib.archive_entry_filetype(entry) != AE_IFREG || lib.archive_entry_hardlink(entry) != nullptr)
            continue;
        ++walk.met;
        const MemberName member{level.path, NameOf(entry), members++};
        if (lib.archive_entry_is_encrypted(entry)) {
            walk.visitor.Refused(member, {EACCES, "encrypted: not read"});
            continue;
        }
        const bool goOn =
            level.within == nullptr ? ReadMember(walk, level, member) : LookUpMember(walk, level, member, nullptr, 0);
        if (!goOn)
            return false;
    }
}

}  // namespace

ArchiveReader::ArchiveReader(uint64_t limit) : limit_(limit) {}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Read(const std::string &path, MemberVisitor &visitor) {
    met_ = 0;
    CommandFile file;
    NameInfo info;
    if (file.OpenFile(path) != 0 || file.Describe(&info) != 0 || info.kind != NameKind::kRegular)
        return false;
    // libarchive seeks in the file, as 7-Zip and ZIP's central directory
    // need, and leaves closing it to its owner.
    const ArchivePtr a = NewReader(false);
    return a &&
           Opened(a.get(), Libarchive().archive_read_open_fd(a.get(), file.Handle(), kBlockSize), path, visitor);
}

bool ArchiveReader::ReadMemory(const void *data, std::size_t size, const std::string &path, MemberVisitor &visitor) {
    met_ = 0;
    const ArchivePtr a = NewReader(false);
    return a && Opened(a.get(), Libarchive().archive_read_open_memory(a.get(), data, size), path, visitor);
}

bool ArchiveReader::Opened(archive *a, int opened, const std::string &path, MemberVisitor &visitor) {
    if (opened != ARCHIVE_OK) {
        if (!DamagedAtOpen(a))
            return false;
        visitor.ArchiveFailed(nullptr, Damaged("cannot read archive", a));
        return true;
    }
    if (!replay_) {
        replay_.reset(new char[kReplaySize]);
        block_.reset(new char[kBlockSize]);
    }
    Walk walk{visitor, limit_, replay_.get(), block_.get()};
    std::size_t members = 0;
    ReadMembers(walk, Level{a, path}, members);
    met_ = walk.met;
    return true;
}
