// The contexts: the library's one static context, the caller's contexts
// and where a lookup's use of one begins.
#include "context.h"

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
