// The contexts of the library: everything one call works in lives in a
// context, the caller's for the Ctx operations or the library's one static
// context for the classic ones.
#ifndef FILEVER_CONTEXT_H
#define FILEVER_CONTEXT_H

#include "filever.h"
#include "host_ops.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kVersionBufSize = 4096;   // longest found text + NUL
inline constexpr std::size_t kReadChunkSize = 131072;  // one read of the content scanner
inline constexpr std::size_t kReadGuardSize = 4;       // zero bytes behind a read
inline constexpr std::size_t kEABufSize = 1024;        // one attribute query block
inline constexpr std::size_t kReadAlignment = 64;      // the read buffer begins a cache line

// A text kept for one file in the state the host described it in, and the
// host table that read it (kept_answer.h).
struct KeptText {
    bool valid = false;
    uint64_t hostGeneration = 0;
    HostFileInfo info;
    char text[kVersionBufSize] = {};
};

// The "VerStamp:" answer of the last scan that decided it: found it, or read
// the whole file without one.
struct KeptVerStamp {
    KeptText kept;
    bool found = false;
};

// The signature of the last file whose lookup found no room for it in the
// caller's buffer, so that the call that follows with a larger buffer reads
// nothing again.
using KeptSignature = KeptText;

// The storage behind a FILEVERCONTEXT. Its parts keep the names that the
// library's static buffers had before there were contexts.
struct ContextState {
    static constexpr uint64_t kMagic = 0x46564358'31303030u;  // a context FileVerInitContext made

    uint64_t ulMagic = 0;  // kMagic in a caller's context; the static one needs none
    // An enumeration's callback may be running: the buffers hold the bytes
    // being scanned, so lookups and enumerations in the context are refused.
    bool enumerating = false;
    // A pass over a stream is begun (stream_lookups.cpp): it lives in the
    // second half of cBuf, behind the stream's first bytes.
    bool passBegun = false;
    // Which texts the answer lookups may take (FileVerSetAnswerRule).
    uint32_t answerRule = FILEVER_RULE_PLAUSIBLE;
    // Who is handed each byte of the files the lookups open (FileVerSetChunkObserver).
    PFNFILEVERCHUNK chunkObserver = nullptr;
    void *chunkUser = nullptr;
    char cVersionBuf[kVersionBufSize] = {};      // the text the last source found
    FILEVERINFO fviCompareFirst{};               // first text of a comparison
    FILEVERINFO fviCompareSecond{};              // second text of a comparison
    // The attribute query blocks begin with a query record of native pointers.
    alignas(void *) char cEABuf[kEABufSize] = {};     // ".ENHVERSION" query block
    alignas(void *) char cOldEABuf[kEABufSize] = {};  // ".VERSION" query block
    KeptVerStamp keptVerStamp;
    KeptSignature keptSignature;
    // Where a stream's read function puts the pieces behind the stream's
    // first bytes, which it reads straight into cBuf.
    unsigned char streamPiece[16384];
    // The content scanner's read buffer cBuf, with its guard bytes, begins at
    // the first cache line inside this room. The room is not aligned itself,
    // so that a context needs no more alignment than the caller's record
    // gives; and it moves along when a context is copied.
    char cBufRoom[kReadChunkSize + kReadGuardSize + kReadAlignment - 1] = {};

    char *cBuf() {
        const auto at = reinterpret_cast<std::uintptr_t>(cBufRoom);
        return cBufRoom + ((kReadAlignment - at % kReadAlignment) % kReadAlignment);
    }
};

static_assert(sizeof(ContextState) <= FILEVER_CONTEXT_SIZE, "a context's state fits the public record");
static_assert(alignof(ContextState) <= alignof(FILEVERCONTEXT), "the public record aligns a context's state");

// The library's one static context, behind the classic operations.
ContextState &ClassicContext();

// The state of an initialised context, or null for a null pointer and for a
// record that FileVerInitContext has not made a context.
ContextState *StateOf(FILEVERCONTEXT *pContext);

// The work of a Ctx operation in the caller's context; what is no context is
// refused with FILEVER_ERROR_BAD_CONTEXT before anything else.
template <typename Work, typename... Args>
uint32_t InCallersContext(FILEVERCONTEXT *pContext, Work work, Args... args) {
    ContextState *context = StateOf(pContext);
    return context == nullptr ? FILEVER_ERROR_BAD_CONTEXT : work(*context, args...);
}

// Where every lookup's use of a context begins: a pass over fed bytes that
// was begun in the context ends, since the lookup takes its buffers.
void GainAccess(ContextState &context);
// Ends the context's pass over fed bytes, if one is begun.
void EndFedLookup(ContextState &context);

#endif  // FILEVER_CONTEXT_H
