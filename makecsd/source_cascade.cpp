// The source cascade: a file's version text from the first of four sources
// that yields one, in the order executable header, ".ENHVERSION", the file's
// bytes, ".VERSION".
#include "filever_internal.h"
#include "host_ops.h"

#include <cstring>

uint32_t FileIsExecutable(const char *pszFileName) {
    uint32_t type = 0;
    if (HostApplicationType(pszFileName, &type) != 0)
        type = 0;
    return (type & kAppTypeProgramMask) != 0 || (type & (kAppTypeLibrary | kAppTypeProtectedLibrary)) != 0 ? 1 : 0;
}

namespace {

// A module description counts as a signature when it begins with a digit or
// with "@#"; any other description is only kept as a last resort.
bool LooksLikeSignature(const char *text) {
    return (text[0] >= '0' && text[0] <= '9') || (text[0] == '@' && text[1] == '#');
}

}  // namespace

uint32_t GetVersionStringFromFile(const char *pszFileName, char *pszBuffer, uint32_t *pcbBuffer) {
    uint32_t found = 0;
    uint32_t code = 0;
    // A description is at most 255 characters.
    char kept[1024];
    bool haveKept = false;

    if (FileIsExecutable(pszFileName) != 0) {
        code = GetVersionStringFromExehdr(pszFileName, &found);
        if (found != 0 && !LooksLikeSignature(cVersionBuf)) {
            std::memcpy(kept, cVersionBuf, std::strlen(cVersionBuf) + 1);
            haveKept = true;
            found = 0;
        }
    }
    if (found == 0)
        code = GetVersionStringFromEAs(pszFileName, &found);
    if (found == 0)
        code = SearchFileForVersionString(pszFileName, &found, kSearchSignature);
    if (found == 0) {
        code = GetOldVersionStringFromEAs(pszFileName, &found);
        if (code == 0 && found == 0)
            code = FILEVER_ERROR_NOT_FOUND;
    }
    if (found == 0 && haveKept) {
        std::memcpy(cVersionBuf, kept, std::strlen(kept) + 1);
        found = 1;
        code = FILEVER_OK;
    }
    if (found == 0)
        return code;
    return CopyToCallerBuffer(cVersionBuf, pszBuffer, pcbBuffer);
}
