// The attribute sources of the cascade: the version text kept in the
// ".ENHVERSION" or the ".VERSION" attribute of a file.
#include "ea_lists.h"
#include "filever_internal.h"
#include "host_ops.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {

// Builds the query in block (query record, name list, reply list with the
// rest of the block as its room), asks the host by an open handle, and takes
// the text from the reply's first entry.
uint32_t ReadVersionAttribute(const char *pszFileName, uint32_t *pfFound, std::string_view name,
                              char (&block)[kEABufSize], uint32_t querySize) {
    *pfFound = 0;
    HostFile file;
    if (file.Open(pszFileName, HostOpenOptions{HostShare::kDenyWrite, true}) != 0)
        return FILEVER_ERROR_BAD_PATH;

    auto *bytes = reinterpret_cast<unsigned char *>(block);
    const std::size_t nameListAt = sizeof(EAOP2);
    const std::size_t replyAt = nameListAt + NameListSize(name.size());
    WriteNameList(bytes + nameListAt, name.data(), name.size());
    WriteU32LE(bytes + replyAt, static_cast<uint32_t>(kEABufSize - replyAt));
    auto *query = new (block) EAOP2{reinterpret_cast<GEA2LIST *>(bytes + nameListAt),
                                    reinterpret_cast<FEA2LIST *>(bytes + replyAt), 0};
    const uint32_t rc = file.QueryAttributes(query, querySize);
    file.Close();
    if (rc != 0)
        return rc;

    // A reply whose entry would reach outside the block holds no text.
    ByteView text;
    if (!FirstValueText(ByteView{bytes + replyAt, kEABufSize - replyAt}, &text) || text.size == 0 ||
        text.data[0] == '\0')
        return FILEVER_OK;
    // The text ends at its first NUL, if it holds one.
    std::memcpy(cVersionBuf, text.data, text.size);
    cVersionBuf[text.size] = '\0';
    *pfFound = 1;
    return FILEVER_OK;
}

}  // namespace

// ".ENHVERSION" passes the whole block as the size of its query; ".VERSION"
// the query record alone.
uint32_t GetVersionStringFromEAs(const char *pszFileName, uint32_t *pfFound) {
    return ReadVersionAttribute(pszFileName, pfFound, ".ENHVERSION", cEABuf, kEABufSize);
}

uint32_t GetOldVersionStringFromEAs(const char *pszFileName, uint32_t *pfFound) {
    return ReadVersionAttribute(pszFileName, pfFound, ".VERSION", cOldEABuf, sizeof(EAOP2));
}
