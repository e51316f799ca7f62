// The library's one way to the host system. Every file and attribute access
// of the library goes through the table of operations below; the Linux table
// is the default, and tests put a table of their own in its place to fail any
// call, serve bytes from memory or record what was asked.
//
// The table holds host primitives only: what a file's header means, how an
// attribute query is laid out and which attributes a lookup needs are the
// library's business, above the table.
//
// Host codes are the host's own error numbers (errno on Linux), never 0. A
// table may answer any call with kHostInterrupted; the functions and the
// HostFile below, through which the library makes every call, repeat such a
// call, so an interruption is never reported.
#ifndef FILEVER_HOST_OPS_H
#define FILEVER_HOST_OPS_H

#include <cerrno>
#include <cstdint>

// An open file of the host. The Linux table uses the descriptor; other tables
// may use any value of their own.
using HostHandle = std::intptr_t;

// What the host tells about a file: its identity, size and the times of its
// last change of contents and of its last change of any kind.
struct HostFileInfo {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;  // contents last changed, nanoseconds since 1970
    int64_t changedNs = 0;   // contents or attributes last changed
    bool regular = false;    // a regular file (symlinks followed)
    bool directory = false;

    bool SameState(const HostFileInfo &other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};

// The code of a call that a signal interrupted before it did anything.
inline constexpr uint32_t kHostInterrupted = EINTR;
// The code of a name that exists but is not a regular file, and of a
// directory.
inline constexpr uint32_t kHostNotRegular = ENXIO;
inline constexpr uint32_t kHostIsDirectory = EISDIR;

struct HostOps {
    // What the host tells about the file a path names, symlinks followed;
    // fails when nothing of that name exists. No access right is tested.
    uint32_t (*statPath)(const char *path, HostFileInfo *info);
    // Opens a file for reading only, never creating, truncating or waiting
    // for it (a FIFO without a writer, a device). Whether it is a regular
    // file is for the caller to ask statFile.
    uint32_t (*open)(const char *path, HostHandle *handle);
    // Opens a file as open does, its name taken relative to an open
    // directory that the library's caller gave (a descriptor on Linux, which
    // the table neither keeps nor closes); a name that begins with '/' is
    // taken as it stands.
    uint32_t (*openAt)(int directory, const char *name, HostHandle *handle);
    // What the host tells about an open file.
    uint32_t (*statFile)(HostHandle handle, HostFileInfo *info);
    // A hint that the file will be read from start to end; nothing comes of
    // a refusal.
    void (*adviseSequential)(HostHandle handle);
    // Reads up to count bytes from offset, counted from the start of the
    // file; *delivered is 0 at the end of the file.
    uint32_t (*read)(HostHandle handle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered);
    // Closes the file. Its outcome is not reported: nobody looks at it.
    void (*close)(HostHandle handle);
    // The names of the file's attributes, each followed by a NUL, in names
    // (size bytes); *length is the bytes used. A size of 0 asks for the
    // length only. ERANGE when the names do not fit.
    uint32_t (*listAttributes)(HostHandle handle, char *names, uint32_t size, uint32_t *length);
    // The value of one attribute into value (size bytes); *length is its
    // length. An attribute the file does not carry, on a file system that
    // keeps attributes or not, has an empty value. A size of 0 asks for the
    // length only. ERANGE when the value does not fit.
    uint32_t (*getAttribute)(HostHandle handle, const char *name, void *value, uint32_t size, uint32_t *length);
    // As listAttributes and getAttribute, for the file a path names.
    uint32_t (*listPathAttributes)(const char *path, char *names, uint32_t size, uint32_t *length);
    uint32_t (*getPathAttribute)(const char *path, const char *name, void *value, uint32_t size, uint32_t *length);
    // The host's clock, in the coarse steps in which it stamps file times,
    // nanoseconds since 1970.
    int64_t (*now)();
};

// The operations of the Linux host. Every one may be called from any number
// of threads at once: they keep no state of their own.
extern const HostOps kLinuxHostOps;

// The table in use.
const HostOps &Host();

// The path operations of the table in use; an interrupted call is repeated.
uint32_t HostStatPath(const char *path, HostFileInfo *info);
uint32_t HostListPathAttributes(const char *path, char *names, uint32_t size, uint32_t *length);
uint32_t HostGetPathAttribute(const char *path, const char *name, void *value, uint32_t size, uint32_t *length);

// Puts a table in place and returns the one it replaces; null restores the
// Linux table. Whatever any context keeps of earlier lookups is no longer
// believed, as it came from the other table. Tables are put in place between
// lookups, not while another thread looks up.
const HostOps *SetHostOps(const HostOps *ops);

// Counts the tables put in place: what a context keeps is believed only
// under the table it came from.
uint64_t HostGeneration();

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
    uint32_t Open(const char *path) { return Open(Host(), path); }
    uint32_t Open(const HostOps &ops, const char *path);
    // The same for a name relative to an open directory of the caller's.
    uint32_t OpenAt(int directory, const char *name) { return OpenAt(Host(), directory, name); }
    uint32_t OpenAt(const HostOps &ops, int directory, const char *name);
    uint32_t Stat(HostFileInfo *info) const;
    void AdviseSequential() const;
    // Reads up to count bytes from offset; *delivered is never more than
    // count.
    uint32_t ReadAt(uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) const;
    // Reads until count bytes are in or the file ends; *delivered says how
    // many came. A failing read fails the whole.
    uint32_t ReadFullyAt(uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) const;
    uint32_t ListAttributes(char *names, uint32_t size, uint32_t *length) const;
    uint32_t GetAttribute(const char *name, void *value, uint32_t size, uint32_t *length) const;
    void Close();
    bool IsOpen() const { return ops_ != nullptr; }

private:
    // Opens through ops by the call given, which sets handle_.
    template <typename Call>
    uint32_t OpenWith(const HostOps &ops, Call call);

    const HostOps *ops_ = nullptr;  // the table that opened the file, or null
    HostHandle handle_ = -1;
};

#endif  // FILEVER_HOST_OPS_H
