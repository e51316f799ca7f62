// The caller buffer protocol of the lookups that hand a text over.
#ifndef FILEVER_CALLER_BUFFER_H
#define FILEVER_CALLER_BUFFER_H

#include "filever.h"

#include <cstdint>

// Caller buffer protocol: copies the NUL-terminated text and its NUL into the
// caller's buffer when *pcbBuffer is at least its length + 1; otherwise
// stores that size in *pcbBuffer and returns FILEVER_ERROR_BUFFER_SIZE
// without touching the buffer. A null buffer has no room; a null size
// pointer is refused with FILEVER_ERROR_BUFFER_SIZE.
uint32_t CopyToCallerBuffer(const char *pszText, char *pszBuffer, uint32_t *pcbBuffer);

// The answer of a search for a "VerStamp:" text: the text found, by the
// caller buffer protocol; else the code of the search that failed, or
// FILEVER_ERROR_NOT_FOUND.
inline uint32_t AnswerOfVerStampScan(bool found, uint32_t code, const char *pszText, char *pszBuffer,
                                     uint32_t *pcbBuffer) {
    if (found)
        return CopyToCallerBuffer(pszText, pszBuffer, pcbBuffer);
    return code == FILEVER_OK ? FILEVER_ERROR_NOT_FOUND : code;
}

#endif  // FILEVER_CALLER_BUFFER_H
