// The source cascade: a file's version text from the first of four sources
// that yields one, in the order executable header, ".ENHVERSION", the file's
// bytes, ".VERSION".
//
// All four work on the one open file of the lookup; the header's bytes are
// read once, into the head where the scan finds its first chunk.
#include "exe_header.h"
#include "filever_internal.h"
#include "lookup_file.h"

#include <cstring>

// A file whose header cannot be read counts as not executable.
uint32_t FileIsExecutable(LookupFile &file) {
    uint32_t type = 0;
    if (ApplicationTypeFromHeader(file, &type) != 0)
        type = 0;
    return IsExecutableType(type) ? 1 : 0;
}

namespace {

// A module description counts as a signature when it begins with a digit or
// with "@#"; any other description is only kept as a last resort.
bool LooksLikeSignature(const char *text) {
    return (text[0] >= '0' && text[0] <= '9') || (text[0] == '@' && text[1] == '#');
}

}  // namespace

uint32_t GetVersionStringFromFile(ContextState &context, LookupFile &file, char *pszBuffer, uint32_t *pcbBuffer) {
    const char *cVersionBuf = context.cVersionBuf;
    uint32_t found = 0;
    uint32_t code = 0;
    // A description is at most 255 characters.
    char kept[1024];
    bool haveKept = false;

    if (FileIsExecutable(file) != 0) {
        code = GetVersionStringFromExehdr(context, file, &found);
        if (found != 0 && !LooksLikeSignature(cVersionBuf)) {
            std::memcpy(kept, cVersionBuf, std::strlen(cVersionBuf) + 1);
            haveKept = true;
            found = 0;
        }
    }
    if (found == 0)
        code = GetVersionStringFromEAs(context, file, &found);
    if (found == 0)
        code = SearchFileForVersionString(context, file, &found, kSearchSignature);
    if (found == 0) {
        code = GetOldVersionStringFromEAs(context, file, &found);
        if (code == 0 && found == 0)
            code = FILEVER_ERROR_NOT_FOUND;
    }
    if (found == 0 && haveKept) {
        std::memcpy(context.cVersionBuf, kept, std::strlen(kept) + 1);
        found = 1;
        code = FILEVER_OK;
    }
    if (found == 0)
        return code;
    return CopyToCallerBuffer(cVersionBuf, pszBuffer, pcbBuffer);
}
