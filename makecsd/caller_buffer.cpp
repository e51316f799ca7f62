// The caller buffer protocol.
#include "caller_buffer.h"

#include <cstring>

uint32_t CopyToCallerBuffer(const char *pszText, char *pszBuffer, uint32_t *pcbBuffer) {
    if (pcbBuffer == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    // Found texts are at most 4095 characters, and a made one is of parts
    // the caller's texts hold, so the size fits 32 bits.
    const auto needed = static_cast<uint32_t>(std::strlen(pszText) + 1);
    if (pszBuffer == nullptr || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        return FILEVER_ERROR_BUFFER_SIZE;
    }
    std::memcpy(pszBuffer, pszText, needed);
    return FILEVER_OK;
}
