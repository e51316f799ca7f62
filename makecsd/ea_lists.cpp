// Building and sizing the attribute lists of a query.
#include "ea_lists.h"

#include <cerrno>
#include <cstring>

namespace {

// Rounds up to a multiple of 4: 31 becomes 32, and 32 stays.
constexpr uint64_t AlignEntry(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

// One name of a name list, checked against the list's own length.
struct NameEntry {
    const char *name;
    std::size_t next;  // offset of the next entry, 0 for the last
};

// Fills *entry only when the whole entry passes. The length byte is read first, since it says how
// many bytes the name and its NUL need inside the list.
bool ReadNameEntry(ByteView list, std::size_t at, NameEntry *entry) {
    uint32_t next = 0;
    uint8_t length = 0;
    if (!ReadU32LE(list, at, &next) || !ReadU8(list, at + 4, &length) ||
        !list.Holds(at + kNameEntryHeaderSize, std::size_t{length} + 1))
        return false;
    const char *name = reinterpret_cast<const char *>(list.data + at + kNameEntryHeaderSize);
    // The name ends with its NUL exactly where its length says.
    if (name[length] != '\0' || std::memchr(name, '\0', length) != nullptr)
        return false;
    // The first entry lies at offset 4, so steps in multiples of 4 keep the later ones aligned. A
    // step leads forward, so the chain cannot loop.
    if (next != 0 && (next % 4 != 0 || !list.Holds(at + next, kNameEntryHeaderSize)))
        return false;
    entry->name = name;
    entry->next = next == 0 ? 0 : at + next;
    return true;
}

}  // namespace

// nameLength must be at most 255, the most its one-byte field holds. A name of 8 characters takes
// 4 + 5 + 8 + 1 = 18 bytes.
void WriteNameList(unsigned char *at, const char *name, std::size_t nameLength) {
    WriteU32LE(at, NameListSize(nameLength));
    WriteU32LE(at + kListHeaderSize, 0);
    at[kListHeaderSize + 4] = static_cast<unsigned char>(nameLength);
    std::memcpy(at + kListHeaderSize + kNameEntryHeaderSize, name, nameLength);
    at[kListHeaderSize + kNameEntryHeaderSize + nameLength] = '\0';
}

uint32_t AnswerAttributeQuery(EAOP2 *query, uint32_t querySize, AttributeFetch fetch, void *context) {
    if (query == nullptr || querySize < sizeof(EAOP2) || query->fpGEA2List == nullptr ||
        query->fpFEA2List == nullptr)
        return EINVAL;
    const auto *names = reinterpret_cast<const unsigned char *>(query->fpGEA2List);
    auto *reply = reinterpret_cast<unsigned char *>(query->fpFEA2List);
    uint32_t nameListSize = 0;
    uint32_t room = 0;
    // The reply's first field is both input and output: its room is read here, and only a complete
    // reply overwrites it with the bytes used.
    std::memcpy(&nameListSize, names, sizeof nameListSize);
    std::memcpy(&room, reply, sizeof room);
    const ByteView nameList{names, nameListSize};
    if (!nameList.Holds(kListHeaderSize, kNameEntryHeaderSize))
        return EINVAL;
    if (room < kListHeaderSize)
        return ERANGE;

    std::size_t end = kListHeaderSize;  // bytes of the reply used so far
    std::size_t previous = 0;           // offset of the last entry written, 0 before the first
    std::size_t at = kListHeaderSize;
    for (;;) {
        NameEntry name{};
        if (!ReadNameEntry(nameList, at, &name))
            return EINVAL;
        const std::size_t nameLength = std::strlen(name.name);
        // With an 8-character name the first entry begins at 4 and its value at 4 + 8 + 8 + 1 =
        // 21; a value of 10 bytes moves end to 31, and the next entry begins at 32.
        const auto entry = static_cast<std::size_t>(AlignEntry(end));
        const std::size_t value = entry + kReplyEntryHeaderSize + nameLength + 1;
        // Tested before room - value is formed, which would otherwise wrap around.
        if (value > room)
            return ERANGE;
        // A value length is a 16-bit field, so no value may exceed 65535 bytes.
        const auto valueRoom = static_cast<uint32_t>(room - value < 0xFFFF ? room - value : 0xFFFF);
        uint32_t valueLength = 0;
        if (const uint32_t rc = fetch(context, name.name, reply + value, valueRoom, &valueLength); rc != 0)
            return rc;
        if (valueLength > valueRoom)
            return ERANGE;
        WriteU32LE(reply + entry, 0);
        reply[entry + 4] = 0;
        reply[entry + 5] = static_cast<unsigned char>(nameLength);
        WriteU16LE(reply + entry + 6, static_cast<uint16_t>(valueLength));
        std::memcpy(reply + entry + kReplyEntryHeaderSize, name.name, nameLength + 1);
        // Each entry is first written as the last one, with offset 0, and linked only once its
        // successor is complete: 32 - 4 = 28 in the example above.
        if (previous != 0)
            WriteU32LE(reply + previous, static_cast<uint32_t>(entry - previous));
        previous = entry;
        end = value + valueLength;
        if (name.next == 0)
            break;
        at = name.next;
    }
    WriteU32LE(reply, static_cast<uint32_t>(end));
    return 0;
}

bool FirstValueText(ByteView reply, ByteView *text) {
    uint8_t nameLength = 0;
    uint16_t valueLength = 0;
    if (!ReadU8(reply, kListHeaderSize + offsetof(FEA2, cbName), &nameLength) ||
        !ReadU16LE(reply, kListHeaderSize + offsetof(FEA2, cbValue), &valueLength))
        return false;
    // A name of 8 characters puts the value at 21; of a value of 15 bytes, the last 5 are the
    // text, from byte 31 on.
    const std::size_t value = kListHeaderSize + kReplyEntryHeaderSize + nameLength + 1;
    if (!reply.Holds(value, valueLength))
        return false;
    *text = valueLength > kValueHeaderSize
                ? ByteView{reply.data + value + kValueHeaderSize, valueLength - kValueHeaderSize}
                : ByteView{};
    return true;
}

// Aligns before each entry, not after it, so that no padding is counted behind the last one, just
// as AnswerAttributeQuery lays entries out.
void ReplyListSize::Add(std::size_t nameLength, std::size_t valueLength) {
    end_ = AlignEntry(end_) + kReplyEntryHeaderSize + nameLength + 1 + valueLength;
}
