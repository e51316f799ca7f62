#include "declared_memory.h"

#include <decimal_value.h>

#include <algorithm>
#include <cstring>

namespace {

uint64_t Le(const unsigned char *data, std::size_t bytes) {
    uint64_t value = 0;
    for (std::size_t i = bytes; i > 0; --i)
        value = value << 8 | data[i - 1];
    return value;
}

// A variable-length integer of seven bits a byte, low first, as xz and
// RAR 5 write them, at data[*at], below end: false when it does not end
// there or is longer than most bytes (xz's are at most 9, RAR 5's 10).
bool Varint(const unsigned char *data, std::size_t end, std::size_t *at, uint64_t *value, unsigned most = 9) {
    *value = 0;
    for (unsigned i = 0; i < most && *at < end; ++i) {
        const unsigned char byte = data[(*at)++];
        *value |= uint64_t{byte & 0x7Fu} << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

// The LZMA2 dictionary size that its one property byte declares.
std::optional<uint64_t> Lzma2Dictionary(unsigned char property) {
    const unsigned bits = property & 0x3Fu;
    if (bits > 40)
        return std::nullopt;
    if (bits == 40)
        return UINT32_MAX;
    return uint64_t{2u | (bits & 1u)} << (bits / 2 + 11);
}

constexpr uint64_t kLzma2Filter = 0x21;
constexpr std::size_t kXzStreamHeader = 12;

const unsigned char kXzMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};

// The dictionary that an xz block's header declares, of size bytes at
// most: that of its filter chain's LZMA2 filter, the last.
std::optional<uint64_t> XzBlockDictionary(const unsigned char *block, std::size_t size) {
    if (size == 0 || block[0] == 0)  // the index: no more blocks
        return std::nullopt;
    const std::size_t headerSize = (std::size_t{block[0]} + 1) * 4;
    if (size < headerSize)
        return std::nullopt;
    const unsigned char flags = block[1];
    const unsigned filters = (flags & 3u) + 1;
    std::size_t at = 2;
    const std::size_t end = headerSize - 4;  // its CRC32 follows
    uint64_t value = 0;
    if ((flags & 0x40) != 0 && !Varint(block, end, &at, &value))
        return std::nullopt;
    if ((flags & 0x80) != 0 && !Varint(block, end, &at, &value))
        return std::nullopt;
    for (unsigned i = 0; i < filters; ++i) {
        uint64_t id = 0;
        uint64_t propertiesSize = 0;
        if (!Varint(block, end, &at, &id) || !Varint(block, end, &at, &propertiesSize) ||
            propertiesSize > end - at)
            return std::nullopt;
        if (id == kLzma2Filter && propertiesSize == 1)
            return Lzma2Dictionary(block[at]);
        at += static_cast<std::size_t>(propertiesSize);
    }
    return std::nullopt;
}

// The dictionary of the first block of an xz stream: from its stream
// header, then its first block's header.
std::optional<uint64_t> XzDictionary(const unsigned char *data, std::size_t size) {
    if (size < kXzStreamHeader + 1 || !BeginsXz(data, size))
        return std::nullopt;
    return XzBlockDictionary(data + kXzStreamHeader, size - kXzStreamHeader);
}

uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// The most of an xz stream's index read into memory to walk its blocks, and
// of the stream padding passed over between streams: far beyond what real
// streams have (an index record takes a few bytes for a block of some MiB).
constexpr uint64_t kMostXzIndex = uint64_t{16} << 20;
constexpr uint64_t kMostXzPadding = uint64_t{64} << 10;
constexpr std::size_t kXzFooter = 12;
constexpr std::size_t kLongestXzBlockHeader = 1024;

constexpr uint32_t kZstdMagic = 0xFD2FB528u;

}  // namespace

std::string OverMemoryWords(std::string_view what, uint64_t needs, uint64_t room) {
    return std::string(what) + " needs " + std::to_string(needs) + " bytes of decoder memory, more than the " +
           std::to_string(room) + " bytes left it (--archive-memory)";
}

std::string UncheckedWords(std::string_view what, std::string_view why) {
    return std::string(what) + ": its decoder memory cannot be checked before decoding here (" + std::string(why) +
           "): not read";
}

std::string RefusalWords(const DeclaredMemory &declared, uint64_t room) {
    if (!declared.unchecked.empty())
        return UncheckedWords(declared.what, declared.unchecked);
    return OverMemoryWords(declared.what, declared.bytes, room);
}

std::optional<unsigned> ZipMethodOf(std::string_view formatName) {
    const std::size_t open = formatName.rfind('(');
    if (formatName.substr(0, 4) != "ZIP " || open == std::string_view::npos || formatName.back() != ')')
        return std::nullopt;
    const std::string_view name = formatName.substr(open + 1, formatName.size() - open - 2);
    static const struct {
        const char *name;
        unsigned method;
    } methods[] = {{"bzip2", 12}, {"lzma", 14}, {"zstd", 93}, {"xz", 95}, {"ppmd-1", 98}};
    for (const auto &m : methods) {
        if (name == m.name)
            return m.method;
    }
    return std::nullopt;
}

const char *ZipMethodWhat(unsigned method) {
    switch (method) {
    case 12:
        return "bzip2 data";
    case 14:
        return "lzma data";
    case 93:
        return "zstd frame";
    case 95:
        return "xz data";
    case 98:
        return "PPMd data";
    default:
        return "data";
    }
}

std::size_t ZipHeaderSize(unsigned method) {
    switch (method) {
    case 14:
        return 9;  // version, properties' size, the properties
    case 93:
        return 18;  // the longest frame header
    case 95:
        return kXzStreamHeader + kLongestXzBlockHeader;  // the stream header and the longest block header
    case 98:
        return 2;
    default:
        return 0;
    }
}

std::optional<DeclaredMemory> ZipMemberMemory(unsigned method, const unsigned char *data, std::size_t size) {
    switch (method) {
    case 14:
        // Two bytes of version, two of the properties' size (5), then the
        // properties of an .lzma header: lc, lp and pb, and the dictionary.
        if (size < 9 || data[2] != 5 || data[3] != 0)
            return std::nullopt;
        return DeclaredMemory{Le(data + 5, 4), ZipMethodWhat(method)};
    case 93: {
        ZstdFrameWalk walk(0);
        walk.Walk(data, size);
        if (walk.Window() == 0)
            return std::nullopt;
        return DeclaredMemory{walk.Window(), ZipMethodWhat(method)};
    }
    case 95:
        if (const auto dictionary = XzDictionary(data, size))
            return DeclaredMemory{*dictionary, ZipMethodWhat(method)};
        return std::nullopt;
    case 98:
        // Order, model size in MiB less one, restoration method.
        if (size < 2)
            return std::nullopt;
        return DeclaredMemory{(((Le(data, 2) >> 4) & 0xFF) + 1) << 20, ZipMethodWhat(method)};
    default:
        return std::nullopt;
    }
}

std::optional<uint64_t> XzStreamDictionary(const ReadAt &readAt, uint64_t begin, uint64_t size) {
    if (size > UINT64_MAX - begin)
        return std::nullopt;
    uint64_t end = begin + size;
    uint64_t most = 0;
    uint64_t padding = 0;
    std::vector<unsigned char> index;
    std::vector<uint64_t> blocks;  // the unpadded size of each block of a stream
    while (end > begin) {
        unsigned char footer[kXzFooter];
        if (end - begin < kXzStreamHeader + kXzFooter || readAt(end - kXzFooter, footer, sizeof footer) != sizeof footer)
            return std::nullopt;
        // Stream padding, in words of zeros, may follow a stream.
        if (Le(footer + 8, 4) == 0) {
            padding += 4;
            if (padding > kMostXzPadding)
                return std::nullopt;
            end -= 4;
            continue;
        }
        if (footer[10] != 'Y' || footer[11] != 'Z')
            return std::nullopt;
        const uint64_t indexSize = (Le(footer + 4, 4) + 1) * 4;
        if (indexSize > kMostXzIndex || indexSize > end - begin - kXzStreamHeader - kXzFooter)
            return std::nullopt;
        const uint64_t indexAt = end - kXzFooter - indexSize;
        index.resize(static_cast<std::size_t>(indexSize));
        if (readAt(indexAt, index.data(), index.size()) != index.size() || index[0] != 0)
            return std::nullopt;
        // The index: its indicator, the count of records, then each block's
        // unpadded and uncompressed size, padding and a CRC32.
        std::size_t at = 1;
        const std::size_t indexEnd = index.size() - 4;
        uint64_t count = 0;
        if (!Varint(index.data(), indexEnd, &at, &count) || count > indexEnd / 2)
            return std::nullopt;
        blocks.clear();
        uint64_t blocksSize = 0;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t unpadded = 0;
            uint64_t uncompressed = 0;
            if (!Varint(index.data(), indexEnd, &at, &unpadded) || !Varint(index.data(), indexEnd, &at, &uncompressed) ||
                unpadded < 5 || RoundUp4(unpadded) > indexAt - begin - blocksSize)
                return std::nullopt;
            blocks.push_back(unpadded);
            blocksSize += RoundUp4(unpadded);
        }
        if (indexAt - begin - blocksSize < kXzStreamHeader)
            return std::nullopt;
        const uint64_t streamAt = indexAt - blocksSize - kXzStreamHeader;
        unsigned char header[kXzStreamHeader];
        if (readAt(streamAt, header, sizeof header) != sizeof header ||
            !BeginsXz(header, sizeof header) || std::memcmp(header + 6, footer + 8, 2) != 0)
            return std::nullopt;
        uint64_t blockAt = streamAt + kXzStreamHeader;
        for (const uint64_t unpadded : blocks) {
            unsigned char block[kLongestXzBlockHeader];
            const std::size_t got = readAt(blockAt, block, static_cast<std::size_t>(std::min<uint64_t>(sizeof block, unpadded)));
            if (got == 0 || block[0] == 0)
                return std::nullopt;
            // A block whose filters declare no dictionary is found damaged
            // by its decoder, before it takes any memory.
            most = std::max(most, XzBlockDictionary(block, got).value_or(0));
            blockAt += RoundUp4(unpadded);
        }
        end = streamAt;
        padding = 0;
    }
    return most;
}

std::optional<DeclaredMemory> ZstdStreamMemory(const ReadAt &readAt, uint64_t begin, uint64_t size, uint64_t room) {
    ZstdFrameWalk walk(room);
    const uint64_t end = size > UINT64_MAX - begin ? UINT64_MAX : begin + size;
    unsigned char header[18];
    for (uint64_t at = begin; at < end;) {
        if (const uint64_t passing = walk.Passing()) {
            const uint64_t n = std::min(passing, end - at);
            walk.PassOver(n);
            at += n;
            continue;
        }
        const auto wanted = static_cast<std::size_t>(std::min<uint64_t>(walk.Wanted(), end - at));
        const std::size_t got = readAt(at, header, wanted);
        if (got == 0 || !walk.Walk(header, got))
            break;
        at += got;
    }
    if (walk.Over())
        return walk.Over();
    if (walk.Most() == 0)
        return std::nullopt;
    return DeclaredMemory{walk.Most(), "zstd frame"};
}

bool BeginsZstd(const unsigned char *data, std::size_t size) { return size >= 4 && Le(data, 4) == kZstdMagic; }

bool BeginsXz(const unsigned char *data, std::size_t size) {
    return size >= sizeof kXzMagic && std::memcmp(data, kXzMagic, sizeof kXzMagic) == 0;
}

void ZstdFrameWalk::Collect(State state, std::size_t need) {
    state_ = state;
    need_ = need;
    have_ = 0;
}

bool ZstdFrameWalk::Walk(const unsigned char *data, std::size_t size) {
    while (size > 0 && state_ != State::kEnded) {
        if (state_ == State::kPass) {
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(pass_, size));
            PassOver(n);
            data += n;
            size -= n;
            continue;
        }
        const std::size_t n = std::min(need_ - have_, size);
        std::memcpy(header_ + have_, data, n);
        have_ += n;
        data += n;
        size -= n;
        if (have_ == need_ && !Whole())
            break;
    }
    return state_ != State::kEnded;
}

void ZstdFrameWalk::PassOver(uint64_t n) {
    pass_ -= std::min(n, pass_);
    if (pass_ == 0)
        Collect(afterPass_, afterPass_ == State::kMagic ? 4 : 3);
}

// A header gathered whole: what it says, and what follows it. False when
// the walk ends.
bool ZstdFrameWalk::Whole() {
    switch (state_) {
    case State::kMagic: {
        const auto magic = static_cast<uint32_t>(Le(header_, 4));
        if (magic == kZstdMagic) {
            Collect(State::kFrameHeader, 1);
        } else if ((magic & 0xFFFFFFF0u) == 0x184D2A50u) {
            Collect(State::kSkippableSize, 4);
        } else {
            state_ = State::kEnded;
        }
        return state_ != State::kEnded;
    }
    case State::kSkippableSize:
        pass_ = Le(header_, 4);
        afterPass_ = State::kMagic;
        state_ = pass_ == 0 ? State::kMagic : State::kPass;
        Collect(state_, 4);
        return true;
    case State::kFrameHeader: {
        // The frame header descriptor, then the window descriptor unless
        // the frame is one segment, the dictionary's id and the content size.
        const unsigned char descriptor = header_[0];
        const unsigned sizeFlag = descriptor >> 6;
        const bool single = (descriptor & 0x20) != 0;
        static const std::size_t idBytes[] = {0, 1, 2, 4};
        static const std::size_t sizeBytes[] = {0, 2, 4, 8};
        const std::size_t idSize = idBytes[descriptor & 3];
        const std::size_t contentSize = sizeFlag == 0 && single ? 1 : sizeBytes[sizeFlag];
        const std::size_t whole = 1 + (single ? 0 : 1) + idSize + contentSize;
        if ((descriptor & 0x08) != 0) {  // a reserved bit
            state_ = State::kEnded;
            return false;
        }
        if (need_ < whole) {
            need_ = whole;
            return true;
        }
        if (single) {
            window_ = Le(header_ + 1 + idSize, contentSize) + (sizeFlag == 1 ? 256 : 0);
        } else {
            const unsigned char w = header_[1];
            const uint64_t base = uint64_t{1} << (10 + (w >> 3));
            window_ = base + base / 8 * (w & 7u);
        }
        checksum_ = (descriptor & 0x04) != 0;
        most_ = std::max(most_, window_);
        if (window_ > room_) {
            over_ = DeclaredMemory{window_, "zstd frame"};
            state_ = State::kEnded;
            return false;
        }
        Collect(State::kBlockHeader, 3);
        return true;
    }
    case State::kBlockHeader: {
        // Last block, type (raw, RLE, compressed, reserved), size: an RLE
        // block keeps one byte.
        const auto header = static_cast<uint32_t>(Le(header_, 3));
        const unsigned type = (header >> 1) & 3u;
        if (type == 3) {
            state_ = State::kEnded;
            return false;
        }
        const bool last = (header & 1u) != 0;
        pass_ = type == 1 ? 1 : header >> 3;
        if (last && checksum_)
            pass_ += 4;
        afterPass_ = last ? State::kMagic : State::kBlockHeader;
        if (pass_ == 0)
            Collect(afterPass_, last ? 4 : 3);
        else
            state_ = State::kPass;
        return true;
    }
    case State::kPass:
    case State::kEnded:
        break;
    }
    return false;
}

namespace {

// The bytes of a 7-Zip header read in order; once one cannot be read, ok
// is false and every read after fails.
class Cursor {
public:
    Cursor(const unsigned char *data, std::size_t size, uint64_t room) : data_(data), size_(size), room_(room) {}

    bool Byte(unsigned char *byte) {
        if (!ok || at_ >= size_)
            return ok = false;
        *byte = data_[at_++];
        return true;
    }

    // A number as 7-Zip writes it: the leading one bits of its first byte
    // tell how many bytes follow, little-endian, above that byte's rest.
    bool Number(uint64_t *value) {
        unsigned char first = 0;
        if (!Byte(&first))
            return false;
        *value = 0;
        unsigned char mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                *value |= uint64_t{first & (mask - 1u)} << (8 * i);
                return true;
            }
            unsigned char next = 0;
            if (!Byte(&next))
                return false;
            *value |= uint64_t{next} << (8 * i);
            mask >>= 1;
        }
        return true;
    }

    bool Bytes(uint64_t count, std::string *into) {
        if (!ok || count > size_ - at_)
            return ok = false;
        if (into != nullptr)
            into->assign(reinterpret_cast<const char *>(data_ + at_), static_cast<std::size_t>(count));
        at_ += static_cast<std::size_t>(count);
        return true;
    }

    // A count of things of the header (folders, streams) that libarchive
    // makes a table of, each taking about cost bytes: more of them than the
    // header has bytes left cannot be (each takes one at least), and a
    // table larger than room may not be made. Either sets over.
    bool Count(uint64_t *count, uint64_t cost, const char *what) {
        if (!Number(count))
            return false;
        if (*count <= size_ - at_ && *count <= room_ / cost)
            return true;
        over = DeclaredMemory{*count > UINT64_MAX / cost ? UINT64_MAX : *count * cost,
                              std::string("7-Zip header's table of ") + what};
        return ok = false;
    }

    bool ok = true;
    std::optional<DeclaredMemory> over;

private:
    const unsigned char *data_;
    std::size_t size_;
    uint64_t room_;
    std::size_t at_ = 0;
};

// What libarchive's tables of a 7-Zip header take for each thing, about.
constexpr uint64_t kFolderCost = 128;
constexpr uint64_t kStreamCost = 16;

enum : unsigned char {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kMainStreamsInfo = 0x04,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kFilesInfo = 0x05,
    kSubStreamsInfo = 0x08,
    kEncodedHeader = 0x17,
};

struct Coder {
    std::string id;
    std::string properties;
};

struct Folder {
    std::vector<Coder> coders;
    std::vector<uint64_t> unpackSizes;  // one for each of its coders' output streams
};

struct Streams {
    uint64_t packAt = 0;  // from the end of the signature header
    std::vector<uint64_t> packSizes;
    std::vector<Folder> folders;
};

constexpr std::size_t kSignatureHeader = 32;
const std::string kLzmaId("\x03\x01\x01", 3);
const std::string kLzma2Id("\x21", 1);
const std::string kPpmdId("\x03\x04\x01", 3);
const std::string kAesId("\x06\xf1\x07\x01", 4);

// Digests of count items: whether all are there, else a bit for each, and
// four bytes for each that is.
// which, when not null, is told of each item whether it has one.
bool SkipDigests(Cursor &c, uint64_t count, std::vector<bool> *which = nullptr) {
    unsigned char all = 0;
    if (!c.Byte(&all))
        return false;
    if (which != nullptr)
        which->assign(static_cast<std::size_t>(count), all != 0);
    uint64_t defined = count;
    if (all == 0) {
        defined = 0;
        for (uint64_t i = 0; i < count; i += 8) {
            unsigned char bits = 0;
            if (!c.Byte(&bits))
                return false;
            for (uint64_t b = 0; b < 8 && i + b < count; ++b) {
                const bool has = ((bits >> (7 - b)) & 1u) != 0;
                defined += has ? 1 : 0;
                if (which != nullptr)
                    (*which)[static_cast<std::size_t>(i + b)] = has;
            }
        }
    }
    return c.Bytes(defined * 4, nullptr);
}

bool ReadFolder(Cursor &c, Folder *folder) {
    uint64_t coders = 0;
    if (!c.Number(&coders) || coders == 0 || coders > 64)
        return false;
    uint64_t ins = 0;
    uint64_t outs = 0;
    for (uint64_t i = 0; i < coders; ++i) {
        unsigned char flags = 0;
        Coder coder;
        if (!c.Byte(&flags) || (flags & 0xC0) != 0 || !c.Bytes(flags & 0x0Fu, &coder.id))
            return false;
        uint64_t in = 1;
        uint64_t out = 1;
        if ((flags & 0x10) != 0 && (!c.Number(&in) || !c.Number(&out) || in > 64 || out > 64))
            return false;
        uint64_t size = 0;
        if ((flags & 0x20) != 0 && (!c.Number(&size) || !c.Bytes(size, &coder.properties)))
            return false;
        ins += in;
        outs += out;
        folder->coders.push_back(std::move(coder));
    }
    if (outs == 0 || outs - 1 > ins)
        return false;
    uint64_t value = 0;
    for (uint64_t i = 0; i + 1 < outs; ++i) {  // the bind pairs
        if (!c.Number(&value) || !c.Number(&value))
            return false;
    }
    const uint64_t packed = ins - (outs - 1);
    for (uint64_t i = 0; packed > 1 && i < packed; ++i) {
        if (!c.Number(&value))
            return false;
    }
    folder->unpackSizes.resize(static_cast<std::size_t>(outs));
    return true;
}

// The pack and unpack information at the start of a set of streams: what
// follows them (the sizes of the streams in each folder) is not needed.
bool ReadStreams(Cursor &c, Streams *streams) {
    unsigned char id = 0;
    if (!c.Byte(&id))
        return false;
    if (id == kPackInfo) {
        uint64_t count = 0;
        if (!c.Number(&streams->packAt) || !c.Count(&count, kStreamCost, "packed streams"))
            return false;
        for (;;) {
            if (!c.Byte(&id))
                return false;
            if (id == kEnd)
                break;
            if (id == kSize) {
                streams->packSizes.resize(static_cast<std::size_t>(count));
                for (uint64_t &size : streams->packSizes) {
                    if (!c.Number(&size))
                        return false;
                }
            } else if (id != kCrc || !SkipDigests(c, count)) {
                return false;
            }
        }
        if (!c.Byte(&id))
            return false;
    }
    if (id != kUnpackInfo)
        return id == kEnd;
    uint64_t folders = 0;
    unsigned char external = 0;
    if (!c.Byte(&id) || id != kFolder || !c.Count(&folders, kFolderCost, "folders") || !c.Byte(&external) ||
        external != 0)
        return false;
    streams->folders.resize(static_cast<std::size_t>(folders));
    for (Folder &folder : streams->folders) {
        if (!ReadFolder(c, &folder))
            return false;
    }
    if (!c.Byte(&id) || id != kCodersUnpackSize)
        return false;
    for (Folder &folder : streams->folders) {
        for (uint64_t &size : folder.unpackSizes) {
            if (!c.Number(&size))
                return false;
        }
    }
    // The folders' digests, then how many streams each folder unpacks to
    // (one where not said), their sizes and their digests.
    std::vector<bool> folderDigests(streams->folders.size(), false);
    for (;;) {
        if (!c.Byte(&id))
            return false;
        if (id == kEnd)
            break;
        if (id != kCrc || !SkipDigests(c, streams->folders.size(), &folderDigests))
            return false;
    }
    if (!c.Byte(&id))
        return false;
    if (id != kSubStreamsInfo)
        return id == kEnd;
    std::vector<uint64_t> unpacked(streams->folders.size(), 1);
    for (;;) {
        if (!c.Byte(&id))
            return false;
        if (id == kEnd)
            break;
        if (id == kNumUnpackStream) {
            for (uint64_t &count : unpacked) {
                if (!c.Count(&count, kStreamCost, "unpacked streams"))
                    return false;
            }
        } else if (id == kSize) {
            uint64_t size = 0;
            for (const uint64_t count : unpacked) {
                for (uint64_t i = 1; i < count; ++i) {
                    if (!c.Number(&size))
                        return false;
                }
            }
        } else if (id == kCrc) {
            // A stream whose digest its folder's gives is not listed.
            uint64_t listed = 0;
            for (std::size_t i = 0; i < unpacked.size(); ++i)
                listed += unpacked[i] == 1 && folderDigests[i] ? 0 : unpacked[i];
            if (!SkipDigests(c, listed))
                return false;
        } else {
            return false;
        }
    }
    return c.Byte(&id) && id == kEnd;
}

// The memory that a coder's properties declare, and its name.
std::optional<DeclaredMemory> CoderMemory(const Coder &coder) {
    const auto *p = reinterpret_cast<const unsigned char *>(coder.properties.data());
    const std::size_t n = coder.properties.size();
    if (coder.id == kLzmaId && n >= 5)
        return DeclaredMemory{Le(p + 1, 4), "lzma"};
    if (coder.id == kLzma2Id && n >= 1) {
        if (const auto dictionary = Lzma2Dictionary(p[0]))
            return DeclaredMemory{*dictionary, "lzma2"};
    }
    if (coder.id == kPpmdId && n >= 5)
        return DeclaredMemory{Le(p + 1, 4), "ppmd"};
    return std::nullopt;
}

// The first folder whose coders together declare more than room.
std::optional<DeclaredMemory> FolderOver(const std::vector<Folder> &folders, uint64_t room, const char *whose) {
    for (const Folder &folder : folders) {
        DeclaredMemory sum{0, std::string("7-Zip ") + whose + "folder of"};
        const char *between = " ";
        for (const Coder &coder : folder.coders) {
            if (const auto declared = CoderMemory(coder)) {
                sum.bytes += declared->bytes;
                sum.what += between + declared->what;
                between = "+";
            }
        }
        if (sum.bytes > room)
            return sum;
    }
    return std::nullopt;
}

}  // namespace

std::optional<DeclaredMemory> SevenZipMemory(const ReadAt &readAt, uint64_t room, const HeaderDecoder &decode) {
    unsigned char start[kSignatureHeader];
    if (readAt(0, start, sizeof start) != sizeof start)
        return std::nullopt;
    const uint64_t headerAt = Le(start + 12, 8);
    const uint64_t headerSize = Le(start + 20, 8);
    if (headerSize > room)
        return DeclaredMemory{headerSize, "7-Zip header"};
    if (headerSize == 0 || headerAt > UINT64_MAX - kSignatureHeader - headerSize)
        return std::nullopt;
    // A header cut short is read as far as it goes: libarchive reads it as
    // it parses it, making the tables that its counts ask for before it
    // finds it cut.
    std::vector<unsigned char> header(static_cast<std::size_t>(headerSize));
    header.resize(readAt(kSignatureHeader + headerAt, header.data(), header.size()));
    if (header.empty())
        return std::nullopt;
    // An encoded header is decoded, and read as a header in its turn: a
    // few times at most.
    for (int encodings = 0; encodings < 4; ++encodings) {
        Cursor c(header.data(), header.size(), room);
        unsigned char id = 0;
        if (!c.Byte(&id))
            return std::nullopt;
        Streams streams;
        if (id == kHeader) {
            if (!c.Byte(&id))
                return std::nullopt;
            if (id == kArchiveProperties) {
                for (;;) {
                    uint64_t size = 0;
                    if (!c.Byte(&id))
                        return std::nullopt;
                    if (id == kEnd)
                        break;
                    if (!c.Number(&size) || !c.Bytes(size, nullptr))
                        return std::nullopt;
                }
                if (!c.Byte(&id))
                    return std::nullopt;
            }
            // Additional streams are not read by libarchive. An archive of
            // empty files only has no streams.
            if (id == kMainStreamsInfo) {
                if (!ReadStreams(c, &streams))
                    return c.over;
                if (auto over = FolderOver(streams.folders, room, ""))
                    return over;
                if (!c.Byte(&id))
                    return std::nullopt;
            }
            // The files, which libarchive makes a table of too.
            uint64_t files = 0;
            if (id == kFilesInfo && !c.Count(&files, kFolderCost, "files"))
                return c.over;
            return std::nullopt;
        }
        if (id != kEncodedHeader || !ReadStreams(c, &streams))
            return c.over;
        if (auto over = FolderOver(streams.folders, room, "header's "))
            return over;
        // One folder of one LZMA or LZMA2 coder, from one packed stream, is
        // decoded here; an encrypted header is left to libarchive, which
        // does not decrypt it; any other cannot be decoded here, and so
        // the archive's folders cannot be checked.
        for (const Folder &folder : streams.folders) {
            for (const Coder &coder : folder.coders) {
                if (coder.id == kAesId)
                    return std::nullopt;
            }
        }
        if (streams.folders.size() != 1 || streams.folders[0].coders.size() != 1 || streams.packSizes.size() != 1 ||
            (streams.folders[0].coders[0].id != kLzmaId && streams.folders[0].coders[0].id != kLzma2Id))
            return DeclaredMemory{0, "7-Zip archive", "its header is encoded otherwise than with one LZMA or LZMA2 coder"};
        const Coder &coder = streams.folders[0].coders[0];
        const uint64_t unpacked = streams.folders[0].unpackSizes[0];
        const uint64_t packed = streams.packSizes[0];
        // Decoding it holds the packed and the unpacked bytes, and the
        // coder's dictionary.
        const std::optional<DeclaredMemory> declared = CoderMemory(coder);
        const uint64_t dictionary = declared ? declared->bytes : 0;
        if (unpacked > room || packed > room - unpacked || dictionary > room - unpacked - packed)
            return DeclaredMemory{unpacked + packed + dictionary, "7-Zip encoded header"};
        std::vector<unsigned char> packedBytes(static_cast<std::size_t>(packed));
        if (streams.packAt > UINT64_MAX - kSignatureHeader ||
            readAt(kSignatureHeader + streams.packAt, packedBytes.data(), packedBytes.size()) != packedBytes.size())
            return std::nullopt;
        header.assign(static_cast<std::size_t>(unpacked), 0);
        if (!decode(coder.id == kLzma2Id, coder.properties, packedBytes, &header))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<uint64_t> SevenZipBehindProgram(const ReadAt &readAt, uint64_t until, const Crc32Of &crc32) {
    // libarchive looks from 156 KiB into the program on, as far as the
    // bytes it has read ahead go.
    constexpr uint64_t kFirst = 0x27000;
    std::vector<unsigned char> chunk(64 * 1024 + kSignatureHeader);
    for (uint64_t from = kFirst; from < until; from += chunk.size() - kSignatureHeader) {
        const std::size_t got = readAt(from, chunk.data(), chunk.size());
        for (std::size_t at = 0; at + kSignatureHeader <= got && at < chunk.size() - kSignatureHeader; ++at) {
            const unsigned char *p = chunk.data() + at;
            if (p[0] == kSevenZipMagic[0] && std::memcmp(p, kSevenZipMagic.data(), kSevenZipMagic.size()) == 0 &&
                crc32(p + 12, 20) == Le(p + 8, 4))
                return from + at;
        }
        if (got < chunk.size())
            break;
    }
    return std::nullopt;
}

namespace {

bool Rar5Number(const unsigned char *data, std::size_t size, std::size_t *at, uint64_t *value) {
    return Varint(data, size, at, value, 10);
}

constexpr unsigned char kRar5Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
constexpr uint64_t kRar5FileHeader = 2;
// The most headers walked to find one: the members in between are read
// anyway, so this bounds only a walk over headers that libarchive skips.
constexpr unsigned kMostRarHeaders = 1u << 16;

// A walk over a RAR archive's headers begun: at *walkAt, or past the
// signature that the archive begins with. False when it begins otherwise.
bool WalkBegun(const ReadAt &readAt, const unsigned char *signature, std::size_t size, uint64_t *walkAt) {
    if (*walkAt != 0)
        return true;
    unsigned char found[8];
    if (size > sizeof found || readAt(0, found, size) != size || std::memcmp(found, signature, size) != 0)
        return false;
    *walkAt = size;
    return true;
}

}  // namespace

std::optional<DeclaredMemory> Rar5Memory(const ReadAt &readAt, uint64_t dataAt, uint64_t *walkAt, bool *solid) {
    *solid = false;
    if (!WalkBegun(readAt, kRar5Signature, sizeof kRar5Signature, walkAt))
        return std::nullopt;
    // The start of a header: its CRC32, its size, then (in the size) its
    // type, flags, the sizes of its extra area and data, and its fields.
    unsigned char header[4 + 3 + 512];
    for (unsigned walked = 0; walked < kMostRarHeaders && *walkAt < dataAt; ++walked) {
        const std::size_t got = readAt(*walkAt, header, sizeof header);
        std::size_t at = 4;
        uint64_t size = 0;
        if (!Rar5Number(header, got, &at, &size) || size == 0 || size > (uint64_t{2} << 20))
            return std::nullopt;
        const uint64_t data = *walkAt + at + size;
        uint64_t type = 0;
        uint64_t flags = 0;
        uint64_t extra = 0;
        uint64_t dataSize = 0;
        if (!Rar5Number(header, got, &at, &type) || !Rar5Number(header, got, &at, &flags) ||
            ((flags & 1) != 0 && !Rar5Number(header, got, &at, &extra)) ||
            ((flags & 2) != 0 && !Rar5Number(header, got, &at, &dataSize)) || dataSize > UINT64_MAX - data)
            return std::nullopt;
        *walkAt = data + dataSize;
        if (data != dataAt)
            continue;
        if (type != kRar5FileHeader)
            return std::nullopt;
        // File flags, unpacked size, attributes, a time and a CRC32 when
        // the flags say, then the compression information.
        uint64_t fileFlags = 0;
        uint64_t value = 0;
        if (!Rar5Number(header, got, &at, &fileFlags) || !Rar5Number(header, got, &at, &value) ||
            !Rar5Number(header, got, &at, &value))
            return std::nullopt;
        at += (fileFlags & 2) != 0 ? 4 : 0;
        at += (fileFlags & 4) != 0 ? 4 : 0;
        uint64_t compression = 0;
        if (!Rar5Number(header, got, &at, &compression))
            return std::nullopt;
        const unsigned method = (compression >> 7) & 7u;
        *solid = (compression & 0x40) != 0;
        if (method == 0 || (fileFlags & 1) != 0)  // stored, or a directory
            return std::nullopt;
        return DeclaredMemory{(uint64_t{128} << 10) << ((compression >> 10) & 15u), "rar5 data"};
    }
    return std::nullopt;
}

namespace {

constexpr unsigned char kRar4Signature[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr unsigned char kRar4FileHeader = 0x74;
constexpr unsigned char kRar4Stored = 0x30;

}  // namespace

std::optional<DeclaredMemory> Rar4Memory(const ReadAt &readAt, uint64_t dataAt, uint64_t *walkAt, bool *solid) {
    *solid = false;
    if (!WalkBegun(readAt, kRar4Signature, sizeof kRar4Signature, walkAt))
        return std::nullopt;
    // A block: its CRC, type, flags and size, then the size of the data
    // behind it when it has some (a file's packed size), and for a file
    // its fields, with the high half of its packed size when it is large.
    unsigned char block[40];
    for (unsigned walked = 0; walked < kMostRarHeaders && *walkAt < dataAt; ++walked) {
        const std::size_t got = readAt(*walkAt, block, sizeof block);
        if (got < 7)
            return std::nullopt;
        const unsigned char type = block[2];
        const auto flags = static_cast<unsigned>(Le(block + 3, 2));
        const uint64_t size = Le(block + 5, 2);
        const bool file = type == kRar4FileHeader;
        uint64_t dataSize = 0;
        if ((flags & 0x8000) != 0 || file) {
            if (got < 11)
                return std::nullopt;
            dataSize = Le(block + 7, 4);
            if (file && (flags & 0x100) != 0 && got >= 36)
                dataSize |= Le(block + 32, 4) << 32;
        }
        if (size < 7)
            return std::nullopt;
        const uint64_t data = *walkAt + size;
        *walkAt = data + dataSize;
        if (data != dataAt)
            continue;
        if (!file || got < 26)
            return std::nullopt;
        *solid = (flags & 0x10) != 0;
        if (block[25] == kRar4Stored || (flags & 0xE0) == 0xE0)  // stored, or a directory
            return std::nullopt;
        // A PPMd block: its first bit, then flags, of which 0x20 says that
        // the model size in MiB, less one, follows.
        unsigned char first[2];
        if (readAt(dataAt, first, sizeof first) != sizeof first || (first[0] & 0x80) == 0 || (first[0] & 0x20) == 0)
            return std::nullopt;
        return DeclaredMemory{(uint64_t{first[1]} + 1) << 20, "rar PPMd data"};
    }
    return std::nullopt;
}

namespace {

uint64_t Be(const unsigned char *data, std::size_t bytes) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | data[i];
    return value;
}

constexpr std::size_t kXarHeader = 28;
// The offsets and lengths of a xar table of contents are read up to this:
// all values of 64 bits but the last few.
constexpr uint64_t kMostXarNumber = UINT64_MAX - 6;

// The text between open and close at or behind at in toc, within end; npos
// as its start when there is none.
std::string_view Between(std::string_view toc, std::size_t at, std::size_t end, std::string_view open,
                         std::string_view close, std::size_t *after) {
    const std::size_t start = toc.find(open, at);
    if (start == std::string_view::npos || start >= end)
        return {};
    const std::size_t stop = toc.find(close, start + open.size());
    if (stop == std::string_view::npos || stop > end)
        return {};
    *after = stop + close.size();
    return toc.substr(start + open.size(), stop - start - open.size());
}

}  // namespace

std::optional<DeclaredMemory> XarMemory(const ReadAt &readAt, uint64_t room, const TocInflater &inflate) {
    unsigned char header[kXarHeader];
    if (readAt(0, header, sizeof header) != sizeof header || std::memcmp(header, kXarMagic.data(), kXarMagic.size()) != 0)
        return std::nullopt;
    const uint64_t headerSize = Be(header + 4, 2);
    const uint64_t packed = Be(header + 8, 8);
    const uint64_t unpacked = Be(header + 16, 8);
    if (packed > room || unpacked > room - packed)
        return DeclaredMemory{packed + unpacked, "xar table of contents"};
    if (headerSize < kXarHeader || packed == 0 || unpacked == 0)
        return std::nullopt;
    std::vector<unsigned char> tocPacked(static_cast<std::size_t>(packed));
    std::vector<unsigned char> tocBytes(static_cast<std::size_t>(unpacked));
    if (readAt(headerSize, tocPacked.data(), tocPacked.size()) != tocPacked.size() || !inflate(tocPacked, &tocBytes))
        return std::nullopt;
    const uint64_t heap = headerSize + packed;
    const std::string_view toc(reinterpret_cast<const char *>(tocBytes.data()), tocBytes.size());
    // Each data of a file or of an extended attribute: its offset in the
    // heap and its encoding.
    static const struct {
        const char *open;
        const char *close;
    } holders[] = {{"<data>", "</data>"}, {"<ea>", "</ea>"}, {"<ea ", "</ea>"}};
    for (const auto &holder : holders) {
        std::size_t at = 0;
        for (;;) {
            std::size_t after = 0;
            const std::string_view data = Between(toc, at, toc.size(), holder.open, holder.close, &after);
            if (data.data() == nullptr)
                break;
            at = after;
            std::size_t unused = 0;
            const std::string_view offset = Between(data, 0, data.size(), "<offset>", "</offset>", &unused);
            const bool xz = data.find("application/x-xz") != std::string_view::npos;
            const bool lzma = data.find("application/x-lzma") != std::string_view::npos;
            if (offset.empty() || (!xz && !lzma))
                continue;
            const std::optional<uint64_t> from = DecimalValue(offset, kMostXarNumber);
            if (!from)
                return std::nullopt;
            std::optional<uint64_t> dictionary;
            // xz data is walked to its end, by the length of it in the heap,
            // every block checked.
            const std::optional<uint64_t> length =
                DecimalValue(Between(data, 0, data.size(), "<length>", "</length>", &unused), kMostXarNumber);
            if (xz && length && *from <= UINT64_MAX - heap) {
                dictionary = XzStreamDictionary(readAt, heap + *from, *length);
                if (!dictionary)
                    return DeclaredMemory{0, "xar xz data", kXzUnwalked};
            } else {
                // Else what its first bytes declare: of xz data, its stream
                // header and its first block's header; of lzma data, its
                // header.
                unsigned char first[kXzStreamHeader + kLongestXzBlockHeader];
                const std::size_t got = *from <= UINT64_MAX - heap ? readAt(heap + *from, first, sizeof first) : 0;
                if (xz)
                    dictionary = XzDictionary(first, got);
                else if (got >= 5)
                    dictionary = Le(first + 1, 4);
            }
            if (dictionary && *dictionary > room)
                return DeclaredMemory{*dictionary, xz ? "xar xz data" : "xar lzma data"};
        }
    }
    return std::nullopt;
}

namespace {

// The header of a cpio archive of the portable kinds: the magic, then
// thirteen fields of eight hex digits; names and data are padded to
// multiples of four bytes.
constexpr std::size_t kCpioHeader = 110;
constexpr std::string_view kCpioNewMagic("070701", 6);
constexpr std::string_view kCpioCrcMagic("070702", 6);
constexpr uint64_t kCpioLinkType = 0120000;
constexpr uint64_t kCpioTypeMask = 0170000;

// Field number `field` (0 for the inode) of a header, nothing for one that
// holds other than hex digits.
std::optional<uint64_t> CpioField(const unsigned char *header, unsigned field) {
    uint64_t value = 0;
    for (const unsigned char *c = header + 6 + 8 * field, *end = c + 8; c < end; ++c) {
        const int digit = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'a' && *c <= 'f' ? *c - 'a' + 10
                          : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value;
}

uint64_t PaddedToFour(uint64_t n) { return n + ((~n + 1) & 3); }

}  // namespace

bool BeginsPortableCpio(const unsigned char *data, std::size_t size) {
    return size >= kCpioNewMagic.size() && (std::memcmp(data, kCpioNewMagic.data(), kCpioNewMagic.size()) == 0 ||
                                            std::memcmp(data, kCpioCrcMagic.data(), kCpioCrcMagic.size()) == 0);
}

std::optional<DeclaredMemory> CpioMemory(const ReadAt &readAt, uint64_t room) {
    unsigned char header[kCpioHeader];
    // Every header takes at least its own bytes, so the walk ends within
    // the archive's size in headers.
    for (uint64_t at = 0; readAt(at, header, sizeof header) == sizeof header && BeginsPortableCpio(header, sizeof header);) {
        const std::optional<uint64_t> mode = CpioField(header, 1);
        const std::optional<uint64_t> dataSize = CpioField(header, 6);
        const std::optional<uint64_t> nameSize = CpioField(header, 11);
        if (!mode || !dataSize || !nameSize)
            return std::nullopt;
        if (*nameSize > room)
            return DeclaredMemory{*nameSize, "cpio member name"};
        if ((*mode & kCpioTypeMask) == kCpioLinkType && *dataSize > room)
            return DeclaredMemory{*dataSize, "cpio symbolic link"};
        // The fields have eight hex digits: these sums cannot overflow.
        at = PaddedToFour(PaddedToFour(at + kCpioHeader + *nameSize) + *dataSize);
    }
    return std::nullopt;
}
