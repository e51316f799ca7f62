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
// A ZIP of one member deflated in a stored block, whose sizes say it
// unpacks to declared bytes: a member whose size is wrong when declared is
// not bytes.size(). flags are its general purpose bits (0x800: the name is
// UTF-8).
std::string HandmadeZip(const std::string &name, const std::string &bytes, std::size_t declared, uint16_t flags = 0);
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
// The same for an lzma stream (.lzma), declaring dictionary bytes.
std::string HandmadeLzmaStart(uint32_t dictionary);
// cpio is the payload as is: an archive in cpio's newc form, gzip-compressed.
std::string HandmadeRpm(const std::string &cpio);

#endif  // FILEVER_TESTS_HANDMADE_ARCHIVES_H
