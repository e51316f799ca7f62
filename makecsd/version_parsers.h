// The parsers of version texts: signatures, bare numbers and "VerStamp:"
// texts, into the version record.
#ifndef FILEVER_VERSION_PARSERS_H
#define FILEVER_VERSION_PARSERS_H

#include "filever.h"

#include <cstdint>

// Parses a plain, extended or bare numeric signature, or hands a text that
// begins with "VerStamp:" to ParseVerStamp. Clears the record first. Returns
// 0, FILEVER_ERROR_MALFORMED or FILEVER_ERROR_FORMAT_LEVEL. Both pointers
// must be valid; the text is only read.
uint32_t ParseVersionString(const char *pszVersion, FILEVERINFO *pInfo);

// Parses a "VerStamp:" text. Clears the record first. Returns 0, or
// FILEVER_ERROR_MALFORMED when the text does not begin with "VerStamp:".
uint32_t ParseVerStamp(const char *pszVersion, FILEVERINFO *pInfo);

// The code of ParseVersionString for a text that is only checked to parse;
// the record is discarded.
inline uint32_t CheckParses(const char *pszVersion) {
    FILEVERINFO check;
    return ParseVersionString(pszVersion, &check);
}

#endif  // FILEVER_VERSION_PARSERS_H
