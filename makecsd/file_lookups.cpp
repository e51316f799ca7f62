// The public file lookups: a file's version signature, checked to parse, and
// its "VerStamp:" text.
//
// Each opens the file once. A signature lookup whose scan reads the whole
// file keeps the file's "VerStamp:" answer, so that the "VerStamp:" lookup
// that usually follows on the same unchanged file needs nothing but the
// host's description of the path to answer.
#include "filever_internal.h"
#include "host_ops.h"
#include "kept_answer.h"
#include "lookup_file.h"

#include <cstring>

namespace {

bool NamesSomething(const char *pszFileName) { return pszFileName != nullptr && pszFileName[0] != '\0'; }

}  // namespace

// The path test is the open itself: a name that does not exist, and one that
// cannot be opened or is no regular file, which no source could have read,
// both give FILEVER_ERROR_BAD_PATH.
extern "C" FILEVER_API uint32_t FileVerGetVersionStringFromFile(const char *pszFileName, char *pszBuffer,
                                                               uint32_t *pcbBuffer) {
    if (!NamesSomething(pszFileName))
        return FILEVER_ERROR_BAD_PATH;
    LookupFile file;
    if (file.Open(pszFileName) != 0)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess();
    uint32_t code = GetVersionStringFromFile(file, pszBuffer, pcbBuffer);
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
    HostFileInfo info;
    if (!NamesSomething(pszFileName) || HostStatPath(pszFileName, &info) != 0)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess();
    std::memset(cVersionBuf, 0, sizeof cVersionBuf);
    uint32_t found = 0;
    uint32_t code = FILEVER_OK;
    bool keptFound = false;
    const char *kept = nullptr;
    if (KeptVerStampAnswer(info, &keptFound, &kept)) {
        if (keptFound) {
            std::memcpy(cVersionBuf, kept, sizeof cVersionBuf);
            found = 1;
        }
    } else {
        LookupFile file;
        code = file.Open(pszFileName) != 0 ? FILEVER_ERROR_BAD_PATH
                                            : SearchFileForVersionString(file, &found, kSearchVerStamp);
    }
    if (found != 0)
        code = CopyToCallerBuffer(cVersionBuf, pszBuffer, pcbBuffer);
    else if (code == FILEVER_OK)
        code = FILEVER_ERROR_NOT_FOUND;
    FreeAccess();
    return code;
}
