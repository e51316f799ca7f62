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
    if (file.ReadHead() != 0 || ApplicationTypeFromHeader(file, &type) != 0)
        type = 0;
    return IsExecutableType(type) ? 1 : 0;
}

bool KeptDescription::Judge(const char *description) {
    if (LooksLikeSignature(description))
        return true;
    std::memcpy(text, description, std::strlen(description) + 1);
    kept = true;
    return false;
}

uint32_t GetVersionStringFromFile(ContextState &context, LookupFile &file, char *pszBuffer, uint32_t *pcbBuffer) {
    const char *cVersionBuf = context.cVersionBuf;
    uint32_t found = 0;
    uint32_t code = 0;
    KeptDescription kept;

    if (FileIsExecutable(file) != 0) {
        code = GetVersionStringFromExehdr(context, file, &found);
        if (found != 0 && !kept.Judge(cVersionBuf))
            found = 0;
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
    if (found == 0 && kept.kept) {
        std::memcpy(context.cVersionBuf, kept.text, std::strlen(kept.text) + 1);
        found = 1;
        code = FILEVER_OK;
    }
    if (found == 0)
        return code;
    return CopyToCallerBuffer(cVersionBuf, pszBuffer, pcbBuffer);
}
