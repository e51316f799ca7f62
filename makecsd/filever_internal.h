// Internal interface of the filever library: its contexts, the shared
// helpers of the parsers and the steps behind the public operations. Nothing
// declared here is exported from the shared library.
#ifndef FILEVER_INTERNAL_H
#define FILEVER_INTERNAL_H

#include "filever.h"
#include "host_ops.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// ---- Contexts -------------------------------------------------------------
// Everything one call works in lives in a context: the caller's, for the Ctx
// operations, or the library's one static context, for the classic ones.

inline constexpr std::size_t kVersionBufSize = 4096;   // longest found text + NUL
inline constexpr std::size_t kReadChunkSize = 131072;  // one read of the content scanner
inline constexpr std::size_t kReadGuardSize = 4;       // zero bytes behind a read
inline constexpr std::size_t kEABufSize = 1024;        // one attribute query block
inline constexpr std::size_t kReadAlignment = 64;      // the read buffer begins a cache line

// The "VerStamp:" answer of the last scan that read a whole file
// (kept_answer.h).
struct KeptAnswer {
    bool valid = false;
    bool found = false;
    uint64_t hostGeneration = 0;  // the host table the answer came from
    HostFileInfo info;
    char cKeptVerStampBuf[kVersionBufSize] = {};
};

// The signature of the last file whose lookup found no room for it in the
// caller's buffer (kept_answer.h), so that the call that follows with a
// larger buffer reads nothing again.
struct KeptSignature {
    bool valid = false;
    uint64_t hostGeneration = 0;
    HostFileInfo info;
    char text[kVersionBufSize] = {};
};

// The storage behind a FILEVERCONTEXT. Its parts keep the names that the
// library's static buffers had before there were contexts.
struct ContextState {
    static constexpr uint64_t kMagic = 0x46564358'31303030u;  // a context FileVerInitContext made

    uint64_t ulMagic = 0;  // kMagic in a caller's context; the static one needs none
    // An enumeration's callback may be running: the buffers hold the bytes
    // being scanned, so lookups and enumerations in the context are refused.
    bool enumerating = false;
    // A pass over a stream is begun (stream_lookups.cpp): it lives in the
    // second half of cBuf, behind the stream's first bytes. `feeding` while
    // a piece is being fed to it.
    bool passBegun = false;
    bool feeding = false;
    char cVersionBuf[kVersionBufSize] = {};      // the text the last source found
    FILEVERINFO fviCompareFirst{};               // first text of a comparison
    FILEVERINFO fviCompareSecond{};              // second text of a comparison
    // The attribute query blocks begin with a query record of native pointers.
    alignas(void *) char cEABuf[kEABufSize] = {};     // ".ENHVERSION" query block
    alignas(void *) char cOldEABuf[kEABufSize] = {};  // ".VERSION" query block
    KeptAnswer kept;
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

// ---- Shared helpers -------------------------------------------------------

// A path that the file lookups take: not null, not empty.
inline bool NamesSomething(const char *pszFileName) { return pszFileName != nullptr && pszFileName[0] != '\0'; }

// Decimal text to a signed 32-bit number: leading white space (blank, TAB,
// LF, VT, FF, CR), one optional sign, then digits up to the first non-digit.
// No digits give 0. Digits accumulate modulo 2^32 and the sign applies after,
// so any length of number is defined.
int32_t SafeAtoL(std::string_view text);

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

// The work of a lookup on a stream, in the context's access bracket; a
// context that is enumerating and a null read function are refused first.
template <typename Work>
uint32_t InStreamLookup(ContextState &context, PFNFILEVERREAD pfnRead, Work work) {
    if (context.enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (pfnRead == nullptr)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess(context);
    return work();
}

// Stores the concatenation of the pieces in a fixed text field, cut to the
// field's capacity and always NUL-terminated inside it.
void StoreTextField(char *field, std::size_t capacity, std::initializer_list<std::string_view> pieces);

template <std::size_t N>
void StoreTextField(char (&field)[N], std::initializer_list<std::string_view> pieces) {
    StoreTextField(field, N, pieces);
}

template <std::size_t N>
void StoreTextField(char (&field)[N], std::string_view text) {
    StoreTextField(field, N, {text});
}

// ---- Parsers --------------------------------------------------------------

// Parses a plain, extended or bare numeric signature, or hands a text that
// begins with "VerStamp:" to ParseVerStamp. Clears the record first. Returns
// 0, FILEVER_ERROR_MALFORMED or FILEVER_ERROR_FORMAT_LEVEL. Both pointers
// must be valid; the text is only read.
uint32_t ParseVersionString(const char *pszVersion, FILEVERINFO *pInfo);

// Parses a "VerStamp:" text. Clears the record first. Returns 0, or
// FILEVER_ERROR_MALFORMED when the text does not begin with "VerStamp:".
uint32_t ParseVerStamp(const char *pszVersion, FILEVERINFO *pInfo);

class LookupFile;
class HeaderBytes;

// ---- File content scanner -------------------------------------------------

// Search modes of SearchFileForVersionString.
inline constexpr uint32_t kSearchSignature = 0;  // texts that begin with "@#"
inline constexpr uint32_t kSearchVerStamp = 1;   // texts that begin with "VerStamp:" (any nonzero mode)

// Reads the lookup's file from its start, the head it already holds first,
// then in chunks of kReadChunkSize into the context's cBuf, and copies the
// first acceptable text of the mode into the context's cVersionBuf
// (zero-filled behind it, at most 4095 bytes). *pfFound is 1 when a text
// was copied, else 0. Returns 0 when the search ran, or the host's code when
// a read failed. A search that read the whole file keeps its "VerStamp:"
// answer for the file in the context (kept_answer.h): the signature search
// looks for that text on the same pass.
uint32_t SearchFileForVersionString(ContextState &context, LookupFile &file, uint32_t *pfFound,
                                    uint32_t ulSearchMode);

// ---- Sources of the cascade -----------------------------------------------
// Each works on the lookup's open file, puts its text into the context's
// cVersionBuf and sets *pfFound to 1 only when it did; callers decide on the
// flag, not on the code.

// The module description of an NE or LX executable behind an MZ header.
// Returns 0; FILEVER_ERROR_INTERNAL for an MZ file without a usable new
// header or name table, and also when the table's length byte cannot be
// read; or the host's code of another failed read.
uint32_t GetVersionStringFromExehdr(ContextState &context, HeaderBytes &file, uint32_t *pfFound);
// The module description of a file whose header makes it a program or a
// dynamic link library, the headers read once: *pfFound is 0 for any other
// file. Returns the code of a failed read of the headers, else as
// GetVersionStringFromExehdr, storing in *pulLengthReadFailure the code of
// the length byte's read, which the source's own code does not keep (0 when
// the read succeeded or was not made).
uint32_t ReadExecutableDescription(ContextState &context, HeaderBytes &file, uint32_t *pfFound,
                                   uint32_t *pulLengthReadFailure);

// The text of the ".ENHVERSION" and ".VERSION" attributes: the value from
// its byte 10 on. Return 0, or the host's code of a refused query.
uint32_t GetVersionStringFromEAs(ContextState &context, LookupFile &file, uint32_t *pfFound);
uint32_t GetOldVersionStringFromEAs(ContextState &context, LookupFile &file, uint32_t *pfFound);

// ---- Cascade --------------------------------------------------------------

// 1 when the file's header makes it a program or a dynamic link library.
// The header is read into the lookup's head, where the scan that may follow
// finds its first chunk.
uint32_t FileIsExecutable(LookupFile &file);

// Finds the file's version text by the classic rule (answer_rule.h) over
// the cascade of its sources, and hands it over by the caller buffer
// protocol. Does not parse it.
uint32_t GetVersionStringFromFile(ContextState &context, LookupFile &file, char *pszBuffer, uint32_t *pcbBuffer);

#endif  // FILEVER_INTERNAL_H
