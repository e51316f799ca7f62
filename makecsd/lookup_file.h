// The file of one public lookup. It is opened once and described once by the
// host; its first bytes are read once into the read buffer cBuf of the
// lookup's context, where the executable header source finds its headers and
// the scanner its first chunk; its attribute names are listed once, so that a file without the
// attributes asked for costs one call. Every source of the cascade works on
// it, and it is closed when the lookup ends.
#ifndef FILEVER_LOOKUP_FILE_H
#define FILEVER_LOOKUP_FILE_H

#include "exe_header.h"
#include "host_ops.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

class LookupFile final : public HeaderBytes {
public:
    // readBuffer is the lookup's cBuf: kReadChunkSize bytes and the guard.
    explicit LookupFile(char *readBuffer) : cBuf_(readBuffer) {}

    // Opens path and asks the host what it is. Returns 0, or the host's
    // code; anything but a regular file is closed again unread and refused
    // with kHostIsDirectory or kHostNotRegular.
    uint32_t Open(const char *path);
    // The same for a name relative to an open directory of the caller's.
    uint32_t OpenAt(int directory, const char *name);

    const HostFileInfo &Info() const { return info_; }
    // The read buffer the lookup was given, where the head lies.
    char *ReadBuffer() const { return cBuf_; }
    const HostFile &File() const { return file_; }

    // Reads the file's first bytes into cBuf, once: one read of up to a
    // chunk. Returns 0 or the host's code of the failed read (a failed read
    // is tried again on the next call).
    uint32_t ReadHead();
    // The bytes of the head in cBuf, once read and until ReleaseHead.
    bool HasHead() const { return headRead_; }
    uint32_t HeadSize() const { return headSize_; }
    // The head holds the whole file, as far as its size tells.
    bool HeadIsWholeFile() const { return headRead_ && info_.size != 0 && headSize_ >= info_.size; }
    // cBuf is about to be written: the head is gone.
    void ReleaseHead() { headRead_ = false; }

    // The chunk observer of the lookup's context, if it has one: it is
    // handed the file's bytes in order, each once.
    void Observe(PFNFILEVERCHUNK observer, void *user) {
        observer_ = observer;
        observerUser_ = user;
    }
    // The bytes at offset that the lookup has just read: the observer is
    // handed those it has not seen yet, when they follow on from those it
    // has.
    void Saw(uint64_t offset, const void *data, std::size_t size);
    // Reads the rest of the file for the observer and tells it the end. The
    // lookup must be done with cBuf.
    void FinishObserving();

    // Reads count bytes from offset until they are in or the file ends, as
    // HostFile::ReadFullyAt does, taking what the head holds from it.
    uint32_t ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) override;

    // An attribute's value, as HostFile::GetAttribute gives it; a name that
    // the file's list of attributes lacks has an empty value without a call.
    uint32_t GetAttribute(const char *name, void *value, uint32_t size, uint32_t *length);
    // False when the file's list of attributes (asked for once) lacks the
    // name: its value is empty, and nothing need be asked.
    bool MayHaveAttribute(std::string_view name);

private:
    // Asks the host what the file just opened is, as Open tells.
    uint32_t Described(uint32_t opened);

    char *cBuf_;
    HostFile file_;
    HostFileInfo info_;
    bool headRead_ = false;
    PFNFILEVERCHUNK observer_ = nullptr;
    void *observerUser_ = nullptr;
    uint64_t observed_ = 0;  // the observer has seen the bytes before this offset
    uint32_t headSize_ = 0;

    enum class Names : uint8_t { kNotAsked, kListed, kUnknown };
    Names names_ = Names::kNotAsked;
    // The file's attribute names, each with its NUL; a longer list is not
    // kept, and every attribute is then asked for by name.
    char nameList_[512] = {};
    uint32_t nameListLength_ = 0;
};

struct ContextState;

// A path that the file lookups take: not null, not empty.
inline bool NamesSomething(const char *pszFileName) { return pszFileName != nullptr && pszFileName[0] != '\0'; }

// Opens the file of a lookup or an enumeration in the context and gains
// access to it; refuses, in this order, a context that is enumerating
// (FILEVER_ERROR_BAD_CONTEXT), a path that names nothing
// (FILEVER_ERROR_BAD_PATH), a lookup without room for its answer
// (FILEVER_ERROR_BUFFER_SIZE), and a file that does not open
// (FILEVER_ERROR_BAD_PATH).
uint32_t OpenForLookup(ContextState &context, const char *path, bool hasRoom, LookupFile &file);
// The same for a file named relative to an open directory of the caller's.
uint32_t OpenForLookupAt(ContextState &context, int directory, const char *name, bool hasRoom, LookupFile &file);

#endif  // FILEVER_LOOKUP_FILE_H
