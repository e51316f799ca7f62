// What compressed data declares of its decoder's memory, read from its
// first bytes: ZIP members of every method that declares some, and the
// frames of a zstd stream walked in pieces of every size.
#include "declared_memory.h"

#include "handmade_archives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>
#include <string>

namespace {

using namespace std::string_literals;

void Le(std::string &out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

const unsigned char *Bytes(const std::string &s) { return reinterpret_cast<const unsigned char *>(s.data()); }

// An xz stream header, then a block header of the filters given (id and
// properties), padded, its CRC left as zeros: no reader here checks it.
std::string XzStart(const std::string &filters, unsigned count, unsigned char flags = 0) {
    std::string block = "\0"s + static_cast<char>(flags | (count - 1)) + filters;
    while ((block.size() + 4) % 4 != 0)
        block += '\0';
    block[0] = static_cast<char>((block.size() + 4) / 4 - 1);
    return "\xfd" "7zXZ\0\0\x01\0\0\0\0"s + block + "\0\0\0\0"s;
}

TEST(DeclaredMemory, ZipMembersByMethod) {
    const struct {
        const char *what;
        unsigned method;
        std::string data;
        uint64_t bytes;  // 0: nothing declared
    } cases[] = {
        {"lzma", 14, "\x09\x14\x05\x00\x5d\x00\x00\x00\x04"s, uint64_t{64} << 20},
        {"lzma cut short", 14, "\x09\x14\x05\x00\x5d\x00\x00\x00"s, 0},
        {"lzma, other properties' size", 14, "\x09\x14\x06\x00\x5d\x00\x00\x00\x04"s, 0},
        {"xz, LZMA2 alone", 95, XzStart("\x21\x01\x16"s, 1), uint64_t{8} << 20},
        {"xz, x86 then LZMA2", 95, XzStart("\x04\x00\x21\x01\x25"s, 2), uint64_t{3} << 29},
        {"xz, sizes first", 95, XzStart("\x80\x01\xff\x7f\x21\x01\x28"s, 1, 0xC0), UINT32_MAX},
        {"xz, dictionary out of range", 95, XzStart("\x21\x01\x29"s, 1), 0},
        {"xz without blocks", 95, "\xfd" "7zXZ\0\0\x01\0\0\0\0\0"s, 0},
        {"zstd", 93, "\x28\xb5\x2f\xfd\x00\xa8"s, uint64_t{2} << 30},
        {"zstd, one segment", 93, "\x28\xb5\x2f\xfd\xa0\x00\x00\x10\x00"s, uint64_t{1} << 20},
        {"PPMd", 98, "\xf5\x0f"s, uint64_t{256} << 20},
        {"PPMd, 1 MiB", 98, "\x05\x30"s, uint64_t{1} << 20},
        {"bzip2", 12, "BZh9"s, 0},
    };
    for (const auto &c : cases) {
        const auto declared = ZipMemberMemory(c.method, Bytes(c.data), c.data.size());
        EXPECT_EQ(declared ? declared->bytes : 0, c.bytes) << c.what;
        EXPECT_LE(c.data.size(), std::max<std::size_t>(ZipHeaderSize(c.method), 4)) << c.what;
    }
    EXPECT_EQ(ZipMethodOf("ZIP 2.0 (lzma)"), 14u);
    EXPECT_EQ(ZipMethodOf("ZIP 6.3 (xz)"), 95u);
    EXPECT_EQ(ZipMethodOf("ZIP 6.3 (ppmd-1)"), 98u);
    EXPECT_EQ(ZipMethodOf("ZIP 2.0 (deflation)"), std::nullopt);
    EXPECT_EQ(ZipMethodOf("lzma"), std::nullopt);
}

// A skippable frame; a frame of one segment with a checksum, an RLE block
// and a raw one; then a frame of a 2 GiB window.
std::string Frames() {
    std::string out;
    Le(out, 0x184D2A53u, 4);
    Le(out, 5, 4);
    out += "skip!";
    Le(out, 0xFD2FB528u, 4);
    out += '\x64';
    Le(out, 4000 - 256, 2);  // content size
    Le(out, 1000u << 3 | 1u << 1, 3);
    out += 'r';
    Le(out, 3u << 3 | 1, 3);
    out += "raw";
    Le(out, 0, 4);  // checksum
    return out;
}

TEST(DeclaredMemory, ZstdFramesWalkedInPiecesOfEverySize) {
    const std::string small = Frames();
    const std::string huge = "\x28\xb5\x2f\xfd\x00\xa8"s;
    const std::string stream = small + huge + "\x01\x00\x00"s;
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        ZstdFrameWalk walk(uint64_t{1} << 20);
        std::size_t at = 0;
        bool going = true;
        for (; at < small.size() && going; at += piece)
            going = walk.Walk(Bytes(stream) + at, std::min(piece, small.size() - at));
        EXPECT_TRUE(going) << piece;
        EXPECT_EQ(walk.Window(), 4000u) << piece;
        for (at = small.size(); at < stream.size() && going; at += piece)
            going = walk.Walk(Bytes(stream) + at, std::min(piece, stream.size() - at));
        EXPECT_FALSE(going) << piece;
        ASSERT_TRUE(walk.Over()) << piece;
        EXPECT_EQ(walk.Over()->bytes, uint64_t{2} << 30);
    }
    // Bytes that are no zstd frame, and a block of the reserved type, end
    // the walk with nothing declared.
    for (const std::string &tail : {"not zstd"s, "\x28\xb5\x2f\xfd\x00\x50\x07\x00\x00"s}) {
        ZstdFrameWalk walk(uint64_t{1} << 20);
        EXPECT_TRUE(walk.Walk(Bytes(small), small.size()));
        EXPECT_FALSE(walk.Walk(Bytes(tail), tail.size()));
        EXPECT_FALSE(walk.Over());
    }
}

// Reads of a string's bytes, counting how many were read.
ReadAt ReadsOf(const std::string &bytes, uint64_t *read = nullptr) {
    return [&bytes, read](uint64_t at, unsigned char *into, std::size_t size) {
        const std::size_t n = at < bytes.size() ? std::min<std::size_t>(size, bytes.size() - at) : 0;
        std::memcpy(into, bytes.data() + at, n);
        if (read != nullptr)
            *read += n;
        return n;
    };
}

// Every block of an xz stream is walked from its index, behind bytes that
// are not the stream's (a ZIP member's data lies inside its archive); a
// stream that cannot be walked so tells nothing.
TEST(DeclaredMemory, XzStreamsWalkedBlockByBlock) {
    const std::string one = HandmadeXzStream({{0x16, "one"}});
    const std::string later = HandmadeXzStream({{0x10, "first"}, {0x10, std::string(70000, 'x')}, {0x25, "later"}});
    const struct {
        const char *what;
        std::string stream;
        std::optional<uint64_t> dictionary;
    } cases[] = {
        {"one block", one, uint64_t{8} << 20},
        {"a later block the largest", later, uint64_t{3} << 29},
        {"two streams, padding between", later + std::string(8, '\0') + one, uint64_t{3} << 29},
        {"no blocks", HandmadeXzStream({}), 0},
        {"its last byte missing", later.substr(0, later.size() - 1), std::nullopt},
        {"the first block's header alone", HandmadeXzStart(0x10), std::nullopt},
        {"a byte too many in front", "\0"s + one, std::nullopt},
        {"padding that is not whole words", one + "\0\0"s, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::string front = "PK\3\4 in front";
        const std::string bytes = front + c.stream + "behind";
        EXPECT_EQ(XzStreamDictionary(ReadsOf(bytes), front.size(), c.stream.size()), c.dictionary) << c.what;
    }
    // An index that gives a block more bytes than lie in front of it.
    std::string grown = one;
    grown[grown.size() - 12 - 8 + 2] = '\x7f';
    EXPECT_EQ(XzStreamDictionary(ReadsOf(grown), 0, grown.size()), std::nullopt);
}

// A xar archive of one member's xz data, whose table of contents is kept
// as it is (the inflater of the test copies it).
std::string XarOf(const std::string &xz) {
    const std::string toc = "<xar><toc><file><data><offset>0</offset><length>" + std::to_string(xz.size()) +
                            "</length><encoding style=\"application/x-xz\"/></data></file></toc></xar>";
    std::string out = "xar!\x00\x1c\x00\x01"s;
    for (int i = 7; i >= 0; --i)
        out += static_cast<char>((toc.size() >> (8 * i)) & 0xFF);
    for (int i = 7; i >= 0; --i)
        out += static_cast<char>((toc.size() >> (8 * i)) & 0xFF);
    return out + "\0\0\0\0"s + toc + xz;
}

// Every block of a xar member's xz data is checked, by the length its table
// of contents gives it; data that cannot be walked cannot be checked.
TEST(DeclaredMemory, XarXzDataWalkedToItsEnd) {
    const auto copy = [](const std::vector<unsigned char> &packed, std::vector<unsigned char> *unpacked) {
        *unpacked = packed;
        return true;
    };
    const std::string fits = XarOf(HandmadeXzStream({{0x10, "first"}, {0x12, "second"}}));
    EXPECT_FALSE(XarMemory(ReadsOf(fits), uint64_t{4} << 20, copy));
    const std::string later = XarOf(HandmadeXzStream({{0x10, "first"}, {37, "second"}}));
    auto declared = XarMemory(ReadsOf(later), uint64_t{4} << 20, copy);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->bytes, uint64_t{3} << 29);
    EXPECT_EQ(declared->what, "xar xz data");
    const std::string cut = XarOf(HandmadeXzStart(0x10));
    declared = XarMemory(ReadsOf(cut), uint64_t{4} << 20, copy);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->unchecked, kXzUnwalked);
}

// A 7-Zip header cut short is read as far as it goes: libarchive makes the
// tables its counts ask for before it finds the header cut.
TEST(DeclaredMemory, SevenZipHeaderCutShortIsReadAsFarAsItGoes) {
    std::string cut = HandmadeSevenZip("", "\x01\x04\x07\x0b\xe3\x04\x00\x00\x00"s);
    cut[20] = '\x1c';  // the header's size: 19484 bytes, of which 9 are there
    cut[21] = '\x4c';
    const auto never = [](bool, const std::string &, const std::vector<unsigned char> &, std::vector<unsigned char> *) {
        return false;
    };
    const auto declared = SevenZipMemory(ReadsOf(cut), uint64_t{1} << 20, never);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->what, "7-Zip header's table of folders");
}

// The frames of a zstd stream read anywhere: the blocks' data is passed
// over unread, and every frame's window is checked.
TEST(DeclaredMemory, ZstdStreamsWalkedFrameByFrame) {
    const std::string frames = Frames() + HandmadeZstdFrame(0x50, std::string(100000, 'x'));
    const std::string huge = HandmadeZstdFrame(0xA8, "x");
    uint64_t read = 0;
    auto declared = ZstdStreamMemory(ReadsOf(frames, &read), 0, frames.size(), uint64_t{1} << 20);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->bytes, uint64_t{1} << 20);
    EXPECT_EQ(declared->what, "zstd frame");
    EXPECT_LT(read, 100u);
    const std::string stream = frames + huge + "PK\1\2";
    declared = ZstdStreamMemory(ReadsOf(stream), 0, stream.size(), uint64_t{1} << 20);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->bytes, uint64_t{2} << 30);
    // The frame behind the bytes given is not the member's.
    declared = ZstdStreamMemory(ReadsOf(stream), 0, frames.size(), uint64_t{1} << 20);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->bytes, uint64_t{1} << 20);
    EXPECT_FALSE(ZstdStreamMemory(ReadsOf(stream), 3, 20, uint64_t{1} << 20));
}

}  // namespace
