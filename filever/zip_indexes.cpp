#include "zip_indexes.h"

#include "byte_view.h"
#include "field_text.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;    // PK\3\4
constexpr uint32_t kCentralSignature = 0x02014b50;  // PK\1\2
constexpr uint32_t kEndSignature = 0x06054b50;      // PK\5\6
constexpr uint32_t kEnd64Signature = 0x06064b50;    // PK\6\6
constexpr uint32_t kLocator64Signature = 0x07064b50;  // PK\6\7
constexpr uint32_t kDescriptorSignature = 0x08074b50;  // PK\7\8

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocator64Size = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The bounds of the check: what it holds in memory stays below some tens of
// MiB for the largest archive.
constexpr std::size_t kMostMembers = std::size_t{1} << 20;
constexpr uint64_t kMostCentralSize = uint64_t{64} << 20;
constexpr uint16_t kSizesBehindData = 0x0008;  // general purpose bit 3
constexpr uint16_t kZip64Extra = 0x0001;

struct Indexed {
    std::string name;
    uint64_t compressed = 0;
};

// Where the central directory lies.
struct Directory {
    uint64_t offset = 0;  // in the file: where the archive says, plus bias
    uint64_t size = 0;
    // What is to be added to the offsets that the archive gives: the bytes
    // in front of an archive whose offsets count from its own start (a
    // self-extracting program's).
    uint64_t bias = 0;
};

std::optional<Directory> FindDirectory(const ZipReadAt &readAt, uint64_t size) {
    const auto tailSize = static_cast<std::size_t>(std::min<uint64_t>(size, kZipEndSearch));
    std::vector<unsigned char> tail(tailSize);
    const uint64_t tailAt = size - tailSize;
    if (tailSize < kEndSize || !readAt(tailAt, tail.data(), tailSize))
        return std::nullopt;
    const std::optional<std::size_t> at = FindEndRecord(tail.data(), tail.size());
    if (!at)
        return std::nullopt;
    const ByteView view{tail.data(), tail.size()};
    uint16_t entries16 = 0;
    uint32_t size32 = 0, offset32 = 0;
    ReadU16LE(view, *at + 10, &entries16);
    ReadU32LE(view, *at + 12, &size32);
    ReadU32LE(view, *at + 16, &offset32);
    const uint64_t endAt = tailAt + *at;
    Directory d{offset32, size32, 0};
    uint64_t directoryEnd = endAt;
    if (entries16 == 0xFFFF || size32 == 0xFFFFFFFF || offset32 == 0xFFFFFFFF) {
        // A ZIP64 archive: its locator stands right in front of the end
        // record, and names where the ZIP64 end record is.
        unsigned char locator[kLocator64Size];
        unsigned char end64[kEnd64Size];
        uint32_t sig = 0;
        uint64_t end64At = 0;
        if (endAt < kLocator64Size || !readAt(endAt - kLocator64Size, locator, sizeof locator) ||
            !ReadU32LE({locator, sizeof locator}, 0, &sig) || sig != kLocator64Signature ||
            !ReadU64LE({locator, sizeof locator}, 8, &end64At) || end64At > size - kEnd64Size ||
            !readAt(end64At, end64, sizeof end64))
            return std::nullopt;
        const ByteView e{end64, sizeof end64};
        if (!ReadU32LE(e, 0, &sig) || sig != kEnd64Signature || !ReadU64LE(e, 40, &d.size) || !ReadU64LE(e, 48, &d.offset))
            return std::nullopt;
        directoryEnd = end64At;
    }
    if (d.size > directoryEnd || d.offset > directoryEnd - d.size)
        return std::nullopt;
    d.bias = directoryEnd - d.size - d.offset;
    d.offset += d.bias;
    return d;
}

// The 64-bit values of a ZIP64 extra field that stand for the 32-bit
// fields that are all ones, in their order.
void ReadZip64Extra(ByteView extra, std::initializer_list<uint64_t *> wide) {
    for (std::size_t at = 0; extra.Holds(at, 4);) {
        uint16_t id = 0, length = 0;
        ReadU16LE(extra, at, &id);
        ReadU16LE(extra, at + 2, &length);
        if (id == kZip64Extra) {
            const ByteView field = extra.From(at + 4);
            std::size_t next = 0;
            for (uint64_t *value : wide) {
                if (*value != 0xFFFFFFFF)
                    continue;
                if (next + 8 > length || !ReadU64LE(field, next, value))
                    return;
                next += 8;
            }
            return;
        }
        at += 4 + std::size_t{length};
    }
}

// The central directory's members by the offset of their local header.
std::optional<std::multimap<uint64_t, Indexed>> ReadCentral(const ZipReadAt &readAt, const Directory &d) {
    // The entries are read as far as the directory's size goes, whatever
    // count its end record gives (some writers count wrong).
    if (d.size > kMostCentralSize)
        return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(d.size));
    if (!readAt(d.offset, bytes.data(), bytes.size()))
        return std::nullopt;
    const ByteView view{bytes.data(), bytes.size()};
    std::multimap<uint64_t, Indexed> central;
    std::size_t at = 0;
    uint32_t signature = 0;
    while (ReadU32LE(view, at, &signature) && signature == kCentralSignature) {
        uint32_t compressed32 = 0, size32 = 0, offset32 = 0;
        uint16_t nameSize = 0, extraSize = 0, commentSize = 0;
        if (central.size() == kMostMembers || !ReadU32LE(view, at + 20, &compressed32) || !ReadU32LE(view, at + 24, &size32) ||
            !ReadU16LE(view, at + 28, &nameSize) || !ReadU16LE(view, at + 30, &extraSize) ||
            !ReadU16LE(view, at + 32, &commentSize) || !ReadU32LE(view, at + 42, &offset32) ||
            !view.Holds(at + kCentralSize, std::size_t{nameSize} + extraSize))
            return std::nullopt;
        const std::string_view name(reinterpret_cast<const char *>(view.data + at + kCentralSize), nameSize);
        uint64_t size = size32, compressed = compressed32, offset = offset32;
        ReadZip64Extra({view.data + at + kCentralSize + nameSize, extraSize}, {&size, &compressed, &offset});
        central.emplace(offset + d.bias, Indexed{std::string(name), compressed});
        at += kCentralSize + std::size_t{nameSize} + extraSize + commentSize;
    }
    return central;
}

// The signature that the four bytes at offset hold, or 0.
uint32_t SignatureAt(const ZipReadAt &readAt, uint64_t offset) {
    unsigned char word[4];
    uint32_t value = 0;
    if (!readAt(offset, word, sizeof word) || !ReadU32LE({word, sizeof word}, 0, &value))
        return 0;
    return value;
}

// The members that the local headers give, one after the other from start
// up to the central directory, by their offset; reached is where the walk
// ended: before the central directory when a member's size could not be
// told.
std::map<uint64_t, Indexed> ReadLocals(const ZipReadAt &readAt, uint64_t start, const Directory &d,
                                       const std::multimap<uint64_t, Indexed> &central, uint64_t &reached) {
    std::map<uint64_t, Indexed> locals;
    uint64_t at = start;
    while (at < d.offset && locals.size() < kMostMembers) {
        reached = at;
        unsigned char header[kLocalSize];
        if (d.offset - at < kLocalSize || !readAt(at, header, sizeof header))
            break;
        const ByteView h{header, sizeof header};
        uint32_t signature = 0, compressed32 = 0, size32 = 0;
        uint16_t flags = 0, nameSize = 0, extraSize = 0;
        ReadU32LE(h, 0, &signature);
        ReadU16LE(h, 6, &flags);
        ReadU32LE(h, 18, &compressed32);
        ReadU32LE(h, 22, &size32);
        ReadU16LE(h, 26, &nameSize);
        ReadU16LE(h, 28, &extraSize);
        if (signature != kLocalSignature)
            return locals;  // the end of the members (a central directory that is not where it says)
        std::vector<unsigned char> nameAndExtra(std::size_t{nameSize} + extraSize);
        if (!readAt(at + kLocalSize, nameAndExtra.data(), nameAndExtra.size()))
            break;
        uint64_t size = size32, compressed = compressed32;
        ReadZip64Extra({nameAndExtra.data() + nameSize, extraSize}, {&size, &compressed});
        const bool zip64 = compressed32 == 0xFFFFFFFF || size32 == 0xFFFFFFFF;
        if ((flags & kSizesBehindData) != 0 && compressed == 0) {
            // The size is behind the data: only the central directory can
            // tell it without decompressing.
            const auto listed = central.find(at);
            if (listed == central.end())
                break;
            compressed = listed->second.compressed;
        }
        locals.emplace(at, Indexed{std::string(reinterpret_cast<const char *>(nameAndExtra.data()), nameSize),
                                   compressed});
        uint64_t next = at + kLocalSize + nameAndExtra.size();
        if (compressed > d.offset - std::min(next, d.offset))
            break;
        next += compressed;
        if ((flags & kSizesBehindData) != 0) {
            // The data descriptor: its signature is optional, and its sizes
            // are of 8 bytes in a ZIP64 member, which some writers give
            // without saying so in the local header.
            if (SignatureAt(readAt, next) == kDescriptorSignature)
                next += 4;
            const auto lands = [&readAt](uint64_t offset) {
                const uint32_t signature = SignatureAt(readAt, offset);
                return signature == kLocalSignature || signature == kCentralSignature;
            };
            const uint64_t said = next + (zip64 ? 20 : 12);
            const uint64_t other = next + (zip64 ? 12 : 20);
            next = !lands(said) && lands(other) ? other : said;
        }
        at = next;
        reached = at;
    }
    return locals;
}

}  // namespace

std::optional<std::size_t> FindEndRecord(const unsigned char *data, std::size_t size) {
    const ByteView view{data, size};
    for (std::size_t at = size >= kEndSize ? size - kEndSize + 1 : 0; at-- > 0;) {
        uint32_t signature = 0;
        uint16_t commentSize = 0;
        if (ReadU32LE(view, at, &signature) && signature == kEndSignature && ReadU16LE(view, at + 20, &commentSize) &&
            at + kEndSize + commentSize <= size)
            return at;
    }
    return std::nullopt;
}

std::optional<std::string> ZipIndexesDisagree(const ZipReadAt &readAt, uint64_t size) {
    const std::optional<Directory> d = FindDirectory(readAt, size);
    if (!d)
        return std::nullopt;
    std::optional<std::multimap<uint64_t, Indexed>> central = ReadCentral(readAt, *d);
    if (!central)
        return std::nullopt;
    // The local headers begin where the archive begins, or, where the
    // offsets count from the start of a file that has bytes in front of the
    // archive, at the first member that the central directory lists.
    uint64_t start = d->bias;
    if (SignatureAt(readAt, start) != kLocalSignature)
        start = central->empty() ? d->offset : central->begin()->first;
    uint64_t reached = start;
    const std::map<uint64_t, Indexed> locals = ReadLocals(readAt, start, *d, *central, reached);

    std::vector<std::string> differ;
    for (const auto &[offset, local] : locals) {
        const auto listed = central->find(offset);
        if (listed == central->end()) {
            differ.push_back(FieldText(local.name) + " (local headers only)");
            continue;
        }
        if (listed->second.name != local.name)
            differ.push_back(FieldText(listed->second.name) + " (named " + FieldText(local.name) +
                             " in its local header)");
        central->erase(listed);
    }
    for (const auto &[offset, listed] : *central)
        if (offset < reached)
            differ.push_back(FieldText(listed.name) + " (central directory only)");
    if (differ.empty())
        return std::nullopt;
    std::string words = "the central directory and the local headers disagree on " + std::to_string(differ.size()) +
                        (differ.size() == 1 ? " member: " : " members: ");
    for (std::size_t i = 0; i < differ.size() && i < kMostNamedDisagreements; ++i)
        words += (i == 0 ? "" : ", ") + differ[i];
    if (differ.size() > kMostNamedDisagreements)
        words += ", and " + std::to_string(differ.size() - kMostNamedDisagreements) + " more";
    return words;
}

std::optional<uint64_t> ZipCompressedSizes::Of(const ZipReadAt &readAt, uint64_t size, uint64_t dataAt) {
    if (!read_) {
        read_ = true;
        const std::optional<Directory> d = FindDirectory(readAt, size);
        const auto central = d ? ReadCentral(readAt, *d) : std::nullopt;
        if (central) {
            for (const auto &[offset, listed] : *central)
                byLocal_.emplace(offset, listed.compressed);
        }
    }
    // The member whose local header is the last one in front of the data,
    // if that header, with its name and extra field, ends where the data
    // begins.
    auto listed = byLocal_.upper_bound(dataAt);
    if (listed == byLocal_.begin())
        return std::nullopt;
    --listed;
    unsigned char header[kLocalSize];
    const ByteView h{header, sizeof header};
    uint32_t signature = 0;
    uint16_t nameSize = 0, extraSize = 0;
    if (!readAt(listed->first, header, sizeof header) || !ReadU32LE(h, 0, &signature) || signature != kLocalSignature ||
        !ReadU16LE(h, 26, &nameSize) || !ReadU16LE(h, 28, &extraSize) ||
        listed->first + kLocalSize + nameSize + extraSize != dataAt || listed->second > size - std::min(dataAt, size))
        return std::nullopt;
    return listed->second;
}
