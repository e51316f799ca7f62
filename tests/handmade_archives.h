// Archives of the formats that libarchive reads but does not write, made
// byte by byte for the tests, each holding one file stored without
// compression: LHA (a level 0 header, -lh0-), CAB (one folder, no
// compression), RAR (version 4, stored) and RPM (a lead, two empty headers
// and a cpio payload, compressed with gzip); and a ZIP whose member's size
// may be wrong.
#ifndef FILEVER_TESTS_HANDMADE_ARCHIVES_H
#define FILEVER_TESTS_HANDMADE_ARCHIVES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string HandmadeLha(const std::string &name, const std::string &bytes);
std::string HandmadeCab(const std::string &name, const std::string &bytes);
std::string HandmadeRar(const std::string &name, const std::string &bytes);
// A RAR 4 archive of files of the methods given (0x30: stored), each with
// its data as it is packed and the bytes it unpacks to.
struct HandmadeRarEntry {
    std::string name;
    unsigned char method = 0x30;
    std::string data;
    std::string unpacked{};
};
std::string HandmadeRarOf(const std::vector<HandmadeRarEntry> &entries);
// A ZIP of one member deflated in a stored block, whose sizes say it
// unpacks to declared bytes: a member whose size is wrong when declared is
// not bytes.size(). flags are its general purpose bits (0x800: the name is
// UTF-8).
std::string HandmadeZip(const std::string &name, const std::string &bytes, std::size_t declared, uint16_t flags = 0);
// A ZIP of members as they are given: a stored one (method 0) with its
// bytes, or one of another method whose data is given as it is packed (its
// first bytes may be all there is), with the bytes it unpacks to.
struct HandmadeZipEntry {
    std::string name;
    uint16_t method = 0;
    std::string data;
    std::string unpacked{};
};
std::string HandmadeZipOf(const std::vector<HandmadeZipEntry> &entries);
// A ZIP of members whose two indexes may disagree: each has a local header
// that names it localName, and an entry of the central directory that names
// it centralName, or none.
struct IndexedMember {
    std::string localName;
    std::string bytes;
    std::optional<std::string> centralName;
};
std::string HandmadeZipIndexes(const std::vector<IndexedMember> &members);
// A ZIP whose local headers hold two members, but whose central directory
// lists only the second: the first is hidden from a reader that goes by the
// central directory.
std::string HandmadeZipHiding(const std::string &hiddenName, const std::string &hidden, const std::string &name,
                              const std::string &bytes);
// The start of an xz stream whose one block's LZMA2 dictionary is of the
// size that property byte dictionary declares (37: 1.5 GiB), without data:
// enough for a decoder to learn what memory it would need.
std::string HandmadeXzStart(unsigned char dictionary);
// A whole xz stream, which liblzma decodes: a block for each piece, whose
// LZMA2 dictionary is of the size that its property byte declares (16:
// 1 MiB) and whose data is stored in uncompressed LZMA2 chunks, then the
// index that gives each block's size, and the stream footer.
struct HandmadeXzBlock {
    unsigned char dictionary;
    std::string bytes;
};
std::string HandmadeXzStream(const std::vector<HandmadeXzBlock> &blocks);
// The same for an lzma stream (.lzma), declaring dictionary bytes.
std::string HandmadeLzmaStart(uint32_t dictionary);
// A zstd frame of one raw block holding bytes, its window given by its
// window descriptor (exponent << 3 | mantissa: 0x50 is 1 MiB, 0xA8 2 GiB).
std::string HandmadeZstdFrame(unsigned char windowDescriptor, const std::string &bytes);
// A RAR 5 archive of files, each with its compression information (0:
// stored; else method << 7 | dictionary << 10, 0x40 when solid) and its
// data as it is packed: a member that is not stored is not decodable.
struct HandmadeRar5Entry {
    std::string name;
    uint64_t compression = 0;
    std::string data;
};
std::string HandmadeRar5(const std::vector<HandmadeRar5Entry> &entries);
// A 7-Zip archive of the packed streams given, then the header given:
// enough for what its header declares to be read before libarchive reads
// any of it.
std::string HandmadeSevenZip(const std::string &packed, const std::string &header);
// cpio is the payload as is: an archive in cpio's newc form, gzip-compressed.
std::string HandmadeRpm(const std::string &cpio);

#endif  // FILEVER_TESTS_HANDMADE_ARCHIVES_H
