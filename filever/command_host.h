// The filever command's one way to the file system. The tree walk of show,
// the opening of archives, set and unset, and the words for a file that
// could not be opened reach files only through the table of operations
// below; the Linux table is the default, and tests put a table of their own
// in its place to fail any call or record what was asked. The lookups of
// files are the library's, through its own host layer.
//
// Every operation but close answers 0 or the host's error number (errno on
// Linux).
#ifndef FILEVER_COMMAND_COMMAND_HOST_H
#define FILEVER_COMMAND_COMMAND_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An open file or directory. The Linux table's handles are its descriptors,
// and another table's must be too: libarchive reads an archive's bytes
// through the descriptor itself.
using CommandHandle = int;

// What a name, an open file or a directory entry is.
enum class NameKind {
    kUnknown,  // a directory entry whose file system does not tell
    kRegular,
    kDirectory,
    kSymlink,  // only where links are not followed
    kOther,    // a FIFO, a socket or a device
};

struct NameInfo {
    NameKind kind = NameKind::kUnknown;
    // The file's identity: the same directory met twice on a walk has the
    // same pair.
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;  // of a regular file, in bytes
};

struct DirectoryEntry {
    std::string name;
    NameKind kind = NameKind::kUnknown;  // as the directory tells it, a link being a link
};

struct CommandHostOps {
    // Opens a file for reading only, never creating or truncating it, never
    // waiting for it (a FIFO without a writer, a device) and never making it
    // the controlling terminal. Whether it is a regular file is for the
    // caller to ask describeOpen.
    int (*openFile)(const char *path, CommandHandle *handle);
    // Opens a directory to read its entries. Without followLink a name that
    // is a symbolic link is refused (ELOOP); one that is no directory is
    // refused (ENOTDIR) either way.
    int (*openDirectory)(const char *path, bool followLink, CommandHandle *handle);
    // Opens a directory only as the place in which files are then opened by
    // name (the library's lookups take the handle), links followed. Nothing
    // is read through it, so it needs no right to read the directory: only
    // the right to search it, which opening a file by its whole path needs
    // as well. One that is no directory is refused (ENOTDIR).
    int (*openSearchDirectory)(const char *path, CommandHandle *handle);
    // What the file a path names is, the last symbolic link followed or not.
    // A failure leaves info as it was.
    int (*describeName)(const char *path, bool followLink, NameInfo *info);
    // What an open file or directory is; a failure leaves info as it was.
    int (*describeOpen)(CommandHandle handle, NameInfo *info);
    // The entries of an open directory, without "." and "..", in the order
    // the host gives them, appended to entries; each call reads them from the
    // start. A directory that cannot be read to its end is a failure, after
    // which entries holds nothing to go by.
    int (*readDirectory)(CommandHandle handle, std::vector<DirectoryEntry> *entries);
    // Gives an open file attribute name (as the library names it, such as
    // ".ENHVERSION") with this value, or removes it; removing an attribute
    // the file does not carry is ENODATA. On Linux attribute N is the
    // extended attribute "user." + N, where the library reads it.
    int (*setAttribute)(CommandHandle handle, const char *name, const void *value, std::size_t size);
    int (*removeAttribute)(CommandHandle handle, const char *name);
    // Closes a handle. Its outcome is not reported: nothing was written
    // through it that a failing close could lose.
    void (*close)(CommandHandle handle);
};

// The operations of the Linux host. They keep no state, so any number of
// threads may call them at once.
extern const CommandHostOps kLinuxCommandHost;

// The table in use.
const CommandHostOps &CommandHost();

// Puts a table in place and returns the one it replaces; null restores the
// Linux table. Tables are put in place between commands, not while one runs.
const CommandHostOps *SetCommandHost(const CommandHostOps *ops);

// describeName of the table in use.
int DescribeName(const std::string &path, bool followLink, NameInfo *info);

// An open file or directory that is closed, through the table that opened
// it, when it goes out of scope.
class CommandFile {
public:
    CommandFile() = default;
    CommandFile(const CommandFile &) = delete;
    CommandFile &operator=(const CommandFile &) = delete;
    ~CommandFile() { Close(); }

    // Each returns 0 or the host's error number.
    int OpenFile(const std::string &path);
    int OpenDirectory(const std::string &path, bool followLink);
    int OpenSearchDirectory(const std::string &path);
    int Describe(NameInfo *info) const;
    int ReadDirectory(std::vector<DirectoryEntry> *entries) const;
    int SetAttribute(const char *name, const void *value, std::size_t size) const;
    int RemoveAttribute(const char *name) const;

    bool IsOpen() const { return ops_ != nullptr; }
    CommandHandle Handle() const { return handle_; }
    void Close();

private:
    // Opens through the table in use, which open is given.
    template <typename Open>
    int OpenWith(Open open);

    const CommandHostOps *ops_ = nullptr;  // the table that opened it, or null
    CommandHandle handle_ = -1;
};

#endif  // FILEVER_COMMAND_COMMAND_HOST_H
