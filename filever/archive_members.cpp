#include "archive_members.h"

#include "command_host.h"
#include "field_text.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The blocks in which a top-level archive's file is read, and those in
// which a nested archive's bytes are read from its member.
constexpr std::size_t kBlockSize = 64 * 1024;

struct ArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

using FilterSupport = int (*)(archive *);

// The compressions that libarchive reads in the process. One that it could
// only read through an outside program (it says so with ARCHIVE_WARN) is
// left out, so that no archive can make the command start a program. Asked
// once, on a reader of its own.
const std::vector<FilterSupport> &InProcessFilters() {
    static const std::vector<FilterSupport> filters = [] {
        const FilterSupport all[] = {
            archive_read_support_filter_gzip,  archive_read_support_filter_bzip2, archive_read_support_filter_compress,
            archive_read_support_filter_xz,    archive_read_support_filter_lzma,  archive_read_support_filter_lzip,
            archive_read_support_filter_zstd,  archive_read_support_filter_lz4,   archive_read_support_filter_lzop,
            archive_read_support_filter_grzip, archive_read_support_filter_lrzip, archive_read_support_filter_uu,
        };
        std::vector<FilterSupport> inProcess;
        for (FilterSupport support : all) {
            const ArchivePtr probe(archive_read_new());
            if (probe && support(probe.get()) == ARCHIVE_OK)
                inProcess.push_back(support);
        }
        return inProcess;
    }();
    return filters;
}

// A reader of the formats looked into, with every compression read in the
// process. A nested archive is read as a stream, which 7-Zip cannot be, so
// it is left out there: such a member is looked up as a plain one.
ArchivePtr NewReader(bool nested) {
    ArchivePtr a(archive_read_new());
    if (a) {
        for (FilterSupport support : InProcessFilters())
            support(a.get());
        archive_read_support_format_zip(a.get());
        archive_read_support_format_tar(a.get());
        archive_read_support_format_cpio(a.get());
        archive_read_support_format_iso9660(a.get());
        if (!nested)
            archive_read_support_format_7zip(a.get());
    }
    return a;
}

// A damaged or unreadable archive or member: what could not be done, and
// libarchive's words for its last error, escaped, when it has some.
ReadFailure Damaged(const char *what, archive *a) {
    const char *words = archive_error_string(a);
    return {EIO, words != nullptr ? what + (": " + FieldText(words)) : what};
}

// The member's name as stored: in the host's multibyte form, else as UTF-8.
std::string NameOf(archive_entry *entry) {
    if (const char *name = archive_entry_pathname(entry))
        return name;
    if (const char *name = archive_entry_pathname_utf8(entry))
        return name;
    return "";
}

// Whether a reader that could not be opened found a damaged archive, not
// no archive: libarchive recognised a compression, or an archive's start,
// but could not read on. An unrecognised format and the host's errors are
// no archive: the lookups of the file report those as for any file.
bool DamagedAtOpen(archive *a) { return archive_errno(a) <= 0; }

// Whether the member being read holds another byte: at the limit, this
// tells a member that ends there from one that is cut. 1, 0, or
// libarchive's negative code.
la_ssize_t ProbeMore(archive *a) {
    char byte;
    return archive_read_data(a, &byte, 1);
}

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
        const la_ssize_t n = archive_read_data(outer_, buffer, room);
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
        archive_set_error(inner, static_cast<int>(failure_->code), "%s", failure_->reason.c_str());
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

// A member's bytes as a lookup is fed them: first those kept while telling
// whether it is an archive, then the rest from libarchive, block by block,
// never beyond the limit.
class MemberBlocks final : public MemberBytes {
public:
    MemberBlocks(Walk &walk, const Level &level, const char *kept, std::size_t keptSize)
        : walk_(walk), level_(level), kept_(kept), keptSize_(keptSize) {}

    bool Next(const unsigned char **data, std::size_t *size) override {
        if (failure || ended_)
            return false;
        const uint64_t left = walk_.Left();
        if (left == 0) {
            const la_ssize_t more = keptSize_ > 0 ? 1 : ProbeMore(level_.a);
            if (more > 0)
                failure = walk_.Cut();
            else if (more < 0)
                Failed(more);
            ended_ = more == 0;
            return false;
        }
        std::size_t n = 0;
        if (keptSize_ > 0) {
            n = static_cast<std::size_t>(std::min<uint64_t>(keptSize_, left));
            *data = reinterpret_cast<const unsigned char *>(kept_);
            kept_ += n;
            keptSize_ -= n;
        } else {
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, left));
            const la_ssize_t got = archive_read_data(level_.a, walk_.block, want);
            if (got < 0) {
                Failed(got);
                return false;
            }
            n = static_cast<std::size_t>(got);
            *data = reinterpret_cast<const unsigned char *>(walk_.block);
        }
        walk_.used += n;
        *size = n;
        ended_ = n == 0;
        return n != 0;
    }

    // The archive can be read no further.
    bool Fatal() const { return fatal_; }

private:
    void Failed(la_ssize_t code) {
        fatal_ = code == ARCHIVE_FATAL;
        failure = level_.FailureOf("cannot read member");
    }

    Walk &walk_;
    const Level &level_;
    const char *kept_;
    std::size_t keptSize_;
    bool ended_ = false;
    bool fatal_ = false;
};

// The member looked up; false when its archive is to be read no further.
bool LookUpMember(Walk &walk, const Level &level, const MemberName &member, const char *kept, std::size_t keptSize) {
    MemberBlocks bytes(walk, level, kept, keptSize);
    walk.visitor.LookUp(member, bytes);
    return !walk.cut && !bytes.Fatal();
}

bool ReadMembers(Walk &walk, const Level &level, std::size_t &members);

// A member of the top-level archive: read as a nested archive when it is
// one, else looked up from its first byte. False when the top-level archive
// is to be read no further.
bool ReadMember(Walk &walk, const Level &level, const MemberName &member) {
    NestedSource source(walk, level.a);
    ArchivePtr inner = NewReader(true);
    if (!inner)
        return LookUpMember(walk, level, member, nullptr, 0);
    if (archive_read_open(inner.get(), &source, nullptr, NestedSource::Read, nullptr) == ARCHIVE_OK) {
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
        const int r = archive_read_next_header(level.a, &entry);
        if (r == ARCHIVE_EOF)
            return true;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            walk.visitor.ArchiveFailed(level.within, level.FailureOf("cannot read archive"));
            return false;
        }
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
            continue;
        ++walk.met;
        const MemberName member{level.path, NameOf(entry), members++};
        if (archive_entry_is_encrypted(entry)) {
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
    return a && Opened(a.get(), archive_read_open_fd(a.get(), file.Handle(), kBlockSize), path, visitor);
}

bool ArchiveReader::ReadMemory(const void *data, std::size_t size, const std::string &path, MemberVisitor &visitor) {
    met_ = 0;
    const ArchivePtr a = NewReader(false);
    return a && Opened(a.get(), archive_read_open_memory(a.get(), data, size), path, visitor);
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
