// The host operations bound to Linux.
//
// Files are only ever opened for reading. A name that is not a regular file
// once symlinks are followed is refused before it is opened, so that opening
// it cannot block (a FIFO without a writer), wait for a device or trigger a
// device's side effects.
#include "host_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The failing call's errno; never 0, so a failure cannot pass for success.
uint32_t LastError() {
    return errno != 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(EIO);
}

// The code for a name that exists but is not a regular file.
uint32_t NotRegularCode(mode_t mode) {
    return S_ISDIR(mode) ? static_cast<uint32_t>(EISDIR) : static_cast<uint32_t>(ENXIO);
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
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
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
    ssize_t n;
    do {
        n = ::read(static_cast<int>(handle), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        *delivered = 0;
        return LastError();
    }
    *delivered = static_cast<uint32_t>(n);
    return 0;
}

// A close interrupted by a signal has still released the descriptor on
// Linux, so it is not repeated.
void LinuxClose(HostHandle handle) { ::close(static_cast<int>(handle)); }

}  // namespace

const HostOps kLinuxHostOps = {
    LinuxOpen,
    LinuxRead,
    LinuxClose,
};
