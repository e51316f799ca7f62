// The command's host operations bound to Linux, the switch between tables,
// and open files that close themselves.
#include "command_host.h"

#include "attribute_namespace.h"

#include <attribute_namespace.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The failing call's errno; never 0, so that a failure cannot pass for
// success.
int LastError() { return errno != 0 ? errno : EIO; }

NameKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return NameKind::kRegular;
    if (S_ISDIR(mode))
        return NameKind::kDirectory;
    if (S_ISLNK(mode))
        return NameKind::kSymlink;
    return NameKind::kOther;
}

NameKind KindOfEntry(unsigned char type) {
    switch (type) {
    case DT_UNKNOWN:
        return NameKind::kUnknown;
    case DT_REG:
        return NameKind::kRegular;
    case DT_DIR:
        return NameKind::kDirectory;
    case DT_LNK:
        return NameKind::kSymlink;
    default:
        return NameKind::kOther;
    }
}

void Describe(const struct stat &st, NameInfo *info) {
    info->kind = KindOfMode(st.st_mode);
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

int Opened(int fd, CommandHandle *handle) {
    if (fd < 0)
        return LastError();
    *handle = fd;
    return 0;
}

// Files are opened for reading only and without waiting: a name that has
// become a FIFO without a writer or a device does not make the open hang,
// and the caller, which asks describeOpen, uses nothing but a regular file.
int LinuxOpenFile(const char *path, CommandHandle *handle) {
    return Opened(::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK), handle);
}

// O_DIRECTORY refuses anything else before it is opened, so a FIFO is never
// waited for here either.
int LinuxOpenDirectory(const char *path, bool followLink, CommandHandle *handle) {
    return Opened(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)), handle);
}

// O_PATH opens the name without any access to what it names.
int LinuxOpenSearchDirectory(const char *path, CommandHandle *handle) {
    return Opened(::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC), handle);
}

int LinuxDescribeName(const char *path, bool followLink, NameInfo *info) {
    struct stat st {};
    if ((followLink ? stat(path, &st) : lstat(path, &st)) != 0)
        return LastError();
    Describe(st, info);
    return 0;
}

int LinuxDescribeOpen(CommandHandle handle, NameInfo *info) {
    struct stat st {};
    if (fstat(handle, &st) != 0)
        return LastError();
    Describe(st, info);
    return 0;
}

// The stream reads through a descriptor of its own, which closing it
// closes, so that the handle stays open for its owner to close.
int LinuxReadDirectory(CommandHandle handle, std::vector<DirectoryEntry> *entries) {
    const int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return LastError();
    DIR *stream = fdopendir(fd);
    if (stream == nullptr) {
        const int error = LastError();
        ::close(fd);
        return error;
    }
    rewinddir(stream);  // the copy shares the handle's place in the directory
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(stream);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries->push_back({name, KindOfEntry(entry->d_type)});
    }
    closedir(stream);
    return error;
}

std::string LinuxAttributeName(const char *name) { return std::string(kUserNamespace) + name; }

int LinuxSetAttribute(CommandHandle handle, const char *name, const void *value, std::size_t size) {
    return fsetxattr(handle, LinuxAttributeName(name).c_str(), value, size, 0) != 0 ? LastError() : 0;
}

int LinuxRemoveAttribute(CommandHandle handle, const char *name) {
    return fremovexattr(handle, LinuxAttributeName(name).c_str()) != 0 ? LastError() : 0;
}

void LinuxClose(CommandHandle handle) { ::close(handle); }

}  // namespace

const CommandHostOps kLinuxCommandHost = {
    LinuxOpenFile,
    LinuxOpenDirectory,
    LinuxOpenSearchDirectory,
    LinuxDescribeName,
    LinuxDescribeOpen,
    LinuxReadDirectory,
    LinuxSetAttribute,
    LinuxRemoveAttribute,
    LinuxClose,
};

namespace {

// Worker threads of show open archives while the main thread may have put
// the table in place; they only read which one is in use.
std::atomic<const CommandHostOps *> g_commandHost{&kLinuxCommandHost};

}  // namespace

const CommandHostOps &CommandHost() { return *g_commandHost.load(std::memory_order_acquire); }

const CommandHostOps *SetCommandHost(const CommandHostOps *ops) {
    return g_commandHost.exchange(ops != nullptr ? ops : &kLinuxCommandHost, std::memory_order_acq_rel);
}

int DescribeName(const std::string &path, bool followLink, NameInfo *info) {
    return CommandHost().describeName(path.c_str(), followLink, info);
}

template <typename Open>
int CommandFile::OpenWith(Open open) {
    Close();
    const CommandHostOps &ops = CommandHost();
    const int error = open(ops);
    if (error == 0)
        ops_ = &ops;
    return error;
}

int CommandFile::OpenFile(const std::string &path) {
    return OpenWith([&](const CommandHostOps &ops) { return ops.openFile(path.c_str(), &handle_); });
}

int CommandFile::OpenDirectory(const std::string &path, bool followLink) {
    return OpenWith([&](const CommandHostOps &ops) { return ops.openDirectory(path.c_str(), followLink, &handle_); });
}

int CommandFile::OpenSearchDirectory(const std::string &path) {
    return OpenWith([&](const CommandHostOps &ops) { return ops.openSearchDirectory(path.c_str(), &handle_); });
}

int CommandFile::Describe(NameInfo *info) const { return IsOpen() ? ops_->describeOpen(handle_, info) : EBADF; }

int CommandFile::ReadDirectory(std::vector<DirectoryEntry> *entries) const {
    return IsOpen() ? ops_->readDirectory(handle_, entries) : EBADF;
}

int CommandFile::SetAttribute(const char *name, const void *value, std::size_t size) const {
    return IsOpen() ? ops_->setAttribute(handle_, name, value, size) : EBADF;
}

int CommandFile::RemoveAttribute(const char *name) const {
    return IsOpen() ? ops_->removeAttribute(handle_, name) : EBADF;
}

// Closed through the table that opened it, even if another table has been
// put in place meanwhile.
void CommandFile::Close() {
    if (ops_ != nullptr)
        ops_->close(handle_);
    ops_ = nullptr;
    handle_ = -1;
}
