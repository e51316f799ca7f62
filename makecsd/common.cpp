// Storage and helpers that every part of the library shares: the contexts
// and the access brackets, the decimal conversion and the caller buffer
// protocol.
#include "filever_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Zero at start-up, as the library's static buffers always were.
ContextState g_classicContext;

}  // namespace

ContextState &ClassicContext() { return g_classicContext; }

ContextState *StateOf(FILEVERCONTEXT *pContext) {
    if (pContext == nullptr)
        return nullptr;
    // The mark is read as bytes: a record that was never initialised holds
    // no context whose member could be read.
    static_assert(offsetof(ContextState, ulMagic) == 0);
    uint64_t magic = 0;
    std::memcpy(&magic, pContext->u.abStorage, sizeof magic);
    if (magic != ContextState::kMagic)
        return nullptr;
    return std::launder(reinterpret_cast<ContextState *>(pContext->u.abStorage));
}

extern "C" FILEVER_API uint32_t FileVerInitContext(FILEVERCONTEXT *pContext) {
    if (pContext == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    // A context initialised again is as new: nothing of its lookups is kept.
    auto *state = new (pContext->u.abStorage) ContextState;
    state->ulMagic = ContextState::kMagic;
    return FILEVER_OK;
}

// A lookup takes no lock: a context is used by one thread at a time.
void GainAccess(ContextState &context) { EndFedLookup(context); }

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t SafeAtoL(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic wraps instead of overflowing, so a number of any
    // length has a defined value.
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

uint32_t CopyToCallerBuffer(const char *pszText, char *pszBuffer, uint32_t *pcbBuffer) {
    if (pcbBuffer == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    // Found texts are at most 4095 characters, so the size fits 32 bits.
    const auto needed = static_cast<uint32_t>(std::strlen(pszText) + 1);
    if (pszBuffer == nullptr || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        return FILEVER_ERROR_BUFFER_SIZE;
    }
    std::memcpy(pszBuffer, pszText, needed);
    return FILEVER_OK;
}

void StoreTextField(char *field, std::size_t capacity, std::initializer_list<std::string_view> pieces) {
    std::size_t used = 0;
    for (std::string_view piece : pieces) {
        const std::size_t n = std::min(piece.size(), capacity - 1 - used);
        if (n != 0)
            std::memcpy(field + used, piece.data(), n);
        used += n;
    }
    field[used] = '\0';
}
