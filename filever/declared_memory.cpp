#include "declared_memory.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t Le(const unsigned char *data, std::size_t bytes) {
    uint64_t value = 0;
    for (std::size_t i = bytes; i > 0; --i)
        value = value << 8 | data[i - 1];
    return value;
}

// An xz variable-length integer at data[*at], below end: false when it does
// not end there or is longer than 9 bytes.
bool Varint(const unsigned char *data, std::size_t end, std::size_t *at, uint64_t *value) {
    *value = 0;
    for (unsigned i = 0; i < 9 && *at < end; ++i) {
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

// The dictionary of the first block of an xz stream: from its stream
// header, then its first block's filter chain, whose last filter is LZMA2.
std::optional<uint64_t> XzDictionary(const unsigned char *data, std::size_t size) {
    static const unsigned char magic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    if (size < kXzStreamHeader + 1 || std::memcmp(data, magic, sizeof magic) != 0)
        return std::nullopt;
    const unsigned char *block = data + kXzStreamHeader;
    const std::size_t left = size - kXzStreamHeader;
    if (block[0] == 0)  // the index: a stream without blocks
        return std::nullopt;
    const std::size_t headerSize = (std::size_t{block[0]} + 1) * 4;
    if (left < headerSize)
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

constexpr uint32_t kZstdMagic = 0xFD2FB528u;

}  // namespace

std::string OverMemoryWords(std::string_view what, uint64_t needs, uint64_t room) {
    return std::string(what) + " needs " + std::to_string(needs) + " bytes of decoder memory, more than the " +
           std::to_string(room) + " bytes left it (--archive-memory)";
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

std::size_t ZipHeaderSize(unsigned method) {
    switch (method) {
    case 14:
        return 9;  // version, properties' size, the properties
    case 93:
        return 18;  // the longest frame header
    case 95:
        return kXzStreamHeader + 1024;  // the stream header and the longest block header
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
        return DeclaredMemory{Le(data + 5, 4), "lzma data"};
    case 93: {
        ZstdFrameWalk walk(0);
        walk.Walk(data, size);
        if (walk.Window() == 0)
            return std::nullopt;
        return DeclaredMemory{walk.Window(), "zstd frame"};
    }
    case 95:
        if (const auto dictionary = XzDictionary(data, size))
            return DeclaredMemory{*dictionary, "xz data"};
        return std::nullopt;
    case 98:
        // Order, model size in MiB less one, restoration method.
        if (size < 2)
            return std::nullopt;
        return DeclaredMemory{(((Le(data, 2) >> 4) & 0xFF) + 1) << 20, "PPMd data"};
    default:
        return std::nullopt;
    }
}

bool BeginsZstd(const unsigned char *data, std::size_t size) { return size >= 4 && Le(data, 4) == kZstdMagic; }

void ZstdFrameWalk::Collect(State state, std::size_t need) {
    state_ = state;
    need_ = need;
    have_ = 0;
}

bool ZstdFrameWalk::Walk(const unsigned char *data, std::size_t size) {
    while (size > 0 && state_ != State::kEnded) {
        if (state_ == State::kPass) {
            const auto n = static_cast<std::size_t>(std::min<uint64_t>(pass_, size));
            pass_ -= n;
            data += n;
            size -= n;
            if (pass_ == 0)
                Collect(afterPass_, afterPass_ == State::kMagic ? 4 : 3);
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
