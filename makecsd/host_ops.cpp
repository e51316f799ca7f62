// The switch between host tables, and open files that close themselves.
#include "host_ops.h"

namespace {

const HostOps *g_hostOps = &kLinuxHostOps;

// Makes a call until it is not interrupted. An interrupted call has done
// nothing (a read has delivered no byte), so making it again is safe.
template <typename Call>
uint32_t Repeated(Call call) {
    uint32_t rc;
    do {
        rc = call();
    } while (rc == kHostInterrupted);
    return rc;
}

}  // namespace

const HostOps &Host() { return *g_hostOps; }

const HostOps *SetHostOps(const HostOps *ops) {
    const HostOps *previous = g_hostOps;
    g_hostOps = ops != nullptr ? ops : &kLinuxHostOps;
    return previous;
}

uint32_t HostTestPath(const char *path) {
    return Repeated([&] { return Host().testPath(path); });
}

uint32_t HostApplicationType(const char *path, uint32_t *type) {
    return Repeated([&] { return Host().applicationType(path, type); });
}

uint32_t HostQueryPathAttributeSize(const char *path, uint32_t *size) {
    return Repeated([&] { return Host().queryPathAttributeSize(path, size); });
}

uint32_t HostQueryPathAttributes(const char *path, EAOP2 *query, uint32_t querySize) {
    return Repeated([&] { return Host().queryPathAttributes(path, query, querySize); });
}

uint32_t HostFile::Open(const HostOps &ops, const char *path, HostOpenOptions options) {
    Close();
    const uint32_t rc = Repeated([&] { return ops.open(path, options, &handle_); });
    if (rc == 0)
        ops_ = &ops;
    return rc;
}

// A table that reports more bytes than were asked for is not believed, so
// that no reader goes past the buffer it gave.
uint32_t HostFile::Read(void *buffer, uint32_t count, uint32_t *delivered) const {
    const uint32_t rc = Repeated([&] { return ops_->read(handle_, buffer, count, delivered); });
    if (rc == 0 && *delivered > count)
        *delivered = count;
    return rc;
}

uint32_t HostFile::ReadFully(void *buffer, uint32_t count, uint32_t *delivered) const {
    uint32_t total = 0;
    while (total < count) {
        uint32_t got = 0;
        if (const uint32_t rc = Read(static_cast<unsigned char *>(buffer) + total, count - total, &got); rc != 0) {
            *delivered = 0;
            return rc;
        }
        if (got == 0)
            break;
        total += got;
    }
    *delivered = total;
    return 0;
}

uint32_t HostFile::MovePosition(uint64_t offset) const {
    return Repeated([&] { return ops_->movePosition(handle_, offset); });
}

uint32_t HostFile::QueryAttributes(EAOP2 *query, uint32_t querySize) const {
    return Repeated([&] { return ops_->queryFileAttributes(handle_, query, querySize); });
}

// The file is closed through the table that opened it, even if another table
// has been put in place meanwhile. A close is never repeated: on Linux an
// interrupted close has released the descriptor all the same.
void HostFile::Close() {
    if (ops_ != nullptr)
        ops_->close(handle_);
    ops_ = nullptr;
}
