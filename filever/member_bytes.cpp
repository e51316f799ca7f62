/*
 * Moves the bytes of archives and their members along in blocks, and charges them to a shared Walk
 * that bounds bytes read, sparse holes and decoder memory. Byte supplies stack on one another: a
 * stream, a replayed beginning or a decoder feeds ArchiveSource, whose callback feeds libarchive,
 * and MemberBlocks then takes the unpacked member out. Memory is judged from headers before
 * libarchive decodes, by the 7z and xar checks for a whole archive and by DecoderHold for one
 * member. A supply returns false both at its end and on a failure, so callers must look at its
 * failure member to tell them apart. Blocks are lent, not copied, and hold until the supply is
 * asked again.
 */
#include "member_bytes.h"

#include "archive_library.h"
#include "byte_view.h"
#include "field_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The zeros that stand for a sparse hole, handed on a piece at a time.
constexpr std::size_t kZerosSize = 64 * 1024;
const unsigned char kZeros[kZerosSize] = {};

}  // namespace

// Gives an empty string when libarchive has no message, so callers can leave out the colon and the
// words after it.
std::string LibarchiveWords(archive *a) {
    const char *words = Libarchive().archive_error_string(a);
    if (words == nullptr)
        return "";
    std::string_view text(words);
    // Some of libarchive's messages end with a line break, or a space.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return FieldText(text);
}

// The code is EIO whatever libarchive's own error number is; a caller that needs another code must
// find it elsewhere, as FailureOf does.
ReadFailure Damaged(const char *what, archive *a) {
    const std::string words = LibarchiveWords(a);
    return {EIO, words.empty() ? what : what + (": " + words)};
}

// A failure of the source comes before libarchive's account of it. Otherwise a refusal with ENOMEM
// further down would surface here as EIO, as if the archive were damaged.
ReadFailure Level::FailureOf(const char *what) const {
    if (source != nullptr && source->failure)
        return *source->failure;
    return Damaged(what, a);
}

// Reads all of count or reports false, going on after short reads. pread leaves the descriptor's
// own position alone, so these reads can mix with sequential ones. The descriptor is captured by
// number and must stay open as long as the function is used.
ZipReadAt ExactReads(int fd) {
    return [fd](uint64_t offset, void *into, std::size_t count) {
        auto *bytes = static_cast<unsigned char *>(into);
        while (count > 0) {
            const ssize_t got = pread(fd, bytes, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            // The end of the file before count bytes is a failure too, the same as a read error;
            // the buffer may then be partly filled.
            if (got <= 0)
                return false;
            bytes += got;
            count -= static_cast<std::size_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    };
}

// Holds the pointer, not a copy, so the data must outlive the returned function.
ZipReadAt ExactReads(const void *data, std::size_t size) {
    return [data, size](uint64_t offset, void *into, std::size_t count) {
        // Written as a subtraction because offset + count could wrap. With size 100 and offset 90,
        // a count of 10 passes and 11 is refused.
        if (offset > size || count > size - offset)
            return false;
        // memcpy must not be given a null pointer, even for zero bytes, and empty data may have
        // one.
        if (count > 0)
            std::memcpy(into, static_cast<const unsigned char *>(data) + offset, count);
        return true;
    };
}

// Fits an all-or-nothing reader to callers that accept fewer bytes near the end. With size 100,
// asking for 20 at 90 reads 10. A failed read gives 0, which a caller cannot tell from the end.
ReadAt PartialReads(ZipReadAt exact, uint64_t size) {
    return [exact = std::move(exact), size](uint64_t at, unsigned char *into, std::size_t wanted) -> std::size_t {
        if (at >= size)
            return 0;
        const auto n = static_cast<std::size_t>(std::min<uint64_t>(wanted, size - at));
        return n > 0 && exact(at, into, n) ? n : 0;
    };
}

// No result means that SevenZipMemory found nothing over room. The decoder it is handed unpacks
// LZMA or LZMA2 data into a buffer already sized to the expected output.
std::optional<ReadFailure> SevenZipOverMemory(const ReadAt &readAt, uint64_t room) {
    const auto decode = [](bool lzma2, const std::string &properties, const std::vector<unsigned char> &packed,
                           std::vector<unsigned char> *unpacked) {
        // The data has no xz container around it, so the filter is built by hand from the stored
        // properties; LZMA_VLI_UNKNOWN ends the filter list, as liblzma requires.
        lzma_filter filters[2] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (Liblzma().lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const uint8_t *>(properties.data()),
                                             properties.size()) != LZMA_OK)
            return false;
        lzma_stream stream = LZMA_STREAM_INIT;
        const bool opened = Liblzma().lzma_raw_decoder(&stream, filters) == LZMA_OK;
        // The properties decoder allocated these options with malloc, having been given no
        // allocator. The raw decoder no longer needs them once it is set up, and they are freed
        // here whether or not it opened.
        std::free(filters[0].options);
        if (!opened)
            return false;
        stream.next_in = packed.data();
        stream.avail_in = packed.size();
        stream.next_out = unpacked->data();
        stream.avail_out = unpacked->size();
        lzma_ret r = LZMA_OK;
        // Stops once the output is full, so a stream without an end marker also succeeds.
        while (r == LZMA_OK && stream.avail_in > 0 && stream.avail_out > 0)
            r = Liblzma().lzma_code(&stream, LZMA_RUN);
        Liblzma().lzma_end(&stream);
        // Output that was not filled means the data was shorter than declared, and counts as a
        // failure.
        return (r == LZMA_OK || r == LZMA_STREAM_END) && stream.avail_out == 0;
    };
    const std::optional<DeclaredMemory> over = SevenZipMemory(readAt, room, decode);
    if (!over)
        return std::nullopt;
    return ReadFailure{ENOMEM, RefusalWords(*over, room)};
}

// Handles a 7z archive that follows a program in the same file. When none is found there is
// nothing to judge, which gives the same empty result as an archive that fits.
std::optional<ReadFailure> AppendedSevenZipOverMemory(const ReadAt &readAt, uint64_t until, uint64_t room) {
    const auto crc32 = [](const unsigned char *data, std::size_t size) {
        return static_cast<uint32_t>(Zlib().crc32(0, data, static_cast<uInt>(size)));
    };
    const std::optional<uint64_t> at = SevenZipBehindProgram(readAt, until, crc32);
    if (!at)
        return std::nullopt;
    // The archive's offsets count from its own signature.
    return SevenZipOverMemory(
        [&readAt, at](uint64_t offset, unsigned char *into, std::size_t size) {
            // Shifts archive offsets to file offsets: with the signature at 1000, offset 32 is
            // read at 1032. A damaged header can hold an offset so large that the sum would wrap
            // to a low address, so that reads nothing.
            return offset <= UINT64_MAX - *at ? readAt(*at + offset, into, size) : 0;
        },
        room);
}

// The same check as for 7z, with zlib unpacking the table; the output buffer's size says how many
// bytes are expected.
std::optional<ReadFailure> XarOverMemory(const ReadAt &readAt, uint64_t room) {
    const auto inflate = [](const std::vector<unsigned char> &packed, std::vector<unsigned char> *unpacked) {
        z_stream stream{};
        if (Zlib().inflateInit_(&stream, ZLIB_VERSION, static_cast<int>(sizeof stream)) != Z_OK)
            return false;
        // zlib's types are narrower than a vector's sizes; the table's are
        // within the archive memory, far below.
        stream.next_in = const_cast<Bytef *>(packed.data());
        stream.avail_in = static_cast<uInt>(std::min<std::size_t>(packed.size(), UINT32_MAX));
        stream.next_out = unpacked->data();
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(unpacked->size(), UINT32_MAX));
        const int r = Zlib().inflate(&stream, Z_FINISH);
        Zlib().inflateEnd(&stream);
        // With Z_FINISH, zlib answers Z_OK or Z_BUF_ERROR when the output fills before the
        // stream's end. That is accepted, as the full buffer is what counts; the second test
        // rejects data that ran short.
        return (r == Z_STREAM_END || r == Z_OK || r == Z_BUF_ERROR) && stream.avail_out == 0;
    };
    const std::optional<DeclaredMemory> over = XarMemory(readAt, room, inflate);
    if (!over)
        return std::nullopt;
    return ReadFailure{ENOMEM, RefusalWords(*over, room)};
}

// The decoder memory of a ZIP member of xz (95) or zstd (93) whose data
// begins at dataAt in a ZIP read from a file or memory: of every block of
// its xz stream, or every frame of its zstd one, walked through the
// compressed bytes that the central directory gives it. A member whose
// bytes cannot be walked so is refused, as it cannot be checked.
std::optional<DeclaredMemory> DecoderHold::WholeMemberMemory(Level &level, unsigned method, uint64_t dataAt) {
    const char *what = ZipMethodWhat(method);
    // The size comes from the central directory, since a local header may leave it to a descriptor
    // after the data.
    const std::optional<uint64_t> compressed = level.zipSizes.Of(level.readAt, level.size, dataAt);
    const ReadAt readAt = PartialReads(level.readAt, level.size);
    if (compressed && method == 95) {
        if (const auto dictionary = XzStreamDictionary(readAt, dataAt, *compressed))
            return DeclaredMemory{*dictionary, what};
    } else if (compressed) {
        // None for no frame: its decoder finds it damaged before taking memory.
        return ZstdStreamMemory(readAt, dataAt, *compressed, walk_.MemoryLeft());
    }
    // Reached when the compressed size is unknown or the xz blocks could not be walked. The empty
    // result alone would read as nothing declared, so the constructor checks refusal_ after this
    // call.
    refusal_ = ReadFailure{ENOMEM, UncheckedWords(what, compressed ? kXzUnwalked
                                                                    : "its compressed size is not in the central directory")};
    return std::nullopt;
}

// Decides before any of the member is decoded: it either sets refusal_, or adds the declared
// memory to the walk's sum. The early returns do neither, leaving the member unjudged.
DecoderHold::DecoderHold(Walk &walk, Level &level) : walk_(walk) {
    // libarchive has read the member's header, and stands at its data: in
    // the archive's own bytes, as it is not compressed as a whole.
    archive *a = level.a;
    const la_int64_t at = Libarchive().archive_filter_bytes(a, 0);
    // The count includes the pass-through filter at the end of libarchive's chain, so 1 means no
    // compression around the archive. A position inside a compressed stream would be no offset
    // into the bytes at hand.
    const bool own = Libarchive().archive_filter_count(a) == 1 && at >= 0;  // at is in the bytes read
    const int format = Libarchive().archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    // RAR headers are walked at chosen offsets, so they need readAt. A ZIP goes on without it,
    // because its member's first bytes may still be in the block last read, and a refusal is
    // possible where they are not.
    if (format != ARCHIVE_FORMAT_ZIP && (!level.readAt || !own))
        return;
    std::optional<DeclaredMemory> declared;
    switch (format) {
    case ARCHIVE_FORMAT_ZIP: {
        const char *name = Libarchive().archive_format_name(a);
        const std::optional<unsigned> method = ZipMethodOf(name != nullptr ? name : "");
        // A wanted size of 0 covers both a method that could not be told and one without a header
        // to check.
        const std::size_t wanted = method ? ZipHeaderSize(*method) : 0;
        if (wanted == 0)
            return;
        std::vector<unsigned char> first(wanted);
        // Three sources in order of preference: reads at any offset, the block libarchive was last
        // given, or nothing. The vector shrinks to what was really read, and the test for a short
        // header below relies on that.
        if (own && level.readAt)
            first.resize(PartialReads(level.readAt, level.size)(static_cast<uint64_t>(at), first.data(), wanted));
        else if (own && level.reader != nullptr)
            first.resize(level.reader->At(static_cast<uint64_t>(at), first.data(), wanted));
        else
            first.clear();
        declared = ZipMemberMemory(*method, first.data(), first.size());
        // The bytes at hand end before the data's header does: it cannot be
        // told what the member needs.
        if (!declared && first.size() < wanted && !(own && level.readAt)) {
            refusal_ = ReadFailure{ENOMEM, UncheckedWords(ZipMethodWhat(*method), "a ZIP read as a stream")};
            return;
        }
        // Where the whole of its data is at hand, every later block or frame
        // too, unless the first already needs too much.
        if (own && level.readAt && (*method == 93 || *method == 95) &&
            !(declared && declared->bytes > walk_.MemoryLeft())) {
            // Replaces the figure from the first header, because a later block or frame may ask
            // for more than the first one does.
            declared = WholeMemberMemory(level, *method, static_cast<uint64_t>(at));
            if (refusal_)
                return;
        }
        break;
    }
    case ARCHIVE_FORMAT_RAR_V5:
        // The header walk belongs to the level rather than to this object, so its state outlasts
        // the member.
        declared = Rar5Memory(PartialReads(level.readAt, level.size), static_cast<uint64_t>(at), &level.headerWalk, &solid_);
        break;
    case ARCHIVE_FORMAT_RAR:
        declared = Rar4Memory(PartialReads(level.readAt, level.size), static_cast<uint64_t>(at), &level.headerWalk, &solid_);
        break;
    default:
        return;
    }
    if (!declared)
        return;
    // Compared before anything is added, so a refused member leaves the walk's sum as it was. A
    // need equal to what is left still fits.
    if (declared->bytes > walk_.MemoryLeft()) {
        refusal_ = ReadFailure{ENOMEM, OverMemoryWords(declared->what, declared->bytes, walk_.MemoryLeft())};
        return;
    }
    // held_ keeps this member's own share apart from the walk's total.
    held_ = declared->bytes;
    walk_.held += held_;
}

// ARCHIVE_FATAL means the archive handle cannot be used any more, while after a lesser code
// libarchive may still go on to the next member; fatal_ keeps that difference.
void MemberBlocks::Failed(int code) {
    fatal_ = code == ARCHIVE_FATAL;
    failure = level_.FailureOf("cannot read member");
}

// The next block from libarchive, or false at the member's end or on a
// failure.
bool MemberBlocks::Fetch() {
    const void *data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = Libarchive().archive_read_data_block(level_.a, &data, &size, &offset);
    if (r == ARCHIVE_EOF) {
        ended_ = true;
        return false;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        Failed(r);
        return false;
    }
    // A warning still comes with usable data, so its words are kept and the block is given; a
    // later warning replaces an earlier one.
    if (r == ARCHIVE_WARN)
        warning_ = LibarchiveWords(level_.a);
    block_ = static_cast<const unsigned char *>(data);
    blockSize_ = size;
    blockAt_ = offset;
    // A block that goes back over bytes already given is given from where
    // they end.
    if (blockAt_ < at_) {
        // With at_ at 100, a block of 50 at 80 loses 20 and gives 30 from 100. A block of 50 at 40
        // loses all 50 and becomes empty at 90, so Next fetches another.
        const auto over = static_cast<std::size_t>(std::min<int64_t>(at_ - blockAt_, static_cast<int64_t>(size)));
        block_ += over;
        blockSize_ -= over;
        blockAt_ += static_cast<int64_t>(over);
    }
    return true;
}

// Gives the member's bytes in order, with holes filled by zeros. False has three causes: a
// failure, the member's end, or a hole beyond the bound, which sets holeStop_ but no failure.
bool MemberBlocks::Next(const unsigned char **data, std::size_t *size) {
    if (failure || ended_ || holeStop_ != 0)
        return false;
    while (blockSize_ == 0 || blockAt_ > at_) {
        // Fetches only when the block is used up and no hole lies before it. An empty block placed
        // ahead of at_ marks a hole at the member's end, and its zeros must be given first.
        if (blockSize_ == 0 && blockAt_ <= at_ && !Fetch())
            return false;
        if (blockAt_ > at_) {
            // A sparse hole: zeros, which cost no decompression and count
            // apart from the bytes read. One that is more than the holes
            // left to hand on ends the bytes given here.
            if (holeLeft_ == 0) {
                const auto hole = static_cast<uint64_t>(blockAt_ - at_);
                if (hole > walk_.bounds.limit - walk_.holes) {
                    holeStop_ = hole;
                    return false;
                }
                // The whole hole is charged once, at its start, and holeLeft_ then counts down. A
                // hole of 150 KiB is charged as 150 and handed on as 64, 64 and 22.
                walk_.holes += hole;
                holeLeft_ = hole;
            }
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(holeLeft_, kZerosSize));
            holeLeft_ -= n;
            at_ += static_cast<int64_t>(n);
            *data = kZeros;
            *size = n;
            return true;
        }
    }
    // Bytes are in hand at this point, so a member that ends exactly at the bound is not cut; one
    // with a single byte more is.
    if (walk_.Left() == 0) {
        failure = walk_.Cut();
        return false;
    }
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(blockSize_, walk_.Left()));
    *data = block_;
    *size = n;
    block_ += n;
    blockSize_ -= n;
    blockAt_ += static_cast<int64_t>(n);
    at_ += static_cast<int64_t>(n);
    // Bytes of a decoded level are left out of the count here. DecodedSupply charges the walk for
    // what it decodes, and counting them again would use up the bound twice as fast.
    if (!level_.decoded) {
        walk_.used += n;
        level_.counted += n;
    }
    return true;
}

// Brings in the first block so that a failure shows before any byte is taken; the block stays for
// Next. True means no failure, not that there are bytes: an empty member gives true as well.
bool MemberBlocks::Peek() {
    if (blockSize_ == 0 && !ended_ && !failure)
        Fetch();
    return !failure;
}

// Reads on to the member's end without giving the bytes to anyone, yet charges them, since
// unpacking them costs the same. Of a block partly given by Next, just the rest is charged. Holes
// are passed over without a charge.
bool MemberBlocks::Drain() {
    if (failure)
        return false;
    while (!ended_) {
        if (blockSize_ > 0 && !level_.decoded) {
            failure = walk_.Charge(blockSize_);
            if (failure)
                return false;
            level_.counted += blockSize_;
        }
        blockSize_ = 0;
        // Fetch returns false at the end as well as on a failure, and the end is the success
        // wanted here.
        if (!Fetch())
            return !failure;
    }
    return true;
}

// Leaves one block in the buffer and its size in pending_. An interrupted read is tried again; the
// end and a failure are remembered, so later calls do not touch the descriptor.
bool StreamBlocks::Read() {
    while (!ended_ && !failure) {
        const ssize_t n = read(fd_, buffer_.get(), kBlockSize);
        if (n > 0) {
            pending_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0)
            ended_ = true;
        else if (errno != EINTR)
            failure = ReadFailure{static_cast<uint32_t>(errno), std::string("cannot read: ") + std::strerror(errno)};
    }
    return false;
}

// Shows the coming block without using it up: pending_ stays set, and the following Next gives the
// same bytes. Null means the end or a failure.
const unsigned char *StreamBlocks::Peek() {
    if (pending_ == 0 && !Read())
        return nullptr;
    return buffer_.get();
}

bool StreamBlocks::Next(const unsigned char **data, std::size_t *size) {
    if (pending_ == 0 && !Read())
        return false;
    *data = buffer_.get();
    *size = pending_;
    // Marks the block as taken while its bytes stay in the buffer; the next read overwrites them,
    // so the caller must be done with them by then.
    pending_ = 0;
    return true;
}

bool TeeSupply::Next(const unsigned char **data, std::size_t *size) {
    if (!in_.Next(data, size)) {
        // The failure is copied up, because the reader above looks at this supply and not at the
        // one beneath it.
        failure = in_.failure;
        return false;
    }
    // The visitor sees the block before it is passed on. Its answer decides about later feeding
    // and never holds back the bytes from the reader.
    if (Wanted())
        wanted_ = visitor_.Feed(*data, *size);
    return true;
}

// Gives bytes already taken from the stream again, in their first order: the kept ones, then the
// block in hand, then the rest. An empty part falls through to the next within the same call,
// since a block of size 0 would look to libarchive like the end of the data.
bool ReplaySupply::Next(const unsigned char **data, std::size_t *size) {
    if (stage_ == 0) {
        stage_ = 1;
        if (!kept_.empty()) {
            *data = kept_.data();
            *size = kept_.size();
            return true;
        }
    }
    if (stage_ == 1) {
        stage_ = 2;
        if (blockSize_ > 0) {
            *data = block_;
            *size = blockSize_;
            return true;
        }
    }
    if (!rest_.Next(data, size)) {
        failure = rest_.failure;
        return false;
    }
    return true;
}

// The read callback given to libarchive: 0 tells it of the end, and ARCHIVE_FATAL of a failure.
la_ssize_t ArchiveSource::Read(archive *a, void *self, const void **block) {
    auto &source = *static_cast<ArchiveSource *>(self);
    ByteSupply &supply = source.supply;
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    if (!supply.Next(&data, &size)) {
        if (!supply.failure)
            return 0;
        // The reason goes in as an argument, not as the format, because it may itself contain
        // percent signs.
        Libarchive().archive_set_error(a, static_cast<int>(supply.failure->code), "%s", supply.failure->reason.c_str());
        return ARCHIVE_FATAL;
    }
    // Adds the size of the previous block, so it must come before blockSize is replaced. After
    // blocks of 100 and 50 bytes, blockAt is 100, the offset of the second.
    source.blockAt += source.blockSize;
    source.block = data;
    source.blockSize = size;
    *block = data;
    return static_cast<la_ssize_t>(size);
}

// Looks back into the current block alone, without reading on. For a block of 500 at 1000, asking
// for 20 at 1490 gives 10, and asking at 1500 gives none.
std::size_t ArchiveSource::At(uint64_t at, unsigned char *into, std::size_t size) const {
    if (at < blockAt || at - blockAt >= blockSize || size == 0)
        return 0;
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(size, blockSize - (at - blockAt)));
    std::memcpy(into, block + (at - blockAt), n);
    return n;
}

struct DecodedSupply::State {
    explicit State(uint64_t room) : frames(room) {}
    // This initial value makes lzma_end harmless when no decoder was opened, which the destructor
    // relies on for zstd.
    lzma_stream stream = LZMA_STREAM_INIT;
    ZstdFrameWalk frames;
    unsigned char out[kBlockSize];
};

// The formats with a magic are tried first; .lzma comes last, as its header can only be judged by
// how plausible it is.
std::optional<DecodedSupply::Kind> DecodedSupply::KindOf(const unsigned char *data, std::size_t size) {
    if (BeginsXz(data, size))
        return Kind::kXz;
    if (size >= 5 && std::memcmp(data, "LZIP", 4) == 0 && data[4] == 1)
        return Kind::kLzip;
    if (BeginsZstd(data, size))
        return Kind::kZstd;
    // The .lzma header has no magic: properties that fit (lc + lp * 9 +
    // pb * 45 below 225), a dictionary of 2^n or 2^n + 2^(n-1) bytes, and
    // an unpacked size that is unknown or below 256 GiB.
    const ByteView header{data, size};
    uint32_t dictionary = 0;
    uint64_t unpacked = 0;
    // The two reads reach to byte 13 and come first, so data[0] is looked at only when the header
    // is long enough.
    if (ReadU32LE(header, 1, &dictionary) && ReadU64LE(header, 5, &unpacked) && data[0] < 225) {
        const uint32_t low = dictionary & (~dictionary + 1);  // its lowest bit
        // A dictionary of 12 MiB has 4 MiB as its lowest bit, and three times that is 12, so it
        // fits. One of 10 MiB has 2 MiB, which gives 6, and is turned down.
        const bool shaped = dictionary >= 4096 && (dictionary == low || dictionary == low * 3);
        if (shaped && (unpacked == UINT64_MAX || unpacked < (uint64_t{1} << 38)))
            return Kind::kLzma;
    }
    return std::nullopt;
}

const char *DecodedSupply::NameOf(Kind kind) {
    switch (kind) {
    case Kind::kXz:
        return "xz";
    case Kind::kLzma:
        return "lzma";
    case Kind::kLzip:
        return "lzip";
    case Kind::kZstd:
        return "zstd";
    }
    return "";
}

DecodedSupply::DecodedSupply(ByteSupply &in, Kind kind, Walk &walk)
    : in_(in), kind_(kind), walk_(walk), state_(new State(walk.MemoryLeft())) {
    // liblzma treats a limit of 0 specially, so when no memory is left the limit is 1 byte, which
    // a real decoder exceeds.
    const uint64_t room = std::max<uint64_t>(walk_.MemoryLeft(), 1);
    lzma_ret r = LZMA_PROG_ERROR;
    switch (kind_) {
    case Kind::kXz:
        // Concatenated streams are decoded as one. With this flag liblzma reports the end only
        // after LZMA_FINISH, which is why Next must pass it once the input has ended.
        r = Liblzma().lzma_stream_decoder(&state_->stream, room, LZMA_CONCATENATED);
        break;
    case Kind::kLzma:
        r = Liblzma().lzma_alone_decoder(&state_->stream, room);
        break;
    case Kind::kLzip:
        r = Liblzma().lzma_lzip_decoder(&state_->stream, room, LZMA_CONCATENATED);
        break;
    case Kind::kZstd:
        // zstd data is not decoded here: Next hands on the compressed bytes after checking their
        // frame headers.
        return;
    }
    if (r != LZMA_OK)
        failure = ReadFailure{ENOMEM, std::string("cannot decode ") + NameOf(kind_) + ": out of memory"};
}

// Gives the memory back to the walk, which must therefore outlive this object.
DecodedSupply::~DecodedSupply() {
    Liblzma().lzma_end(&state_->stream);
    walk_.held -= held_;
}

// Replaces this decoder's share of the walk's sum rather than adding to it: with 100 held in all
// and 30 of it here, a usage of 50 makes the sum 120.
void DecodedSupply::Held(uint64_t usage) {
    walk_.held = walk_.held - held_ + usage;
    held_ = usage;
}

// A zstd stream's next bytes, as they are, once the headers of the frames
// they hold or begin were found within the memory left.
bool DecodedSupply::NextFrames(const unsigned char **data, std::size_t *size) {
    if (!in_.Next(data, size)) {
        failure = in_.failure;
        return false;
    }
    ZstdFrameWalk &frames = state_->frames;
    // The headers are walked before the bytes are handed on, so a frame that needs too much memory
    // never reaches the decoder.
    frames.Walk(*data, *size);
    Held(frames.Window());
    if (const auto &over = frames.Over()) {
        overMemory_ = true;
        failure = ReadFailure{ENOMEM, OverMemoryWords(over->what, over->bytes, frames.Room())};
        return false;
    }
    return true;
}

bool DecodedSupply::Next(const unsigned char **data, std::size_t *size) {
    if (failure || ended_)
        return false;
    if (kind_ == Kind::kZstd)
        return NextFrames(data, size);
    lzma_stream &s = state_->stream;
    for (;;) {
        // The input block belongs to the supply beneath, so another is asked for only when liblzma
        // has used up this one.
        if (s.avail_in == 0 && !inEnded_) {
            const unsigned char *in = nullptr;
            std::size_t n = 0;
            if (in_.Next(&in, &n)) {
                s.next_in = in;
                s.avail_in = n;
            } else if (in_.failure) {
                failure = in_.failure;
                return false;
            } else {
                inEnded_ = true;
            }
        }
        // One byte beyond the bound tells a stream that ends there from one
        // that the bound cuts.
        const std::size_t room = static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, walk_.Left() + 1));
        // With nothing left, room is 1: a stream that is at its end makes no byte and passes,
        // while one that goes on makes a byte, and the charge for it fails.
        s.next_out = state_->out;
        s.avail_out = room;
        const lzma_ret r = Liblzma().lzma_code(&s, inEnded_ ? LZMA_FINISH : LZMA_RUN);
        // Taken after each step, because usage grows as the stream's headers are read.
        Held(Liblzma().lzma_memusage(&s));
        const std::size_t made = room - s.avail_out;
        // After this error, lzma_memusage tells what the stream would have needed, so the message
        // can name both that and the limit.
        if (r == LZMA_MEMLIMIT_ERROR) {
            overMemory_ = true;
            failure = ReadFailure{ENOMEM, OverMemoryWords(std::string(NameOf(kind_)) + " stream", Liblzma().lzma_memusage(&s),
                                                          Liblzma().lzma_memlimit_get(&s))};
            return false;
        }
        if (r != LZMA_OK && r != LZMA_STREAM_END) {
            failure = ReadFailure{EIO, std::string("cannot decode ") + NameOf(kind_) +
                                           (r == LZMA_BUF_ERROR ? ": the stream is cut short" : ": damaged data")};
            return false;
        }
        failure = walk_.Charge(made);
        if (failure)
            return false;
        // Bytes may come together with the end of the stream; they are still given, and the
        // following call returns false.
        ended_ = r == LZMA_STREAM_END;
        if (made > 0) {
            *data = state_->out;
            *size = made;
            return true;
        }
        // A step that made no bytes, such as one that read just a header, goes round again, so the
        // caller never gets an empty block.
        if (ended_)
            return false;
    }
}
