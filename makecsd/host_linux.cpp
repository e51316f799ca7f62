// The host operations bound to Linux.
//
// Files are only ever opened for reading. A name that is not a regular file
// once symlinks are followed is refused before it is opened, so that opening
// it cannot block (a FIFO without a writer), wait for a device or trigger a
// device's side effects.
//
// A call that a signal interrupts answers EINTR like any other failure; the
// layer above repeats it (host_ops.cpp).
#include "host_ops.h"

#include "ea_lists.h"
#include "exe_header.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The only way this layer opens a file: for reading, never creating or
// truncating it, and never letting it become the controlling terminal.
constexpr int kOpenFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
static_assert((kOpenFlags & O_ACCMODE) == O_RDONLY, "files are opened for reading only");
static_assert((kOpenFlags & (O_CREAT | O_TRUNC | O_APPEND | O_TMPFILE)) == 0, "files are never created or changed");

// The failing call's errno; never 0, so a failure cannot pass for success.
uint32_t LastError() {
    return errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
}

// The code for a name that exists but is not a regular file.
uint32_t NotRegularCode(mode_t mode) {
    return S_ISDIR(mode) ? static_cast<uint32_t>(EISDIR) : static_cast<uint32_t>(ENXIO);
}

uint32_t LinuxTestPath(const char *path) {
    struct stat st {};
    return stat(path, &st) == 0 ? 0 : LastError();
}

uint32_t LinuxApplicationType(const char *path, uint32_t *type) {
    return ApplicationTypeFromHeader(kLinuxHostOps, path, type);
}

uint32_t LinuxOpen(const char *path, HostOpenOptions options, HostHandle *handle) {
    struct stat before {};
    if (stat(path, &before) != 0)
        return LastError();
    if (!S_ISREG(before.st_mode))
        return NotRegularCode(before.st_mode);

    // O_NONBLOCK keeps the open from waiting should the name have been
    // replaced by a FIFO or device since the stat; on a regular file it has
    // no effect on reading.
    const int fd = ::open(path, kOpenFlags);
    if (fd < 0)
        return LastError();

    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const uint32_t code = S_ISREG(opened.st_mode) ? LastError() : NotRegularCode(opened.st_mode);
        ::close(fd);
        return code;
    }
    // The sharing modes have no counterpart on Linux: others may always read
    // and write the file meanwhile, and the reads see what they deliver.
    (void)options.share;
    if (options.sequential)
        (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only
    *handle = fd;
    return 0;
}

uint32_t LinuxRead(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered) {
    const ssize_t n = ::read(static_cast<int>(handle), buffer, count);
    if (n < 0) {
        *delivered = 0;
        return LastError();
    }
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

uint32_t LinuxMovePosition(HostHandle handle, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return EINVAL;
    return lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) < 0 ? LastError() : 0;
}

// ---- Extended attributes ----------------------------------------------------
// Attribute N is the extended attribute "user." + N.

constexpr std::string_view kUserNamespace = "user.";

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
// attributes, both answer with an empty value.
bool NotCarried(int error) { return error == ENODATA || error == ENOTSUP; }

uint32_t FetchAttribute(void *context, const char *name, unsigned char *dest, uint32_t room, uint32_t *length) {
    const auto &source = *static_cast<const AttributeSource *>(context);
    // A name list's names have at most 255 bytes.
    char full[kUserNamespace.size() + 256];
    const std::size_t nameLength = strnlen(name, 255);
    std::memcpy(full, kUserNamespace.data(), kUserNamespace.size());
    std::memcpy(full + kUserNamespace.size(), name, nameLength);
    full[kUserNamespace.size() + nameLength] = '\0';
    // A size of 0 would ask for the value's size instead of its bytes, so an
    // empty room is given one byte that the reply does not count.
    unsigned char spare = 0;
    const ssize_t n = room != 0 ? source.Get(full, dest, room) : source.Get(full, &spare, 1);
    if (n < 0) {
        if (NotCarried(errno)) {
            *length = 0;
            return 0;
        }
        return LastError();
    }
    if (static_cast<std::size_t>(n) > room)
        return ERANGE;
    *length = static_cast<uint32_t>(n);
    return 0;
}

uint32_t QueryAttributes(AttributeSource source, EAOP2 *query, uint32_t querySize) {
    return AnswerAttributeQuery(query, querySize, FetchAttribute, &source);
}

uint32_t LinuxQueryFileAttributes(HostHandle handle, EAOP2 *query, uint32_t querySize) {
    return QueryAttributes(AttributeSource{static_cast<int>(handle), nullptr}, query, querySize);
}

uint32_t LinuxQueryPathAttributes(const char *path, EAOP2 *query, uint32_t querySize) {
    return QueryAttributes(AttributeSource{-1, path}, query, querySize);
}

uint32_t LinuxQueryPathAttributeSize(const char *path, uint32_t *size) {
    const AttributeSource source{-1, path};
    // The list of names can grow between asking for its size and reading it;
    // then it is asked again.
    std::vector<char> names;
    for (;;) {
        const ssize_t needed = source.List(nullptr, 0);
        if (needed < 0) {
            if (!NotCarried(errno))
                return LastError();
            names.clear();
            break;
        }
        names.resize(static_cast<std::size_t>(needed));
        const ssize_t got = needed == 0 ? 0 : source.List(names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return LastError();
    }
    ReplyListSize total;
    for (std::size_t at = 0; at < names.size();) {
        const char *name = names.data() + at;
        const std::size_t length = strnlen(name, names.size() - at);
        at += length + 1;
        const std::string_view full(name, length);
        if (full.substr(0, kUserNamespace.size()) != kUserNamespace)
            continue;
        const ssize_t value = source.Get(std::string(full).c_str(), nullptr, 0);
        if (value < 0) {
            if (NotCarried(errno))
                continue;  // removed meanwhile
            return LastError();
        }
        total.Add(length - kUserNamespace.size(), static_cast<std::size_t>(value));
    }
    if (total.Total() > UINT32_MAX)
        return ERANGE;
    *size = static_cast<uint32_t>(total.Total());
    return 0;
}

// A close interrupted by a signal has still released the descriptor on
// Linux, so it is not repeated.
void LinuxClose(HostHandle handle) { ::close(static_cast<int>(handle)); }

}  // namespace

const HostOps kLinuxHostOps = {
    LinuxTestPath,
    LinuxApplicationType,
    LinuxOpen,
    LinuxRead,
    LinuxMovePosition,
    LinuxClose,
    LinuxQueryFileAttributes,
    LinuxQueryPathAttributeSize,
    LinuxQueryPathAttributes,
};
