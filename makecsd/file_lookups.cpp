// The public file lookups: a file's version signature, checked to parse, and
// its "VerStamp:" text.
#include "filever_internal.h"
#include "host_ops.h"

#include <cstring>

namespace {

// Only existence is tested, no access right: a directory passes.
bool PathExists(const char *pszFileName) {
    return pszFileName != nullptr && pszFileName[0] != '\0' && HostTestPath(pszFileName) == 0;
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerGetVersionStringFromFile(const char *pszFileName, char *pszBuffer,
                                                               uint32_t *pcbBuffer) {
    if (!PathExists(pszFileName))
        return FILEVER_ERROR_BAD_PATH;
    GainAccess();
    uint32_t code = GetVersionStringFromFile(pszFileName, pszBuffer, pcbBuffer);
    if (code == FILEVER_OK) {
        // The text is only checked; the record is discarded.
        FILEVERINFO check;
        code = ParseVersionString(pszBuffer, &check);
    }
    FreeAccess();
    return code;
}

extern "C" FILEVER_API uint32_t FileVerGetLANVerStringFromFile(const char *pszFileName, char *pszBuffer,
                                                              uint32_t *pcbBuffer) {
    if (!PathExists(pszFileName))
        return FILEVER_ERROR_BAD_PATH;
    GainAccess();
    std::memset(cVersionBuf, 0, sizeof cVersionBuf);
    uint32_t found = 0;
    uint32_t code = SearchFileForVersionString(pszFileName, &found, kSearchVerStamp);
    if (found != 0)
        code = CopyToCallerBuffer(cVersionBuf, pszBuffer, pcbBuffer);
    else if (code == FILEVER_OK)
        code = FILEVER_ERROR_NOT_FOUND;
    FreeAccess();
    return code;
}
