// A ZIP archive has two indexes of its members: the central directory at
// its end, through which a reader that can seek finds them, and the local
// header in front of each member's data, through which a reader of a
// stream finds them one after the other. An archive whose two indexes
// disagree shows one set of members to the one reader and another set to
// the other; show --archives reads a ZIP in a file or in memory through its
// central directory, and one too large to hold through its local headers,
// so that a member hidden from one index would pass unseen in one of them.
// This compares the two where the whole archive can be read.
#ifndef FILEVER_COMMAND_ZIP_INDEXES_H
#define FILEVER_COMMAND_ZIP_INDEXES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Reads size bytes at offset of the archive into into: false when they are
// not all there.
using ZipReadAt = std::function<bool(uint64_t offset, void *into, std::size_t size)>;

// A ZIP's end record lies within its last bytes: the record's 22, and a
// comment of up to 65535.
inline constexpr std::size_t kZipEndSearch = 22 + 0xFFFF;

// Where the end record of a ZIP archive lies in the last size bytes of a
// file (kZipEndSearch of them hold it): the offset of the last signature
// of one whose comment, of the size that the record gives, ends within
// them. None when there is none.
std::optional<std::size_t> FindEndRecord(const unsigned char *data, std::size_t size);

// The most members named in the words of a disagreement; the rest are
// counted.
inline constexpr std::size_t kMostNamedDisagreements = 5;

// Words that name the members on which the two indexes of the ZIP archive
// of size bytes disagree: held by the local headers alone, listed by the
// central directory alone (no local header where it points), or named
// otherwise in the one than in the other; nothing when they agree, or when
// its central directory cannot be found or is beyond the bounds of the
// check (more than a million members). Where a local header's member has
// its size behind its data and the central directory does not give it, the
// local headers cannot be followed further, and the members behind are not
// judged.
std::optional<std::string> ZipIndexesDisagree(const ZipReadAt &readAt, uint64_t size);

// The compressed sizes of a ZIP archive's members, from its central
// directory, read once for all the members of the archive: what a decoder
// of a member's data may be given is its compressed bytes, and no more.
class ZipCompressedSizes {
public:
    // The compressed size of the member of the ZIP archive of size bytes
    // whose data begins at dataAt: none when the central directory cannot
    // be read, or lists no member whose local header leads there.
    std::optional<uint64_t> Of(const ZipReadAt &readAt, uint64_t size, uint64_t dataAt);

private:
    bool read_ = false;
    std::map<uint64_t, uint64_t> byLocal_;  // by the offset of the member's local header
};

#endif  // FILEVER_COMMAND_ZIP_INDEXES_H
