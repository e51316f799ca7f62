// The attribute sources of the cascade, the version text kept in the
// ".ENHVERSION" or the ".VERSION" attribute of a file, and the attribute
// queries by path of the tool's printer-driver stage.
//
// Each source builds its query in its own block of the lookup's context, as the host's published
// list forms lay it out, and answers it above the host table from the
// attribute values the host gives.
#include "context.h"
#include "ea_lists.h"
#include "ea_sources.h"
#include "host_ops.h"
#include "lookup_file.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

uint32_t FetchFromLookupFile(void *context, const char *name, unsigned char *dest, uint32_t room, uint32_t *length) {
    auto &file = *static_cast<LookupFile *>(context);
    return file.GetAttribute(name, dest, room, length);
}

uint32_t FetchByPath(void *context, const char *name, unsigned char *dest, uint32_t room, uint32_t *length) {
    return HostGetPathAttribute(static_cast<const char *>(context), name, dest, room, length);
}

// The text of a value behind its header ends at its first NUL, if it holds
// one; false when that leaves it empty.
bool TextUpToNul(ByteView *text) {
    if (text->size == 0)
        return false;
    const auto *nul = static_cast<const unsigned char *>(std::memchr(text->data, '\0', text->size));
    if (nul != nullptr)
        text->size = static_cast<std::size_t>(nul - text->data);
    return text->size != 0;
}

// Builds the query in block (query record, name list, reply list with the
// rest of the block as its room), answers it from the lookup's file, and
// takes the text from the reply's first entry.
SourceText ReadVersionAttribute(LookupFile &file, char *room, std::string_view name, char (&block)[kEABufSize],
                               uint32_t querySize) {
    room[0] = '\0';
    // A file whose list of attributes lacks the name holds no text there:
    // the query is not even built.
    if (!file.MayHaveAttribute(name))
        return {};
    auto *bytes = reinterpret_cast<unsigned char *>(block);
    const std::size_t nameListAt = sizeof(EAOP2);
    const std::size_t replyAt = nameListAt + NameListSize(name.size());
    WriteNameList(bytes + nameListAt, name.data(), name.size());
    WriteU32LE(bytes + replyAt, static_cast<uint32_t>(kEABufSize - replyAt));
    auto *query = new (block) EAOP2{reinterpret_cast<GEA2LIST *>(bytes + nameListAt),
                                    reinterpret_cast<FEA2LIST *>(bytes + replyAt), 0};
    if (const uint32_t rc = AnswerAttributeQuery(query, querySize, FetchFromLookupFile, &file); rc != 0)
        return {rc, {}};

    // A reply whose entry would reach outside the block holds no text.
    ByteView text;
    if (!FirstValueText(ByteView{bytes + replyAt, kEABufSize - replyAt}, &text) || !TextUpToNul(&text))
        return {};
    std::memcpy(room, text.data, text.size);
    room[text.size] = '\0';
    return TextInRoom(FILEVER_OK, room);
}

}  // namespace

bool AttributeValueText(std::string_view name, ByteView value, ByteView *text) {
    // The reply as the query's block lays it out: behind the query record
    // and the name list, the list header, the entry header and the name.
    const std::size_t replyAt = sizeof(EAOP2) + NameListSize(name.size());
    const std::size_t valueAt = replyAt + kListHeaderSize + kReplyEntryHeaderSize + name.size() + 1;
    if (valueAt > kEABufSize || value.size > kEABufSize - valueAt || value.size > UINT16_MAX ||
        value.size <= kValueHeaderSize)
        return false;
    *text = value.From(kValueHeaderSize);
    return TextUpToNul(text);
}

// ".ENHVERSION" passes the whole block as the size of its query; ".VERSION"
// the query record alone.
SourceText GetVersionStringFromEAs(ContextState &context, LookupFile &file, char *room) {
    return ReadVersionAttribute(file, room, ".ENHVERSION", context.cEABuf, kEABufSize);
}

SourceText GetOldVersionStringFromEAs(ContextState &context, LookupFile &file, char *room) {
    return ReadVersionAttribute(file, room, ".VERSION", context.cOldEABuf, sizeof(EAOP2));
}

uint32_t QueryPathAttributeSize(const char *path, uint32_t *size) {
    // The list of names can grow between asking for its length and reading
    // it; then it is asked again.
    std::vector<char> names;
    for (;;) {
        uint32_t needed = 0;
        if (const uint32_t rc = HostListPathAttributes(path, nullptr, 0, &needed); rc != 0)
            return rc;
        names.resize(needed);
        uint32_t got = 0;
        const uint32_t rc = needed == 0 ? 0 : HostListPathAttributes(path, names.data(), needed, &got);
        if (rc == 0) {
            names.resize(got);
            break;
        }
        if (rc != ERANGE)
            return rc;
    }
    ReplyListSize total;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t length = strnlen(names.data() + at, names.size() - at);
        const std::string name(names.data() + at, length);
        at += length + 1;
        uint32_t value = 0;
        if (const uint32_t rc = HostGetPathAttribute(path, name.c_str(), nullptr, 0, &value); rc != 0)
            return rc;
        total.Add(length, value);  // an attribute removed meanwhile counts as empty
    }
    if (total.Total() > UINT32_MAX)
        return ERANGE;
    *size = static_cast<uint32_t>(total.Total());
    return 0;
}

uint32_t QueryPathAttribute(const char *path, const char *name, unsigned char *reply, uint32_t room) {
    const std::size_t nameLength = strnlen(name, 255);
    std::vector<unsigned char> names(NameListSize(nameLength));
    WriteNameList(names.data(), name, nameLength);
    WriteU32LE(reply, room);
    EAOP2 query{reinterpret_cast<GEA2LIST *>(names.data()), reinterpret_cast<FEA2LIST *>(reply), 0};
    return AnswerAttributeQuery(&query, sizeof query, FetchByPath, const_cast<char *>(path));
}
