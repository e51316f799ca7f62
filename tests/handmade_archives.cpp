/*
 * Builds small archives in memory as strings, appending fields in the order the formats lay them
 * down. Where a checksum or size stands before what it covers, the covered part is first built in
 * a string of its own, then measured and joined on. The ZIP builders share one path: a member
 * becomes a local and a central record, the records are gathered, and an end record closes them.
 * Numbers are cut to their field's width without notice, so callers must keep names and data
 * within those widths.
 */
#include "handmade_archives.h"

#include <cstdint>
#include <vector>

using namespace std::string_literals;

namespace {

// Appends the low bytes of value, least significant first: 0x2821 in 2 bytes gives 21 28. Higher
// bits are dropped.
void Le(std::string &out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The counterpart with the most significant byte first, as RPM stores its numbers: 5 in 2 bytes
// gives 00 05.
void Be(std::string &out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// CRC-16 as LHA keeps it (reflected, polynomial 0xA001).
uint16_t Crc16(const std::string &bytes) {
    uint16_t crc = 0;
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // would flip the high bits of crc too.
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// CRC-32 as ZIP and RAR keep it.
uint32_t Crc32(const std::string &bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // The register starts as all ones and is inverted here, so empty input gives 0.
    return ~crc;
}

}  // namespace

std::string HandmadeLha(const std::string &name, const std::string &bytes) {
    std::string header = "-lh0-";
    Le(header, bytes.size(), 4);  // compressed size
    Le(header, bytes.size(), 4);  // original size
    Le(header, 0x21A96000u, 4);   // an MS-DOS time and date
    header += '\x20';             // attribute: archive
    header += '\x00';             // header level 0
    header += static_cast<char>(name.size());
    header += name;
    Le(header, Crc16(bytes), 2);
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    std::string out;
    // The size byte counts neither itself nor the checksum byte after it: 22 bytes of fields plus
    // the name, so a 7-character name gives 29. Names over 233 characters would overflow it.
    out += static_cast<char>(header.size());
    out += static_cast<char>(sum & 0xFF);
    // The last zero byte stands where the next header's size would be, and so ends the archive.
    return out + header + bytes + '\0';
}

// The parts have known sizes, so the offsets are worked out before anything is written: a 36-byte
// header, an 8-byte folder record, a 16-byte file record with its name and a zero byte, then an
// 8-byte block header. A 5-character name puts the data block at 66, and 10 bytes of content make
// a total of 84. Adding a field means changing these sums.
std::string HandmadeCab(const std::string &name, const std::string &bytes) {
    const std::size_t filesAt = 36 + 8;
    const std::size_t dataAt = filesAt + 16 + name.size() + 1;
    const std::size_t total = dataAt + 8 + bytes.size();
    std::string out = "MSCF";
    Le(out, 0, 4);
    Le(out, total, 4);
    Le(out, 0, 4);
    Le(out, filesAt, 4);
    Le(out, 0, 4);
    out += '\x03';  // version 1.3
    out += '\x01';
    Le(out, 1, 2);  // folders
    Le(out, 1, 2);  // files
    Le(out, 0, 2);  // flags
    Le(out, 0, 2);  // set
    Le(out, 0, 2);  // cabinet
    // The folder: where its data begins, one data block, no compression.
    Le(out, dataAt, 4);
    Le(out, 1, 2);
    Le(out, 0, 2);
    // The file.
    Le(out, bytes.size(), 4);
    Le(out, 0, 4);
    Le(out, 0, 2);
    Le(out, 0x2821, 2);
    Le(out, 0x6000, 2);
    Le(out, 0x20, 2);
    out += name;
    out += '\0';
    // The data block, without a checksum.
    Le(out, 0, 4);
    // Packed and unpacked size are equal, as nothing is compressed. All the content goes into this
    // one block, so it must fit a 16-bit size.
    Le(out, bytes.size(), 2);
    Le(out, bytes.size(), 2);
    return out + bytes;
}

std::string HandmadeRarOf(const std::vector<HandmadeRarEntry> &entries) {
    // A block: its header's CRC (the low half of the CRC-32 of the rest of
    // the header), then the rest.
    const auto block = [](const std::string &rest) {
        std::string out;
        Le(out, Crc32(rest) & 0xFFFF, 2);
        return out + rest;
    };
    // The s suffix keeps the closing zero byte, which a plain literal would lose on conversion to
    // a string.
    std::string out = "Rar!\x1a\x07\x00"s;
    std::string main;
    main += '\x73';
    Le(main, 0, 2);
    // Header sizes include the 2 CRC bytes that block() puts in front: 11 bytes here and 2 make
    // 13. The 32 and the 7 below are counted the same way.
    Le(main, 13, 2);
    Le(main, 0, 6);
    out += block(main);
    for (const HandmadeRarEntry &e : entries) {
        // A stored entry unpacks to its own data, so its unpacked field is ignored and may stay
        // empty.
        const std::string &unpacked = e.method == 0x30 ? e.data : e.unpacked;
        std::string file;
        file += '\x74';
        Le(file, 0x8000, 2);  // a block with data behind it
        Le(file, 32 + e.name.size(), 2);
        Le(file, e.data.size(), 4);    // packed
        Le(file, unpacked.size(), 4);  // unpacked
        file += '\x03';                // made on Unix
        Le(file, Crc32(unpacked), 4);
        Le(file, 0x21A96000u, 4);
        file += '\x14';  // version 2.0 to unpack
        file += static_cast<char>(e.method);
        Le(file, e.name.size(), 2);
        Le(file, 0100644, 4);
        file += e.name;
        // The data follows the block and stays outside the header's CRC; its own CRC is a field of
        // the header.
        out += block(file) + e.data;
    }
    std::string end;
    end += '\x7b';
    Le(end, 0x4000, 2);
    Le(end, 7, 2);
    return out + block(end);
}

std::string HandmadeRar(const std::string &name, const std::string &bytes) { return HandmadeRarOf({{name, 0x30, bytes}}); }

std::string HandmadeRpm(const std::string &cpio) {
    std::string out = "\xed\xab\xee\xdb\x03\x00"s;
    Be(out, 0, 2);  // a binary package
    Be(out, 1, 2);  // architecture
    std::string name = "handmade-1.0-1";
    // Pads the name with zeros to its fixed width, which brings the whole lead to 96 bytes.
    name.resize(66, '\0');
    out += name;
    Be(out, 1, 2);  // operating system
    Be(out, 5, 2);  // signature in a header of its own
    out += std::string(16, '\0');
    // The signature and the header, each without entries.
    for (int i = 0; i < 2; ++i) {
        // Each empty header takes 16 bytes, so the second one starts at 112, a multiple of 8, and
        // the signature needs no padding after it.
        out += "\x8e\xad\xe8\x01"s;
        Be(out, 0, 4);
        Be(out, 0, 4);  // entries
        Be(out, 0, 4);  // bytes of data
    }
    return out + cpio;
}

namespace {

// A member deflated in a stored block: its local header with the data, and
// its central directory entry pointing at offset.
struct ZipMember {
    std::string local, central;
};

// Makes both records of a member from data already packed. The checksum and unpacked size are
// taken as given, not checked against packed, which lets a caller declare a wrong size. With
// centralName the two records carry different names.
ZipMember MakeZipEntry(const std::string &name, uint16_t method, const std::string &packed, uint32_t crc,
                       std::size_t unpacked, uint16_t flags, std::size_t offset, const std::string *centralName = nullptr) {
    const std::string &listedName = centralName != nullptr ? *centralName : name;
    // The run of fields that both records share. The name's length is passed through stored,
    // because the two names may differ in length.
    const auto common = [&](std::string &out, const std::string &stored) {
        Le(out, 20, 2);  // version needed
        Le(out, flags, 2);
        Le(out, method, 2);
        Le(out, 0x6000, 2);
        Le(out, 0x2821, 2);
        Le(out, crc, 4);
        Le(out, packed.size(), 4);
        Le(out, unpacked, 4);
        Le(out, stored.size(), 2);
        Le(out, 0, 2);  // extra field
    };
    ZipMember m;
    m.local = "PK\x03\x04";
    common(m.local, name);
    m.local += name + packed;
    m.central = "PK\x01\x02";
    Le(m.central, 0x0314, 2);  // made by: Unix, 2.0
    common(m.central, listedName);
    Le(m.central, 0, 2);  // comment
    Le(m.central, 0, 2);  // disk
    Le(m.central, 0, 2);  // internal attributes
    Le(m.central, 0, 4);  // external attributes
    // The offset of the local header from the start of the archive, so the caller must pass the
    // length of all that precedes it.
    Le(m.central, offset, 4);
    m.central += listedName;
    return m;
}

ZipMember MakeZipMember(const std::string &name, const std::string &bytes, std::size_t declared, uint16_t flags,
                        std::size_t offset, const std::string *centralName = nullptr) {
    // A final deflate block of the stored type: the marker byte, the length and its complement,
    // then the bytes as they are. Five bytes give 01 05 00 FA FF and the content. The 16-bit
    // length limits a member to 65535 bytes.
    std::string deflated = "\x01"s;
    Le(deflated, bytes.size(), 2);
    Le(deflated, ~bytes.size() & 0xFFFF, 2);
    deflated += bytes;
    return MakeZipEntry(name, 8, deflated, Crc32(bytes), declared, flags, offset, centralName);
}

std::string EndOfCentralDirectory(std::size_t entries, std::size_t size, std::size_t at) {
    std::string out = "PK\x05\x06";
    Le(out, 0, 4);
    // The count is written twice, for this disk and for the whole archive, which are the same
    // here.
    Le(out, entries, 2);
    Le(out, entries, 2);
    Le(out, size, 4);
    Le(out, at, 4);
    Le(out, 0, 2);
    return out;
}

}  // namespace

std::string HandmadeZipIndexes(const std::vector<IndexedMember> &members) {
    std::string locals, central;
    std::size_t listed = 0;
    for (const IndexedMember &member : members) {
        // The offset is the length of locals before this member is appended, so this call must
        // come before the line that adds it.
        const ZipMember m = MakeZipMember(member.localName, member.bytes, member.bytes.size(), 0, locals.size(),
                                          member.centralName ? &*member.centralName : nullptr);
        locals += m.local;
        // A member without a central name keeps its local record and still moves later offsets on,
        // but is neither listed nor counted.
        if (member.centralName) {
            central += m.central;
            ++listed;
        }
    }
    return locals + central + EndOfCentralDirectory(listed, central.size(), locals.size());
}

std::string HandmadeZipHiding(const std::string &hiddenName, const std::string &hidden, const std::string &name,
                              const std::string &bytes) {
    return HandmadeZipIndexes({{hiddenName, hidden, std::nullopt}, {name, bytes, name}});
}

std::string HandmadeZipOf(const std::vector<HandmadeZipEntry> &entries) {
    std::string locals;
    std::string centrals;
    for (const HandmadeZipEntry &e : entries) {
        // For method 0 the checksum and size come from data, so the entry's unpacked field is not
        // used; for other methods they come from unpacked.
        const ZipMember m = e.method == 0 ? MakeZipEntry(e.name, 0, e.data, Crc32(e.data), e.data.size(), 0, locals.size())
                                          : MakeZipEntry(e.name, e.method, e.data, Crc32(e.unpacked), e.unpacked.size(), 0,
                                                         locals.size());
        locals += m.local;
        centrals += m.central;
    }
    return locals + centrals + EndOfCentralDirectory(entries.size(), centrals.size(), locals.size());
}

std::string HandmadeZip(const std::string &name, const std::string &bytes, std::size_t declared, uint16_t flags) {
    const ZipMember m = MakeZipMember(name, bytes, declared, flags, 0);
    return m.local + m.central + EndOfCentralDirectory(1, m.central.size(), m.local.size());
}


std::string HandmadeXzStart(unsigned char dictionary) {
    // The literal is split because the hex escape would otherwise take the 7 as another of its
    // digits.
    std::string out = "\xfd" "7zXZ"s + '\0';
    // The length is given because the text begins with a zero byte, where a plain conversion would
    // stop.
    const std::string flags("\x00\x01", 2);  // CRC32 checks
    out += flags;
    Le(out, Crc32(flags), 4);
    // The block header: its size in 4-byte units less one, no sizes, one
    // filter (LZMA2, one byte of properties), padding, its CRC32.
    std::string header("\x02\x00\x21\x01", 4);
    header += static_cast<char>(dictionary);
    header.append(3, '\0');
    Le(header, Crc32(header), 4);
    return out + header + std::string(64, '\0');
}

std::string HandmadeXzStream(const std::vector<HandmadeXzBlock> &blocks) {
    const std::string flags("\x00\x01", 2);  // CRC32 checks
    std::string out = "\xfd" "7zXZ"s + '\0' + flags;
    Le(out, Crc32(flags), 4);
    std::string records;
    for (const HandmadeXzBlock &block : blocks) {
        std::string header("\x02\x00\x21\x01", 4);
        header += static_cast<char>(block.dictionary);
        header.append(3, '\0');
        Le(header, Crc32(header), 4);
        // Uncompressed chunks of at most 64 KiB, the first resetting the
        // dictionary, then the end of the LZMA2 data.
        std::string data;
        // An empty piece skips the loop and leaves just the end byte.
        for (std::size_t at = 0; at < block.bytes.size(); at += 0x10000) {
            const std::string chunk = block.bytes.substr(at, 0x10000);
            data += at == 0 ? '\x01' : '\x02';
            // A chunk's size is stored less one, high byte first, so that 65536 fits as FF FF. A
            // piece of 70000 bytes gives that chunk and one of 4464, stored as 11 6F.
            data += static_cast<char>((chunk.size() - 1) >> 8);
            data += static_cast<char>((chunk.size() - 1) & 0xFF);
            data += chunk;
        }
        data += '\0';
        // The index wants the block's size without its padding but with the 4 bytes of its check,
        // so the padding added below is not counted.
        const std::size_t unpadded = header.size() + data.size() + 4;
        out += header + data + std::string((4 - data.size() % 4) % 4, '\0');
        Le(out, Crc32(block.bytes), 4);
        // Both sizes are written 7 bits at a time, low bits first, with the top bit set on all
        // bytes but the last: 300 becomes AC 02.
        for (uint64_t v : {uint64_t{unpadded}, uint64_t{block.bytes.size()}}) {
            for (; v >= 0x80; v >>= 7)
                records += static_cast<char>(0x80 | (v & 0x7F));
            records += static_cast<char>(v);
        }
    }
    // The block count is written as a single byte, which holds in this encoding up to 127 blocks.
    std::string index = "\0"s + static_cast<char>(blocks.size()) + records;
    index.append((4 - index.size() % 4) % 4, '\0');
    Le(index, Crc32(index), 4);
    std::string footer;
    // The index's size in 4-byte units less one, its CRC included, so this must come after the CRC
    // is appended. One block of 5 bytes gives the index 00 01 19 05 and 4 bytes of CRC: 8 bytes,
    // stored as 1.
    Le(footer, index.size() / 4 - 1, 4);
    footer += flags;
    std::string crc;
    Le(crc, Crc32(footer), 4);
    return out + index + crc + footer + "YZ";
}

std::string HandmadeLzmaStart(uint32_t dictionary) {
    std::string out = "\x5d"s;
    Le(out, dictionary, 4);
    // All bits set declares the unpacked size as unknown.
    Le(out, UINT64_MAX, 8);
    return out + std::string(64, '\0');
}

std::string HandmadeZstdFrame(unsigned char windowDescriptor, const std::string &bytes) {
    std::string out;
    Le(out, 0xFD2FB528u, 4);
    out += '\0';  // no content size, no checksum, no dictionary
    out += static_cast<char>(windowDescriptor);
    // Bit 0 marks the last block, the two type bits stay 0 for raw, and the size begins at bit 3:
    // 10 bytes give 81, written 51 00 00.
    Le(out, bytes.size() << 3 | 1, 3);  // the last block, raw
    return out + bytes;
}

std::string HandmadeSevenZip(const std::string &packed, const std::string &header) {
    std::string start;
    // The header's position is counted from the end of the 32-byte start, so it equals the length
    // of the packed streams.
    Le(start, packed.size(), 8);
    Le(start, header.size(), 8);
    Le(start, Crc32(header), 4);
    std::string out = "7z\xbc\xaf\x27\x1c\x00\x04"s;
    Le(out, Crc32(start), 4);
    return out + start + packed + header;
}

namespace {

// Writes 7 bits per byte, low bits first, with the top bit set while more follow: 0100644 becomes
// A4 83 02. The test stands at the end of the loop so that 0 still gives one byte.
void Rar5Number(std::string &out, uint64_t value) {
    do {
        const auto low = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        out += static_cast<char>(value != 0 ? low | 0x80 : low);
    } while (value != 0);
}

// A header: its CRC32, its size, and what it holds.
std::string Rar5Header(const std::string &fields) {
    std::string sized;
    // The size counts the fields alone, while the CRC32 covers the size as well.
    Rar5Number(sized, fields.size());
    sized += fields;
    std::string out;
    Le(out, Crc32(sized), 4);
    return out + sized;
}

}  // namespace

std::string HandmadeRar5(const std::vector<HandmadeRar5Entry> &entries) {
    std::string out = "Rar!\x1a\x07\x01\x00"s;
    out += Rar5Header("\x01\x00\x00"s);  // the main header, no archive flags
    for (const HandmadeRar5Entry &e : entries) {
        std::string fields;
        Rar5Number(fields, 2);  // a file
        Rar5Number(fields, 2);  // with data
        Rar5Number(fields, e.data.size());
        Rar5Number(fields, 4);  // with the CRC32 of its data
        // The unpacked size repeats the packed one, for entries that are not stored too.
        Rar5Number(fields, e.data.size());
        Rar5Number(fields, 0100644);
        // The CRC is a plain 4-byte field among the variable-length numbers, so it must not go
        // through Rar5Number.
        Le(fields, Crc32(e.data), 4);
        Rar5Number(fields, e.compression);
        Rar5Number(fields, 1);  // made on Unix
        Rar5Number(fields, e.name.size());
        fields += e.name;
        out += Rar5Header(fields) + e.data;
    }
    return out + Rar5Header("\x05\x00\x00"s);
}
