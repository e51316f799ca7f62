// The library's one way to the host system. Every file access of the library
// goes through the table of operations below; the Linux table is the default,
// and tests put a table of their own in its place to fail any call, serve
// bytes from memory or record what was asked.
//
// Host codes are the host's own error numbers (errno on Linux), never 0. A
// table may answer any call with kHostInterrupted; the functions and the
// HostFile below, through which the library makes every call, repeat such a
// call, so an interruption is never reported.
#ifndef FILEVER_HOST_OPS_H
#define FILEVER_HOST_OPS_H

#include <cerrno>
#include <cstdint>

struct EAOP2;

// An open file of the host. The Linux table uses the descriptor; other tables
// may use any value of their own.
using HostHandle = std::intptr_t;

// What other processes may do with a file while it is open. Linux has no
// sharing modes: the choice is passed on but not enforced.
enum class HostShare : std::uint8_t {
    kDenyNone,   // others may read and write meanwhile
    kDenyWrite,  // others may read only
};

// How a file is opened. Access is always read-only and the file must exist:
// the layer offers no way to create, truncate or write a file.
struct HostOpenOptions {
    HostShare share = HostShare::kDenyNone;
    bool sequential = false;  // the file will be read from start to end
};

// Application type bits of a file (applicationType below).
inline constexpr uint32_t kAppTypeProgramMask = 0x0003;  // 1, 2 or 3: a program of that window type
inline constexpr uint32_t kAppTypeLibrary = 0x0010;      // dynamic link library
inline constexpr uint32_t kAppTypeProtectedLibrary = 0x0100;  // with kAppTypeLibrary: protected-memory library

// The code of a call that a signal interrupted before it did anything.
inline constexpr uint32_t kHostInterrupted = EINTR;

struct HostOps {
    // Succeeds when something of that name exists, a directory included;
    // symlinks are followed and no access right is tested.
    uint32_t (*testPath)(const char *path);
    // The application type of the file: kAppType* bits, 0 for a file that is
    // neither a program nor a library. Fails when the file cannot be opened.
    uint32_t (*applicationType)(const char *path, uint32_t *type);
    // Opens an existing regular file for reading. Anything else (directory,
    // FIFO, socket, device) is refused without being opened.
    uint32_t (*open)(const char *path, HostOpenOptions options, HostHandle *handle);
    // Reads up to count bytes into buffer; *delivered is 0 at the end of the file.
    uint32_t (*read)(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered);
    // Moves the file position to offset, counted from the start of the file.
    uint32_t (*movePosition)(HostHandle handle, uint64_t offset);
    // Closes the file. Its outcome is not reported: nobody looks at it.
    void (*close)(HostHandle handle);
    // Answers an attribute query (see ea_lists.h) about an open file. An
    // attribute the file does not carry has an empty value. querySize is the
    // size the caller passes with the query record.
    uint32_t (*queryFileAttributes)(HostHandle handle, EAOP2 *query, uint32_t querySize);
    // The size in bytes of the reply list that would hold all of the file's
    // attributes; 4, the empty list, when it has none.
    uint32_t (*queryPathAttributeSize)(const char *path, uint32_t *size);
    // As queryFileAttributes, for the file a path names.
    uint32_t (*queryPathAttributes)(const char *path, EAOP2 *query, uint32_t querySize);
};

// The operations of the Linux host.
extern const HostOps kLinuxHostOps;

// The table in use.
const HostOps &Host();

// The path operations of the table in use; an interrupted call is repeated.
uint32_t HostTestPath(const char *path);
uint32_t HostApplicationType(const char *path, uint32_t *type);
uint32_t HostQueryPathAttributeSize(const char *path, uint32_t *size);
uint32_t HostQueryPathAttributes(const char *path, EAOP2 *query, uint32_t querySize);

// Puts a table in place and returns the one it replaces; null restores the
// Linux table.
const HostOps *SetHostOps(const HostOps *ops);

// An open host file that is closed when it goes out of scope.
class HostFile {
public:
    HostFile() = default;
    HostFile(const HostFile &) = delete;
    HostFile &operator=(const HostFile &) = delete;
    ~HostFile() { Close(); }

    // Opens path through the table in use, or through ops; returns 0 or the
    // host's code. Like open, every operation but Close repeats an
    // interrupted call.
    uint32_t Open(const char *path, HostOpenOptions options) { return Open(Host(), path, options); }
    uint32_t Open(const HostOps &ops, const char *path, HostOpenOptions options);
    // Reads up to count bytes; *delivered is never more than count.
    uint32_t Read(void *buffer, uint32_t count, uint32_t *delivered) const;
    // Reads until count bytes are in or the file ends; *delivered says how
    // many came. A failing read fails the whole.
    uint32_t ReadFully(void *buffer, uint32_t count, uint32_t *delivered) const;
    uint32_t MovePosition(uint64_t offset) const;
    uint32_t QueryAttributes(EAOP2 *query, uint32_t querySize) const;
    void Close();
    bool IsOpen() const { return ops_ != nullptr; }

private:
    const HostOps *ops_ = nullptr;  // the table that opened the file, or null
    HostHandle handle_ = -1;
};

#endif  // FILEVER_HOST_OPS_H
