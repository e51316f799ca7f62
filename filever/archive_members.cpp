#include "archive_members.h"

#include "archive_library.h"
#include "attribute_namespace.h"
#include "command_host.h"
#include "field_text.h"
#include "member_bytes.h"
#include "program_image.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

std::string MemberName::ArchivePath() const {
    std::string path;
    for (const std::string &name : archives) {
        if (!path.empty())
            path += ':';
        path += name;
    }
    return path;
}

namespace {

struct ArchiveFree {
    void operator()(archive *a) const { Libarchive().archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

using Support = int (*)(archive *);

// The compressions that libarchive reads in the process. One that it could
// only read through an outside program (it says so with ARCHIVE_WARN) is
// left out, so that no archive can make the command start a program; xz,
// lzma and lzip streams are decoded before libarchive sees them, within a
// memory bound, and zstd streams checked against it (DecodedSupply). Asked once, on a reader of its own.
const std::vector<Support> &InProcessFilters() {
    static const std::vector<Support> filters = [] {
        const Support all[] = {
            Libarchive().archive_read_support_filter_gzip,  Libarchive().archive_read_support_filter_bzip2, Libarchive().archive_read_support_filter_compress,
            Libarchive().archive_read_support_filter_zstd,  Libarchive().archive_read_support_filter_lz4,   Libarchive().archive_read_support_filter_lzop,
            Libarchive().archive_read_support_filter_grzip, Libarchive().archive_read_support_filter_lrzip, Libarchive().archive_read_support_filter_uu,
            Libarchive().archive_read_support_filter_rpm,
        };
        std::vector<Support> inProcess;
        for (Support support : all) {
            const ArchivePtr probe(Libarchive().archive_read_new());
            if (probe && support(probe.get()) == ARCHIVE_OK)
                inProcess.push_back(support);
        }
        return inProcess;
    }();
    return filters;
}

// A reader of every format that libarchive reads from the archive's own
// bytes, with every compression read in the process, and the raw format,
// which takes a compressed stream that is no other archive for a single
// file. mtree is left out: its entries name files on the disk. 7-Zip needs
// to seek, and is read only where the reader can.
ArchivePtr NewReader(bool seekable) {
    if (LoadedArchiveLibrary() == nullptr)
        return nullptr;
    ArchivePtr a(Libarchive().archive_read_new());
    if (!a)
        return a;
    for (Support support : InProcessFilters())
        support(a.get());
    const Support formats[] = {
        Libarchive().archive_read_support_format_zip,    Libarchive().archive_read_support_format_tar,  Libarchive().archive_read_support_format_cpio,
        Libarchive().archive_read_support_format_iso9660, Libarchive().archive_read_support_format_ar,  Libarchive().archive_read_support_format_cab,
        Libarchive().archive_read_support_format_lha,    Libarchive().archive_read_support_format_rar,  Libarchive().archive_read_support_format_rar5,
        Libarchive().archive_read_support_format_xar,    Libarchive().archive_read_support_format_warc, Libarchive().archive_read_support_format_raw,
    };
    for (Support support : formats)
        support(a.get());
    if (seekable)
        Libarchive().archive_read_support_format_7zip(a.get());
    return a;
}

bool IsRaw(archive *a) { return (Libarchive().archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAW; }

// Whether libarchive passes over a member without decompressing it: in a
// file or memory it can seek in, when the archive is not compressed as a
// whole and keeps its members apart (not in solid blocks).
bool SkipsCheaply(archive *a, bool seekable) {
    if (!seekable || Libarchive().archive_filter_count(a) > 1)
        return false;
    switch (Libarchive().archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
    case ARCHIVE_FORMAT_TAR:
    case ARCHIVE_FORMAT_CPIO:
    case ARCHIVE_FORMAT_AR:
    case ARCHIVE_FORMAT_ISO9660:
    case ARCHIVE_FORMAT_WARC:
    case ARCHIVE_FORMAT_XAR:
    case ARCHIVE_FORMAT_LHA:
        return true;
    default:
        return false;
    }
}

// The last part of a path or name.
std::string_view BaseName(std::string_view name) {
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The one member of a single compressed file: its name without the
// compression's suffix (".tgz" and the like becoming ".tar"), or the name
// itself when it has none of those.
std::string RawMemberName(std::string_view archiveName) {
    const std::string_view base = BaseName(archiveName);
    static const struct {
        const char *suffix;
        const char *becomes;
    } suffixes[] = {
        {".tgz", ".tar"}, {".taz", ".tar"}, {".tbz", ".tar"}, {".tbz2", ".tar"}, {".txz", ".tar"}, {".tlz", ".tar"},
        {".tzst", ".tar"}, {".gz", ""},     {".z", ""},       {".Z", ""},        {".bz2", ""},     {".xz", ""},
        {".lzma", ""},    {".lz", ""},      {".zst", ""},     {".lz4", ""},      {".uu", ""},      {".rpm", ".cpio"},
    };
    for (const auto &s : suffixes) {
        const std::string_view suffix = s.suffix;
        if (base.size() > suffix.size() && base.substr(base.size() - suffix.size()) == suffix)
            return std::string(base.substr(0, base.size() - suffix.size())) + s.becomes;
    }
    return std::string(base);
}

// The member's name as stored: in the host's multibyte form, else as UTF-8.
// A '\' is read as '/', as libarchive's ZIP, CAB, LHA and RAR readers read
// it, so that every format names its members alike.
std::string NameOf(archive *a, archive_entry *entry, const Level &level) {
    if (IsRaw(a))
        return RawMemberName(level.chain.back());
    const char *stored = Libarchive().archive_entry_pathname(entry);
    if (stored == nullptr)
        stored = Libarchive().archive_entry_pathname_utf8(entry);
    std::string name = stored != nullptr ? stored : "";
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Whether an entry is a regular member. An ar archive writes modes without
// a file type, and keeps its symbol and name tables as entries of its own.
bool IsRegular(archive *a, archive_entry *entry, const std::string &name) {
    const mode_t type = Libarchive().archive_entry_filetype(entry);
    if ((type != AE_IFREG && type != 0) || Libarchive().archive_entry_hardlink(entry) != nullptr)
        return false;
    if ((Libarchive().archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_AR)
        return name != "/" && name != "//" && name != "/SYM64/" && name.rfind("__.SYMDEF", 0) != 0;
    return true;
}

// The first bytes of a ZIP and of a 7-Zip archive (kSevenZipMagic), which
// are read from memory where they are nested: ZIP through its central
// directory, as at the top, and 7-Zip at all, as it needs to seek.
bool BeginsWith(const unsigned char *data, std::size_t size, std::string_view magic) {
    return size >= magic.size() && std::memcmp(data, magic.data(), magic.size()) == 0;
}
constexpr std::string_view kZipMagic("PK\x03\x04", 4);
// The first bytes of the programs to which an archive may be appended.
constexpr std::string_view kDosMagic("MZ", 2);
constexpr std::string_view kElfMagic("\x7f" "ELF", 4);
constexpr std::string_view kRarMagic("Rar!\x1a\x07", 6);  // of RAR 4 and RAR 5

// The name of the format that the first bytes of an archive begin, of
// those read only from memory (or a file), never as a stream: the
// decoders of their members are checked from bytes read anywhere in them.
const char *HeldOnlyFormat(const unsigned char *data, std::size_t size) {
    if (BeginsWith(data, size, kSevenZipMagic))
        return "7-Zip";
    if (BeginsWith(data, size, kXarMagic))
        return "xar";
    if (BeginsWith(data, size, kRarMagic))
        return "RAR";
    return nullptr;
}

// Why the file or bytes that begin as a 7-Zip, xar or portable cpio
// archive, or as a program that carries a 7-Zip archive where libarchive
// looks for one (up to programUntil), are not read: their header declares more decoder
// memory than room, or cannot be checked. None when they may be read.
std::optional<ReadFailure> OverMemoryByHeader(const unsigned char *head, std::size_t size, const ReadAt &readAt,
                                              uint64_t programUntil, uint64_t room) {
    if (BeginsWith(head, size, kSevenZipMagic))
        return SevenZipOverMemory(readAt, room);
    if (BeginsWith(head, size, kXarMagic))
        return XarOverMemory(readAt, room);
    if (BeginsPortableCpio(head, size)) {
        if (const std::optional<DeclaredMemory> over = CpioMemory(readAt, room))
            return ReadFailure{ENOMEM, RefusalWords(*over, room)};
        return std::nullopt;
    }
    if (BeginsWith(head, size, kDosMagic) || BeginsWith(head, size, kElfMagic))
        return AppendedSevenZipOverMemory(readAt, programUntil, room);
    return std::nullopt;
}

// The same for bytes held in memory whole.
std::optional<ReadFailure> HeldOverMemory(const std::vector<unsigned char> &held, uint64_t room) {
    return OverMemoryByHeader(held.data(), held.size(), PartialReads(ExactReads(held.data(), held.size()), held.size()),
                              held.size(), room);
}
// How far into a program libarchive looks for a 7-Zip archive, in the
// blocks it asks for.
constexpr uint64_t kSevenZipSearchEnd = 0x60000;

std::string SizeWords(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

// An archive held whole in memory, at level: read anew from its start (by
// a reader that again holds), and its bytes read at an offset.
void HeldWhole(Level &level, const void *data, std::size_t size, ArchivePtr &again) {
    level.reopen = [&again, data, size]() -> archive * {
        again = NewReader(true);
        if (!again || Libarchive().archive_read_open_memory(again.get(), data, size) != ARCHIVE_OK)
            return nullptr;
        return again.get();
    };
    level.readAt = ExactReads(data, size);
    level.size = size;
}

// The same for an archive that is the regular file open at fd, of size
// bytes.
void FileWhole(Level &level, int fd, uint64_t size, ArchivePtr &again) {
    level.reopen = [&again, fd]() -> archive * {
        again = NewReader(true);
        if (!again || lseek(fd, 0, SEEK_SET) != 0 || Libarchive().archive_read_open_fd(again.get(), fd, kBlockSize) != ARCHIVE_OK)
            return nullptr;
        return again.get();
    };
    level.readAt = ExactReads(fd);
    level.size = size;
}

class Reading {
public:
    explicit Reading(Walk &walk) : walk_(walk) {}

    // Whether the reader just opened (opened being the code of that) holds
    // an archive: it opened, and yielded an entry that is not merely the
    // raw format's view of bytes that are not compressed (decoded: they
    // were, before libarchive saw them). On true the entry is in entry_,
    // its code in header_.
    bool Tell(archive *a, int opened, bool decoded = false) {
        if (opened != ARCHIVE_OK)
            return false;
        header_ = Libarchive().archive_read_next_header(a, &entry_);
        if (header_ != ARCHIVE_OK && header_ != ARCHIVE_WARN)
            return false;
        return !IsRaw(a) || Libarchive().archive_filter_count(a) > 1 || decoded;
    }

    // Whether a told archive is one: a single compressed file (the raw
    // format) only when its first bytes decompress, which rawFirst then
    // holds; data that merely begins like a compressed stream fails there.
    static bool Decompresses(const Level &level, MemberBlocks &rawFirst) {
        return !IsRaw(level.a) || rawFirst.Peek();
    }

    // Reads the entries of the archive whose first entry Tell found, in
    // order, counting its regular members in members. rawFirst holds the
    // first bytes of a single compressed file's one member. A ZIP that can
    // be opened anew is read on past a member that stopped it, and a tar
    // archive past a damaged header. False when the archive that holds this
    // one is to be read no further (the limit, or it failed).
    bool ReadEntries(Level &level, std::size_t &members, MemberBlocks *rawFirst) {
        int r = header_;
        archive_entry *entry = entry_;
        std::size_t entries = 0;  // the entries read, for a reading anew to pass
        unsigned reopened = 0;
        CompareZipIndexes(level);
        for (;;) {
            ++entries;
            const std::string name = NameOf(level.a, entry, level);
            const bool regular = IsRegular(level.a, entry, name);
            const MemberName member{level.chain, name, regular ? members : 0};
            if (r == ARCHIVE_WARN)
                walk_.visitor.Warning(&member, level.within, LibarchiveWords(level.a), false);
            if (regular) {
                ++members;
                ++walk_.met;
                if (!ReadMember(level, member, entry, rawFirst)) {
                    if (walk_.cut || OuterFailed(level)) {
                        Stopped(level, entries, walk_.cut ? walk_.LimitReached() : level.FailureOf("cannot read archive"));
                        return false;
                    }
                    const int anew = ReadAnew(level, entries, reopened, &entry);
                    if (anew == 0)
                        Stopped(level, entries, {EIO, "cannot read on behind " + FieldText(name)});
                    if (anew <= 0)
                        return true;
                    r = header_;
                    continue;
                }
                rawFirst = nullptr;
            }
            r = NextHeader(level, &entry);
            if (walk_.cut) {
                Stopped(level, entries, walk_.LimitReached());
                return false;
            }
            if (r == ARCHIVE_EOF)
                return true;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                Stopped(level, entries, level.FailureOf("cannot read archive"));
                return !OuterFailed(level);
            }
        }
    }

private:
    // How often a ZIP is opened anew to read on past members that stopped
    // it, and how many damaged blocks a tar archive passes over to find its
    // next header.
    static constexpr unsigned kMostReadingsAnew = 16;
    static constexpr unsigned kMostRetries = 1u << 16;

    // A ZIP whose bytes are all at hand is read through its central
    // directory; a reader of a stream would go by its local headers. Where
    // the two disagree, a member is hidden from one of them: said, naming
    // the members.
    void CompareZipIndexes(const Level &level) {
        if (!level.readAt || (Libarchive().archive_format(level.a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP)
            return;
        if (const std::optional<std::string> words = ZipIndexesDisagree(level.readAt, level.size))
            walk_.visitor.Warning(nullptr, level.within, *words, false);
    }

    static bool OuterFailed(const Level &level) { return level.source != nullptr && level.source->Fatal(); }

    // The reading of the archive at level stops before its end, having read
    // entries of its entries, for the reason given: said once, with how many
    // of its members were not read where its index tells (a ZIP's central
    // directory, a 7-Zip header), else from which byte of its stream on.
    // An archive that the stop leaves nothing of is read to its end.
    void Stopped(Level &level, std::size_t entries, ReadFailure failure) {
        const la_int64_t at = damagedAt_.value_or(Libarchive().archive_filter_bytes(level.a, 0));
        damagedAt_.reset();
        const std::optional<std::size_t> left = MembersLeft(level, entries);
        if (left == 0)
            return;
        if (left)
            failure.reason += ": " + std::to_string(*left) + (*left == 1 ? " member" : " members") + " not read";
        else
            failure.reason += ": the rest from byte " + std::to_string(std::max<la_int64_t>(at, 0)) + " on not read";
        walk_.visitor.ArchiveFailed(level.within, failure);
    }

    // The regular members behind the first entries of the archive at level,
    // counted by its index where that costs no decompression: a ZIP or a
    // 7-Zip archive in a file or memory, opened anew and its headers read
    // without their data (a 7-Zip archive passes over its solid blocks so).
    // Nothing where they cannot be counted so.
    std::optional<std::size_t> MembersLeft(Level &level, std::size_t entries) {
        const int format = Libarchive().archive_format(level.a) & ARCHIVE_FORMAT_BASE_MASK;
        if (!level.reopen || (format != ARCHIVE_FORMAT_ZIP && format != ARCHIVE_FORMAT_7ZIP))
            return std::nullopt;
        archive *const a = level.reopen();
        if (a == nullptr)
            return std::nullopt;
        level.a = a;
        archive_entry *entry = nullptr;
        std::size_t left = 0;
        for (std::size_t i = 0;; ++i) {
            const int r = Libarchive().archive_read_next_header(a, &entry);
            if (r == ARCHIVE_EOF)
                return left;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
                return std::nullopt;
            if (i >= entries && IsRegular(a, entry, NameOf(a, entry, level)))
                ++left;
        }
    }

    // The next header, past damaged ones where libarchive can resync (a tar
    // archive's checksum that does not match), the damage told.
    int NextHeader(Level &level, archive_entry **entry) {
        const la_int64_t from = Libarchive().archive_filter_bytes(level.a, 0);
        int r = Libarchive().archive_read_next_header(level.a, entry);
        if (!ChargeStream(level))
            return ARCHIVE_FATAL;
        if (r != ARCHIVE_RETRY)
            return r;
        const std::string words = LibarchiveWords(level.a);
        for (unsigned retries = 0; r == ARCHIVE_RETRY && retries < kMostRetries; ++retries) {
            r = Libarchive().archive_read_next_header(level.a, entry);
            if (!ChargeStream(level))
                return ARCHIVE_FATAL;
        }
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN && r != ARCHIVE_EOF) {
            damagedAt_ = from;  // no header found behind the damage: all from it on is lost
        } else {
            const la_int64_t passed = Libarchive().archive_filter_bytes(level.a, 0) - from;
            walk_.visitor.Warning(nullptr, level.within,
                                  "damaged: " + (words.empty() ? std::string("a header that cannot be read") : words) +
                                      "; members not read in the " + std::to_string(passed > 0 ? passed : 0) +
                                      " bytes passed over to the next header",
                                  true);
        }
        return r;
    }

    // A ZIP read from a file or memory, which a member's failure stopped,
    // opened anew and read up to the entry behind that member: 1 with that
    // entry (its code in header_), -1 when there is none, 0 when that
    // cannot be done.
    int ReadAnew(Level &level, std::size_t entries, unsigned &reopened, archive_entry **entry) {
        if (!level.reopen || (Libarchive().archive_format(level.a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP ||
            reopened++ >= kMostReadingsAnew)
            return 0;
        archive *const a = level.reopen();
        if (a == nullptr)
            return 0;
        level.a = a;
        for (std::size_t i = 0; i < entries; ++i) {
            const int r = Libarchive().archive_read_next_header(a, entry);
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
                return 0;
        }
        header_ = Libarchive().archive_read_next_header(a, entry);
        if (header_ == ARCHIVE_EOF)
            return -1;
        return header_ == ARCHIVE_OK || header_ == ARCHIVE_WARN ? 1 : 0;
    }

    // The bytes of a compressed archive's decompressed stream that lie
    // between its members (headers, padding), counted as they are passed.
    bool ChargeStream(Level &level) {
        if (Libarchive().archive_filter_count(level.a) <= 1)
            return true;
        const auto position = static_cast<uint64_t>(std::max<la_int64_t>(Libarchive().archive_filter_bytes(level.a, 0), 0));
        if (position <= level.counted)
            return true;
        const uint64_t more = position - level.counted;
        level.counted = position;
        return !walk_.Charge(more);
    }

    // One regular member. False when the reading is to stop.
    bool ReadMember(Level &level, const MemberName &member, archive_entry *entry, MemberBlocks *rawFirst) {
        if (Libarchive().archive_entry_is_encrypted(entry)) {
            walk_.visitor.Refused(member, {EACCES, "encrypted: not read"});
            return true;
        }
        const DecoderHold decoder(walk_, level);
        if (decoder.Refusal()) {
            walk_.visitor.Refused(member, *decoder.Refusal());
            return !decoder.Solid();
        }
        MemberBlocks own(walk_, level);
        MemberBlocks &blocks = rawFirst != nullptr ? *rawFirst : own;
        walk_.visitor.Begin(&member);
        HandAttributes(entry);
        if (level.depthLeft > 0 && !IsRaw(level.a)) {
            if (!blocks.Peek()) {
                walk_.visitor.End(&*blocks.failure);
                return Finished(level, member, blocks);
            }
            const unsigned char *first = blocks.Pending();
            const std::size_t firstSize = blocks.PendingSize();
            const bool zip = BeginsWith(first, firstSize, kZipMagic);
            const char *heldOnly = HeldOnlyFormat(first, firstSize);
            const la_int64_t declared = Libarchive().archive_entry_size_is_set(entry) ? Libarchive().archive_entry_size(entry) : -1;
            if (zip || heldOnly != nullptr) {
                const uint64_t room = walk_.MemoryLeft();
                if (declared >= 0 && static_cast<uint64_t>(declared) <= room)
                    return ReadHeld(level, member, blocks, static_cast<uint64_t>(declared));
                const std::string size = declared >= 0 ? SizeWords(static_cast<uint64_t>(declared)) : "of unknown size";
                walk_.visitor.Warning(&member, level.within,
                                      heldOnly != nullptr ? std::string("a ") + heldOnly + " archive " + size +
                                                                ", more than the archive memory left (" +
                                                                SizeWords(room) + "): looked up as plain bytes"
                                                          : "a ZIP archive " + size + ", more than the archive memory left (" +
                                                                SizeWords(room) + "): read by its local headers",
                                      false);
            }
            if (BeginsWith(first, firstSize, kDosMagic) || BeginsWith(first, firstSize, kElfMagic)) {
                // Only one with bytes behind its image may have an archive
                // appended; one whose headers do not tell may too.
                const std::optional<uint64_t> image = ProgramImageEnd(first, firstSize);
                if (!image || declared < 0 || static_cast<uint64_t>(declared) > *image)
                    return ReadProgram(level, member, blocks, declared);
            }
            if (heldOnly == nullptr)
                return ReadStreamed(level, member, blocks);
        }
        FeedRest(blocks, nullptr);
        return Finished(level, member, blocks);
    }

    // The library's attributes that the member carries (a tar archive keeps
    // a file's extended attributes), handed to its lookup: in the order of
    // the sources, whatever their order in the archive.
    void HandAttributes(archive_entry *entry) {
        if (Libarchive().archive_entry_xattr_reset(entry) == 0)
            return;
        static const struct {
            uint32_t source;
            const char *name;
        } attributes[] = {{FILEVER_SOURCE_ENHVERSION, ".ENHVERSION"}, {FILEVER_SOURCE_VERSION, ".VERSION"}};
        for (const auto &attribute : attributes) {
            const std::string wanted = std::string(kUserNamespace) + attribute.name;
            Libarchive().archive_entry_xattr_reset(entry);
            const char *name = nullptr;
            const void *value = nullptr;
            std::size_t size = 0;
            while (Libarchive().archive_entry_xattr_next(entry, &name, &value, &size) == ARCHIVE_OK) {
                if (name != nullptr && wanted == name) {
                    walk_.visitor.Attribute(attribute.source, value, size);
                    break;
                }
            }
        }
    }

    // Feeds the lookup begun the member's bytes until it wants no more or
    // they end, and ends it.
    void FeedRest(ByteSupply &blocks, TeeSupply *tee) {
        walk_.visitor.Kept();
        const unsigned char *data = nullptr;
        std::size_t size = 0;
        bool wanted = tee == nullptr || tee->Wanted();
        while (wanted && blocks.Next(&data, &size))
            wanted = walk_.visitor.Feed(data, size);
        walk_.visitor.End(blocks.failure ? &*blocks.failure : nullptr);
    }

    // After a member: its rest read where libarchive would decompress it to
    // pass it, its warnings told. False when the reading is to stop.
    bool Finished(Level &level, const MemberName &member, MemberBlocks &blocks) {
        const bool failedBefore = blocks.failure.has_value();
        // The limit reached in passing over the member's rest stops its
        // archive, which says so; the member's answer stands.
        if (!failedBefore && !level.cheapSkip && !blocks.Drain() && !walk_.cut)
            walk_.visitor.Warning(&member, level.within, "its rest: " + blocks.failure->reason, true);
        if (!blocks.Warning().empty())
            walk_.visitor.Warning(&member, level.within, "damaged: " + blocks.Warning(), true);
        if (blocks.HoleStop() != 0)
            walk_.visitor.Warning(&member, level.within,
                                  "not looked at from byte " + std::to_string(blocks.At()) + " on: a sparse hole of " +
                                      std::to_string(blocks.HoleStop()) + " bytes, more than the holes left to hand on",
                                  false);
        return !walk_.cut && !blocks.Fatal();
    }

    // A member that may be an archive, read as a stream: libarchive reads
    // it while its lookup is fed the same bytes, the block fetched to look
    // at its first bytes first.
    bool ReadStreamed(Level &level, const MemberName &member, MemberBlocks &blocks) {
        TeeSupply tee(blocks, walk_.visitor);
        std::unique_ptr<DecodedSupply> decoded;
        if (const auto kind = DecodedSupply::KindOf(blocks.Pending(), blocks.PendingSize()))
            decoded = std::make_unique<DecodedSupply>(tee, *kind, walk_);
        ArchiveSource source{decoded ? static_cast<ByteSupply &>(*decoded) : tee};
        ArchivePtr inner = NewReader(false);
        if (inner && Tell(inner.get(), Libarchive().archive_read_open(inner.get(), &source, nullptr, ArchiveSource::Read, nullptr),
                          decoded && decoded->Decodes())) {
            Level nested = Inside(level, member, inner.get(), &source.supply, false);
            nested.decoded = decoded && decoded->Decodes();
            nested.reader = &source;
            MemberBlocks rawFirst(walk_, nested);
            if (Decompresses(nested, rawFirst)) {
                tee.StopTee();
                return ReadNested(level, member, blocks, nested, &rawFirst);
            }
        }
        inner.reset();
        if (decoded && decoded->OverMemory()) {
            // A stream that is one, but may not be decoded: said so, its
            // answer being what the bytes looked at so far gave.
            walk_.visitor.Kept();
            walk_.visitor.End(&*decoded->failure);
            return Finished(level, member, blocks);
        }
        decoded.reset();
        FeedRest(blocks, &tee);
        return Finished(level, member, blocks);
    }

    // A member that is a ZIP or 7-Zip archive by its first bytes, read into
    // memory whole (its lookup fed as it comes), then read from there.
    bool ReadHeld(Level &level, const MemberName &member, MemberBlocks &blocks, uint64_t declared) {
        std::vector<unsigned char> held;
        walk_.held += declared;
        HoldFed(blocks, held, declared, false);
        std::optional<ReadFailure> over;
        if (!blocks.failure)
            over = HeldOverMemory(held, walk_.MemoryLeft());
        std::optional<bool> goOn;
        if (!blocks.failure && !over)
            goOn = ReadInMemory(level, member, blocks, held, false);
        if (!goOn) {
            walk_.visitor.End(over ? &*over : blocks.failure ? &*blocks.failure : nullptr);
            goOn = Finished(level, member, blocks);
        }
        walk_.held -= declared;
        return *goOn;
    }

    // A member that is a program (an executable of DOS and Windows, or an
    // ELF one), which may carry an archive appended to it, as a
    // self-extracting program does. Its bytes are looked up as a file's;
    // where they fit in the archive memory they are held, and read as an
    // archive from there, its members following the program's own answer.
    // The appended ZIP of one too large to hold is said not to be read.
    bool ReadProgram(Level &level, const MemberName &member, MemberBlocks &blocks, la_int64_t declared) {
        const uint64_t room = walk_.MemoryLeft();
        const bool hold = declared >= 0 && static_cast<uint64_t>(declared) <= room;
        const uint64_t holding = hold ? static_cast<uint64_t>(declared) : 0;
        std::vector<unsigned char> bytes;  // held whole, or the last of them, where a ZIP's end record lies
        walk_.held += holding;
        walk_.visitor.Kept();
        HoldFed(blocks, bytes, holding, !hold);
        // A 7-Zip archive that libarchive finds behind the program is
        // checked as one held alone is; one refused ends the program's
        // answer with why.
        std::optional<ReadFailure> over;
        if (!blocks.failure && hold)
            over = HeldOverMemory(bytes, walk_.MemoryLeft());
        walk_.visitor.End(blocks.failure ? &*blocks.failure : over ? &*over : nullptr);
        std::optional<bool> goOn;
        if (!blocks.failure && hold && !over) {
            goOn = ReadInMemory(level, member, blocks, bytes, true);
        } else if (!blocks.failure && FindEndRecord(bytes.data(), bytes.size())) {
            walk_.visitor.Warning(&member, level.within,
                                  "the ZIP archive appended to this program not read: the program is " +
                                      (declared >= 0 ? SizeWords(static_cast<uint64_t>(declared)) : "of unknown size") +
                                      ", more than the archive memory left (" + SizeWords(room) + ")",
                                  false);
        }
        if (!goOn)
            goOn = Finished(level, member, blocks);
        walk_.held -= holding;
        return *goOn;
    }

    // Feeds the lookup begun the member's bytes as they come until it wants
    // no more, reading them to their end all the same, and holds the first
    // hold of them in held; with tail, held keeps the last of them instead,
    // as many as a ZIP's end record may need.
    void HoldFed(MemberBlocks &blocks, std::vector<unsigned char> &held, uint64_t hold, bool tail) {
        held.reserve(static_cast<std::size_t>(hold));
        const unsigned char *data = nullptr;
        std::size_t size = 0;
        bool wanted = true;
        while ((tail || held.size() < hold) && blocks.Next(&data, &size)) {
            if (wanted)
                wanted = walk_.visitor.Feed(data, size);
            if (!tail) {
                held.insert(held.end(), data, data + std::min<std::size_t>(size, static_cast<std::size_t>(hold - held.size())));
                continue;
            }
            held.insert(held.end(), data, data + size);
            if (held.size() > 2 * kZipEndSearch)
                held.erase(held.begin(), held.end() - static_cast<std::ptrdiff_t>(kZipEndSearch));
        }
    }

    // The member held at held read as the archive it is (a program's
    // appended one), its members told; nothing, having told nothing, when it
    // is none. False when the reading is to stop.
    std::optional<bool> ReadInMemory(Level &level, const MemberName &member, MemberBlocks &blocks,
                                     const std::vector<unsigned char> &held, bool program) {
        ArchivePtr inner = NewReader(true);
        ArchivePtr again;
        if (!inner || !Tell(inner.get(), Libarchive().archive_read_open_memory(inner.get(), held.data(), held.size())))
            return std::nullopt;
        Level nested = Inside(level, member, inner.get(), nullptr, true);
        HeldWhole(nested, held.data(), held.size(), again);
        MemberBlocks rawFirst(walk_, nested);
        if (!Decompresses(nested, rawFirst))
            return std::nullopt;
        return ReadNested(level, member, blocks, nested, &rawFirst, program);
    }

    // The level of an archive that is the member of level.
    static Level Inside(const Level &level, const MemberName &member, archive *inner, ByteSupply *source,
                        bool seekable) {
        std::vector<std::string> chain = level.chain;
        chain.push_back(member.name);
        return Level{inner, std::move(chain), &member, source, level.depthLeft - 1, SkipsCheaply(inner, seekable)};
    }

    // The member is the archive told at nested: its members, then the rest
    // of the member passed.
    bool ReadNested(Level &level, const MemberName &member, MemberBlocks &blocks, Level &nested,
                    MemberBlocks *rawFirst, bool program = false) {
        if (!program)
            walk_.visitor.Drop();
        walk_.visitor.Nested(member);
        std::size_t members = 0;
        const bool goOn = ReadEntries(nested, members, IsRaw(nested.a) ? rawFirst : nullptr);
        if (goOn && members == 0 && !program)
            walk_.visitor.Empty(member);
        if (!goOn)
            return false;
        return Finished(level, member, blocks);
    }

    Walk &walk_;
    int header_ = ARCHIVE_OK;
    archive_entry *entry_ = nullptr;
    std::optional<la_int64_t> damagedAt_;  // where the damage began that no header could be found behind
};

// The reading of an archive that a has tried to open, opened being the code
// of that: false, having told nothing, when it holds none.
// whole makes the level one of an archive whose bytes are all at hand.
bool ReadTop(archive *a, int opened, const std::string &path, bool seekable, const ArchiveBounds &bounds,
             MemberVisitor &visitor, std::size_t &met, const std::function<void(Level &)> &whole) {
    Walk walk{visitor, bounds};
    Reading reading(walk);
    if (!reading.Tell(a, opened))
        return false;
    Level level{a, {path}, nullptr, nullptr, bounds.depth, SkipsCheaply(a, seekable)};
    whole(level);
    MemberBlocks rawFirst(walk, level);
    if (!Reading::Decompresses(level, rawFirst))
        return false;
    std::size_t members = 0;
    reading.ReadEntries(level, members, IsRaw(a) ? &rawFirst : nullptr);
    met = walk.met;
    return true;
}

// A file that is an xz, lzma or lzip stream, decoded before libarchive
// reads it, or a zstd stream, whose frames are checked before libarchive
// decodes them; false as for ReadTop, but for a stream that is one and needs
// more decoder memory than it may take, which is reported.
bool ReadDecoded(int fd, DecodedSupply::Kind kind, const std::string &path, const ArchiveBounds &bounds,
                 MemberVisitor &visitor, std::size_t &met) {
    Walk walk{visitor, bounds};
    Reading reading(walk);
    StreamBlocks file(fd);
    DecodedSupply decoded(file, kind, walk);
    ArchiveSource source{decoded};
    const ArchivePtr a = NewReader(false);
    if (!a)
        return false;
    if (!reading.Tell(a.get(), Libarchive().archive_read_open(a.get(), &source, nullptr, ArchiveSource::Read, nullptr),
                      decoded.Decodes())) {
        if (!decoded.OverMemory())
            return false;
        visitor.ArchiveFailed(nullptr, *decoded.failure);
        return true;
    }
    Level level{a.get(), {path}, nullptr, &decoded, bounds.depth, false};
    level.decoded = decoded.Decodes();
    level.reader = &source;
    MemberBlocks rawFirst(walk, level);
    if (!Reading::Decompresses(level, rawFirst))
        return false;
    std::size_t members = 0;
    reading.ReadEntries(level, members, IsRaw(a.get()) ? &rawFirst : nullptr);
    met = walk.met;
    return true;
}

// A file or bytes refused so: said so, for libarchive to read none of it.
bool RefusedByHeader(const unsigned char *head, std::size_t size, const ReadAt &readAt, uint64_t programUntil,
                     uint64_t room, MemberVisitor &visitor) {
    const std::optional<ReadFailure> over = OverMemoryByHeader(head, size, readAt, programUntil, room);
    if (over)
        visitor.ArchiveFailed(nullptr, *over);
    return over.has_value();
}

// libarchive gives a member's name in the charset of the thread's locale,
// converting it from the archive's: in the C locale, which the command
// keeps, a name stored as UTF-8 that is not ASCII cannot be converted, and
// would be lost. While an archive is read, the thread's locale is C but
// for its characters, which are UTF-8.
class Utf8Names {
public:
    Utf8Names() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (utf8 != static_cast<locale_t>(nullptr))
            before_ = uselocale(utf8);
    }
    ~Utf8Names() {
        if (before_ != static_cast<locale_t>(nullptr))
            uselocale(before_);
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t before_ = static_cast<locale_t>(nullptr);
};

}  // namespace

ArchiveReader::ArchiveReader(const ArchiveBounds &bounds) : bounds_(bounds) {}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::Read(const std::string &path, MemberVisitor &visitor) {
    met_ = 0;
    const Utf8Names names;
    CommandFile file;
    NameInfo info;
    if (file.OpenFile(path) != 0 || file.Describe(&info) != 0 || info.kind != NameKind::kRegular)
        return false;
    unsigned char head[16];
    const ssize_t got = pread(file.Handle(), head, sizeof head, 0);
    if (got > 0) {
        if (const auto kind = DecodedSupply::KindOf(head, static_cast<std::size_t>(got)))
            return ReadDecoded(file.Handle(), *kind, path, bounds_, visitor, met_);
        // libarchive reads a file ahead by blocks: it may look for a
        // program's 7-Zip archive a block or two beyond where it means to.
        if (RefusedByHeader(head, static_cast<std::size_t>(got), PartialReads(ExactReads(file.Handle()), info.size),
                            kSevenZipSearchEnd + 2 * kBlockSize, bounds_.memory, visitor))
            return true;
    }
    // libarchive seeks in the file, as 7-Zip and ZIP's central directory
    // need, and leaves closing it to its owner.
    const ArchivePtr a = NewReader(true);
    ArchivePtr again;
    const int fd = file.Handle();
    return a && ReadTop(a.get(), Libarchive().archive_read_open_fd(a.get(), fd, kBlockSize), path, true, bounds_, visitor, met_,
                        [&](Level &level) { FileWhole(level, fd, info.size, again); });
}

bool ArchiveReader::ReadMemory(const void *data, std::size_t size, const std::string &path, MemberVisitor &visitor) {
    met_ = 0;
    const Utf8Names names;
    if (RefusedByHeader(static_cast<const unsigned char *>(data), size, PartialReads(ExactReads(data, size), size), size,
                        bounds_.memory, visitor))
        return true;
    const ArchivePtr a = NewReader(true);
    ArchivePtr again;
    return a && ReadTop(a.get(), Libarchive().archive_read_open_memory(a.get(), data, size), path, true, bounds_, visitor, met_,
                        [&](Level &level) { HeldWhole(level, data, size, again); });
}

void ArchiveReader::ReadStream(int fd, const std::string &name, MemberVisitor &visitor) {
    met_ = 0;
    const Utf8Names names;
    StreamBlocks stream(fd);
    TeeSupply tee(stream, visitor);
    visitor.Begin(nullptr);
    Walk walk{visitor, bounds_};
    Reading reading(walk);
    std::unique_ptr<DecodedSupply> decoded;
    const unsigned char *first = stream.Peek();
    const std::size_t firstSize = stream.PendingSize();
    // A ZIP or 7-Zip archive is read from memory, as a file is, when it fits
    // in the archive memory: it is read ahead into it.
    std::vector<unsigned char> held;
    const unsigned char *over = nullptr;
    std::size_t overSize = 0;
    const char *heldOnly = first != nullptr ? HeldOnlyFormat(first, firstSize) : nullptr;
    if (first != nullptr && (heldOnly != nullptr || BeginsWith(first, firstSize, kZipMagic))) {
        const unsigned char *data = nullptr;
        std::size_t size = 0;
        while (tee.Next(&data, &size)) {
            if (size > bounds_.memory - held.size()) {
                over = data;
                overSize = size;
                break;
            }
            held.insert(held.end(), data, data + size);
        }
        if (over == nullptr && !tee.failure) {
            walk.held = held.size();
            if (auto refused = HeldOverMemory(held, walk.MemoryLeft())) {
                visitor.Kept();
                visitor.End(&*refused);
                return;
            }
            ArchivePtr again;
            ArchivePtr inMemory = NewReader(true);
            if (inMemory &&
                reading.Tell(inMemory.get(), Libarchive().archive_read_open_memory(inMemory.get(), held.data(), held.size()))) {
                Level level{inMemory.get(), {name}, nullptr, nullptr, bounds_.depth,
                            SkipsCheaply(inMemory.get(), true)};
                HeldWhole(level, held.data(), held.size(), again);
                visitor.Drop();
                std::size_t members = 0;
                reading.ReadEntries(level, members, nullptr);
                met_ = walk.met;
                return;
            }
            visitor.Kept();
            visitor.End(nullptr);
            return;
        }
        if (over != nullptr) {
            visitor.Warning(nullptr, nullptr,
                            std::string("a ") + (heldOnly != nullptr ? heldOnly : "ZIP") +
                                " archive of more than the archive memory (" + SizeWords(bounds_.memory) +
                                (heldOnly != nullptr ? "): looked up as plain bytes" : "): read by its local headers"),
                            false);
        }
        if (heldOnly != nullptr || tee.failure) {
            visitor.Kept();
            const unsigned char *data = nullptr;
            std::size_t size = 0;
            bool wanted = tee.Wanted();
            while (wanted && tee.Next(&data, &size))
                wanted = tee.Wanted();
            visitor.End(tee.failure ? &*tee.failure : nullptr);
            return;
        }
    }
    ReplaySupply replay(held, over, overSize, tee);
    ByteSupply &raw = held.empty() && over == nullptr ? static_cast<ByteSupply &>(tee) : replay;
    if (const auto kind = DecodedSupply::KindOf(first, firstSize))
        decoded = std::make_unique<DecodedSupply>(raw, *kind, walk);
    ArchiveSource source{decoded ? static_cast<ByteSupply &>(*decoded) : raw};
    ArchivePtr a = NewReader(false);
    if (a && reading.Tell(a.get(), Libarchive().archive_read_open(a.get(), &source, nullptr, ArchiveSource::Read, nullptr),
                          decoded && decoded->Decodes())) {
        Level level{a.get(), {name}, nullptr, &source.supply, bounds_.depth, false};
        level.decoded = decoded && decoded->Decodes();
        level.reader = &source;
        MemberBlocks rawFirst(walk, level);
        if (Reading::Decompresses(level, rawFirst)) {
            tee.StopTee();
            visitor.Drop();
            std::size_t members = 0;
            reading.ReadEntries(level, members, IsRaw(a.get()) ? &rawFirst : nullptr);
            met_ = walk.met;
            return;
        }
    }
    a.reset();
    visitor.Kept();
    if (decoded && decoded->OverMemory()) {
        visitor.End(&*decoded->failure);
        return;
    }
    decoded.reset();
    // No archive: the bytes that libarchive read were looked up as they
    // came, and the rest follow.
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    bool wanted = tee.Wanted();
    while (wanted && stream.Next(&data, &size))
        wanted = visitor.Feed(data, size);
    visitor.End(stream.failure ? &*stream.failure : nullptr);
}
