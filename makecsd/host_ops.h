// The library's one way to the host system. Every file access of the library
// goes through the table of operations below; the Linux table is the default,
// and tests put a table of their own in its place to fail any call, serve
// bytes from memory or record what was asked.
//
// Host codes are the host's own error numbers (errno on Linux), never 0. An
// interrupted call is repeated inside the layer and never reported.
#ifndef FILEVER_HOST_OPS_H
#define FILEVER_HOST_OPS_H

#include <cstdint>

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

struct HostOps {
    // Opens an existing regular file for reading. Anything else (directory,
    // FIFO, socket, device) is refused without being opened.
    uint32_t (*open)(const char *path, HostOpenOptions options, HostHandle *handle);
    // Reads up to count bytes into buffer; *delivered is 0 at the end of the file.
    uint32_t (*read)(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered);
    // Closes the file. Its outcome is not reported: nobody looks at it.
    void (*close)(HostHandle handle);
};

// The operations of the Linux host.
extern const HostOps kLinuxHostOps;

// The table in use.
const HostOps &Host();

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

    // Opens path; returns 0 or the host's code.
    uint32_t Open(const char *path, HostOpenOptions options);
    uint32_t Read(void *buffer, uint32_t count, uint32_t *delivered) const;
    void Close();
    bool IsOpen() const { return ops_ != nullptr; }

private:
    const HostOps *ops_ = nullptr;  // the table that opened the file, or null
    HostHandle handle_ = -1;
};

#endif  // FILEVER_HOST_OPS_H
