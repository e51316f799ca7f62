// Extended-attribute queries in the host's published list forms.
//
// A query record (EAOP2) points at a name list (GEA2LIST), which names the
// attributes wanted, and at a reply list (FEA2LIST), which the host fills with
// one entry per name: its name and value. Before the query the reply list's
// length field holds the room the caller gives it; after it, the bytes used.
// Entries of both lists begin on 4-byte boundaries from the list's start and
// are chained by next-entry offsets, the last entry's being 0.
//
// Linux keeps a file's attributes as extended attributes: attribute N is
// `user.` + N, the convention under which SMB file servers keep their
// clients' attributes. Only that namespace is read or counted.
#ifndef FILEVER_EA_LISTS_H
#define FILEVER_EA_LISTS_H

#include "byte_view.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct GEA2 {                    // one name of a name list
    uint32_t oNextEntryOffset;   // 0: bytes to the next entry, 0 for the last
    uint8_t cbName;              // 4: name length, its NUL not counted
    char szName[1];              // 5: the name and its NUL
};

struct GEA2LIST {
    uint32_t cbList;             // 0: bytes of the whole list
    GEA2 list[1];                // 4
};

struct FEA2 {                    // one attribute of a reply list
    uint32_t oNextEntryOffset;   // 0: bytes to the next entry, 0 for the last
    uint8_t fEA;                 // 4: flags
    uint8_t cbName;              // 5: name length, its NUL not counted
    uint16_t cbValue;            // 6: value length
    char szName[1];              // 8: the name, its NUL, then the value
};

struct FEA2LIST {
    uint32_t cbList;             // 0: room before the query, bytes used after
    FEA2 list[1];                // 4
};

#pragma pack(pop)

// The query record holds native pointers: 24 bytes on a 64-bit host.
struct EAOP2 {
    GEA2LIST *fpGEA2List;        // the names asked for
    FEA2LIST *fpFEA2List;        // the reply
    uint32_t oError;             // offset of a name the host refused; 0
};

static_assert(offsetof(GEA2LIST, list) == 4 && offsetof(GEA2, cbName) == 4 && offsetof(GEA2, szName) == 5);
static_assert(offsetof(FEA2LIST, list) == 4 && offsetof(FEA2, fEA) == 4 && offsetof(FEA2, cbName) == 5 &&
              offsetof(FEA2, cbValue) == 6 && offsetof(FEA2, szName) == 8);

// Fixed bytes of a list and of its entries.
inline constexpr std::size_t kListHeaderSize = offsetof(GEA2LIST, list);
inline constexpr std::size_t kNameEntryHeaderSize = offsetof(GEA2, szName);
inline constexpr std::size_t kReplyEntryHeaderSize = offsetof(FEA2, szName);
// The header of a multi-valued value: type, code page, number of entries,
// first entry's type and length.
inline constexpr std::size_t kValueHeaderSize = 10;

// The size of a name list that names one attribute: list length, next-entry
// offset, name length, the name and its NUL.
constexpr uint32_t NameListSize(std::size_t nameLength) {
    return static_cast<uint32_t>(kListHeaderSize + kNameEntryHeaderSize + nameLength + 1);
}

// Writes a name list naming one attribute; `at` has NameListSize bytes.
void WriteNameList(unsigned char *at, const char *name, std::size_t nameLength);

// Fetches the value of the attribute the list names `name` into dest, which
// has room bytes. Returns 0 with *length set (0 for an attribute the file
// does not carry), ERANGE when the value does not fit, or a host code.
using AttributeFetch = uint32_t (*)(void *context, const char *name, unsigned char *dest, uint32_t room,
                                    uint32_t *length);

// Answers a query: fills its reply list with one entry for each name of its
// name list, taking the room from the reply list's length field and storing
// the bytes used there. Returns 0; EINVAL when querySize is smaller than the
// query record, a list is missing or the name list is malformed; ERANGE when
// the reply does not fit its room; or the code of a fetch that failed.
uint32_t AnswerAttributeQuery(EAOP2 *query, uint32_t querySize, AttributeFetch fetch, void *context);

// The text of the first entry of a reply list: its value from the value's
// byte 10 on (behind the value's five 16-bit header words, which are not
// examined), not yet cut at a NUL. The text is empty when the value has 10
// bytes or fewer. Returns false when the entry or its value would reach
// outside the reply area.
bool FirstValueText(ByteView reply, ByteView *text);

// Adds up the size of a reply list entry by entry.
class ReplyListSize {
public:
    void Add(std::size_t nameLength, std::size_t valueLength);
    // The list's size in bytes: 4 for an empty list.
    uint64_t Total() const { return end_; }

private:
    uint64_t end_ = kListHeaderSize;
};

// ---- Queries by path, for the tool's printer-driver stage ----------------

// The size in bytes of the reply list that would hold all of the attributes
// of the file a path names: 4, the empty list, when it has none. Returns 0 or
// the host's code.
uint32_t QueryPathAttributeSize(const char *path, uint32_t *size);

// Asks for one attribute of the file a path names: writes room into the
// reply list's length field, builds the name list and the query, and answers
// it into reply, which has at least max(room, 4) bytes. Returns 0 or the
// host's code (ERANGE when the reply does not fit its room).
uint32_t QueryPathAttribute(const char *path, const char *name, unsigned char *reply, uint32_t room);

#endif  // FILEVER_EA_LISTS_H
