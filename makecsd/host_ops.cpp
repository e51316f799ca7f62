// The switch between host tables, and open files that close themselves.
#include "host_ops.h"

namespace {

const HostOps *g_hostOps = &kLinuxHostOps;

}  // namespace

const HostOps &Host() { return *g_hostOps; }

const HostOps *SetHostOps(const HostOps *ops) {
    const HostOps *previous = g_hostOps;
    g_hostOps = ops != nullptr ? ops : &kLinuxHostOps;
    return previous;
}

uint32_t HostFile::Open(const char *path, HostOpenOptions options) {
    Close();
    const HostOps &ops = Host();
    const uint32_t rc = ops.open(path, options, &handle_);
    if (rc == 0)
        ops_ = &ops;
    return rc;
}

uint32_t HostFile::Read(void *buffer, uint32_t count, uint32_t *delivered) const {
    return ops_->read(handle_, buffer, count, delivered);
}

// The file is closed through the table that opened it, even if another table
// has been put in place meanwhile.
void HostFile::Close() {
    if (ops_ != nullptr)
        ops_->close(handle_);
    ops_ = nullptr;
}
