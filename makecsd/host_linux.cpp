// The host operations bound to Linux: the bottom of the library, which calls
// nothing of the library itself.
//
// Files are only ever opened for reading, without blocking: a name that
// turns out to be a FIFO without a writer or a device does not make the open
// wait, and the caller, which asks statFile, closes anything that is not a
// regular file without reading it.
//
// Attribute N of the library is the extended attribute "user." + N
// (attribute_namespace.h); only that namespace is listed or read.
//
// A call that a signal interrupts answers EINTR like any other failure; the
// layer above repeats it (host_ops.cpp).
#include "host_ops.h"

#include "attribute_namespace.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {

// The only way this layer opens a file: for reading, never creating or
// truncating it, never waiting for it, and never letting it become the
// controlling terminal.
constexpr int kOpenFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
static_assert((kOpenFlags & O_ACCMODE) == O_RDONLY, "files are opened for reading only");
static_assert((kOpenFlags & (O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE)) == 0, "files are never created or changed");

// The failing call's errno; never 0, so a failure cannot pass for success.
uint32_t LastError() {
    return errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
}

int64_t Nanoseconds(const struct timespec &t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

void Describe(const struct stat &st, HostFileInfo *info) {
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    info->modifiedNs = Nanoseconds(st.st_mtim);
    info->changedNs = Nanoseconds(st.st_ctim);
    info->regular = S_ISREG(st.st_mode);
    info->directory = S_ISDIR(st.st_mode);
}

uint32_t LinuxStatPath(const char *path, HostFileInfo *info) {
    struct stat st {};
    if (stat(path, &st) != 0)
        return LastError();
    Describe(st, info);
    return 0;
}

// The descriptor that an open gave, or its failure.
uint32_t Opened(int fd, HostHandle *handle) {
    if (fd < 0)
        return LastError();
    *handle = fd;
    return 0;
}

uint32_t LinuxOpen(const char *path, HostHandle *handle) { return Opened(::open(path, kOpenFlags), handle); }

uint32_t LinuxOpenAt(int directory, const char *name, HostHandle *handle) {
    return Opened(::openat(directory, name, kOpenFlags), handle);
}

uint32_t LinuxStatFile(HostHandle handle, HostFileInfo *info) {
    struct stat st {};
    if (fstat(static_cast<int>(handle), &st) != 0)
        return LastError();
    Describe(st, info);
    return 0;
}

void LinuxAdviseSequential(HostHandle handle) {
    (void)posix_fadvise(static_cast<int>(handle), 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only
}

uint32_t LinuxRead(HostHandle handle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return EINVAL;
    const ssize_t n = ::pread(static_cast<int>(handle), buffer, count, static_cast<off_t>(offset));
    if (n < 0)
        return LastError();
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

// A close interrupted by a signal has still released the descriptor on
// Linux, so it is not repeated.
void LinuxClose(HostHandle handle) { ::close(static_cast<int>(handle)); }

// ---- Extended attributes ----------------------------------------------------

// Where the attributes are read from: an open file or a path (symlinks
// followed).
struct AttributeSource {
    int fd = -1;
    const char *path = nullptr;

    ssize_t Get(const char *name, void *value, std::size_t size) const {
        return fd >= 0 ? fgetxattr(fd, name, value, size) : getxattr(path, name, value, size);
    }
    ssize_t List(char *names, std::size_t size) const {
        return fd >= 0 ? flistxattr(fd, names, size) : listxattr(path, names, size);
    }
};

// An attribute the file does not carry, and a file system that keeps no
// attributes, both answer with an empty value or list.
bool NotCarried(int error) { return error == ENODATA || error == ENOTSUP; }

uint32_t GetAttribute(AttributeSource source, const char *name, void *value, uint32_t size, uint32_t *length) {
    *length = 0;
    // Attribute names have at most 255 bytes.
    char full[kUserNamespace.size() + 256];
    const std::size_t nameLength = strnlen(name, 255);
    std::memcpy(full, kUserNamespace.data(), kUserNamespace.size());
    std::memcpy(full + kUserNamespace.size(), name, nameLength);
    full[kUserNamespace.size() + nameLength] = '\0';
    const ssize_t n = source.Get(full, size != 0 ? value : nullptr, size);
    if (n < 0)
        return NotCarried(errno) ? 0 : LastError();
    *length = static_cast<uint32_t>(n);
    return 0;
}

// The names of the user namespace without their prefix, each with its NUL.
// The kernel's list holds every namespace the caller may see, so it is read
// whole into a buffer of the size the kernel asks for and then cut down.
uint32_t ListAttributes(AttributeSource source, char *names, uint32_t size, uint32_t *length) {
    *length = 0;
    char small[1024];
    char *all = small;
    ssize_t got = source.List(small, sizeof small);
    std::string big;
    while (got < 0 && errno == ERANGE) {
        const ssize_t needed = source.List(nullptr, 0);
        if (needed < 0)
            break;
        big.resize(static_cast<std::size_t>(needed) + 1);
        all = big.data();
        got = source.List(all, big.size());
    }
    if (got < 0)
        return NotCarried(errno) ? 0 : LastError();

    uint32_t used = 0;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char *name = all + at;
        const std::size_t nameLength = strnlen(name, static_cast<std::size_t>(got) - at);
        at += nameLength + 1;
        const std::string_view full(name, nameLength);
        if (full.substr(0, kUserNamespace.size()) != kUserNamespace)
            continue;
        const std::string_view own = full.substr(kUserNamespace.size());
        const auto need = static_cast<uint32_t>(own.size() + 1);
        if (size != 0) {
            if (size - used < need)
                return ERANGE;
            std::memcpy(names + used, own.data(), own.size());
            names[used + own.size()] = '\0';
        }
        used += need;
    }
    *length = used;
    return 0;
}

uint32_t LinuxListAttributes(HostHandle handle, char *names, uint32_t size, uint32_t *length) {
    return ListAttributes(AttributeSource{static_cast<int>(handle), nullptr}, names, size, length);
}

uint32_t LinuxGetAttribute(HostHandle handle, const char *name, void *value, uint32_t size, uint32_t *length) {
    return GetAttribute(AttributeSource{static_cast<int>(handle), nullptr}, name, value, size, length);
}

uint32_t LinuxListPathAttributes(const char *path, char *names, uint32_t size, uint32_t *length) {
    return ListAttributes(AttributeSource{-1, path}, names, size, length);
}

uint32_t LinuxGetPathAttribute(const char *path, const char *name, void *value, uint32_t size, uint32_t *length) {
    return GetAttribute(AttributeSource{-1, path}, name, value, size, length);
}

// File times are stamped from the kernel's coarse clock, so a time read
// from it is never older than the stamp of a change made after the reading.
int64_t LinuxNow() {
    struct timespec t {};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &t) != 0)
        clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

}  // namespace

const HostOps kLinuxHostOps = {
    LinuxStatPath,
    LinuxOpen,
    LinuxOpenAt,
    LinuxStatFile,
    LinuxAdviseSequential,
    LinuxRead,
    LinuxClose,
    LinuxListAttributes,
    LinuxGetAttribute,
    LinuxListPathAttributes,
    LinuxGetPathAttribute,
    LinuxNow,
};
