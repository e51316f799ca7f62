// The parsers of version texts: signatures, bare numbers and "VerStamp:"
// texts, into the version record.
#ifndef FILEVER_VERSION_PARSERS_H
#define FILEVER_VERSION_PARSERS_H

#include "filever.h"

#include <cstdint>
#include <string_view>

// Parses a plain, extended or bare numeric signature, or hands a text that
// begins with "VerStamp:" to ParseVerStamp. Clears the record first. Returns
// 0, FILEVER_ERROR_MALFORMED or FILEVER_ERROR_FORMAT_LEVEL. Both pointers
// must be valid; the text is only read.
uint32_t ParseVersionString(const char *pszVersion, FILEVERINFO *pInfo);

// Parses a "VerStamp:" text. Clears the record first. Returns 0, or
// FILEVER_ERROR_MALFORMED when the text does not begin with "VerStamp:".
uint32_t ParseVerStamp(const char *pszVersion, FILEVERINFO *pInfo);

// Where the numbers of a "VerStamp:" text that ParseVerStamp reads stand, a
// view into the text: from the major's first digit to the end of the
// minor's digits behind the first '.' after it (the file version as the
// record holds it, uncut), or the major's digits alone when no '.' follows.
// Empty when no digit follows the prefix.
std::string_view VerStampRevision(std::string_view text);

// The code of ParseVersionString for a text that is only checked to parse;
// the record is discarded.
inline uint32_t CheckParses(const char *pszVersion) {
    FILEVERINFO check;
    return ParseVersionString(pszVersion, &check);
}

#endif  // FILEVER_VERSION_PARSERS_H
