// The switch between host tables, and open files that close themselves.
#include "host_ops.h"

#include <atomic>

namespace {

// Tests put tables in place between lookups; lookups on other threads only
// read which table is in use.
std::atomic<const HostOps *> g_hostOps{&kLinuxHostOps};
std::atomic<uint64_t> g_hostGeneration{0};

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

// A table that reports more bytes than there was room for is not believed,
// so that no reader goes past the buffer it gave.
uint32_t Believed(uint32_t rc, uint32_t room, uint32_t *length) {
    if (rc == 0 && room != 0 && *length > room)
        *length = room;
    return rc;
}

}  // namespace

const HostOps &Host() { return *g_hostOps.load(std::memory_order_acquire); }

uint64_t HostGeneration() { return g_hostGeneration.load(std::memory_order_acquire); }

const HostOps *SetHostOps(const HostOps *ops) {
    const HostOps *previous = g_hostOps.exchange(ops != nullptr ? ops : &kLinuxHostOps, std::memory_order_acq_rel);
    g_hostGeneration.fetch_add(1, std::memory_order_acq_rel);
    return previous;
}

uint32_t HostStatPath(const char *path, HostFileInfo *info) {
    return Repeated([&] { return Host().statPath(path, info); });
}

uint32_t HostListPathAttributes(const char *path, char *names, uint32_t size, uint32_t *length) {
    return Believed(Repeated([&] { return Host().listPathAttributes(path, names, size, length); }), size, length);
}

uint32_t HostGetPathAttribute(const char *path, const char *name, void *value, uint32_t size, uint32_t *length) {
    return Believed(Repeated([&] { return Host().getPathAttribute(path, name, value, size, length); }), size,
                    length);
}

template <typename Call>
uint32_t HostFile::OpenWith(const HostOps &ops, Call call) {
    Close();
    const uint32_t rc = Repeated(call);
    if (rc == 0)
        ops_ = &ops;
    return rc;
}

uint32_t HostFile::Open(const HostOps &ops, const char *path) {
    return OpenWith(ops, [&] { return ops.open(path, &handle_); });
}

uint32_t HostFile::OpenAt(const HostOps &ops, int directory, const char *name) {
    return OpenWith(ops, [&] { return ops.openAt(directory, name, &handle_); });
}

uint32_t HostFile::Stat(HostFileInfo *info) const {
    return Repeated([&] { return ops_->statFile(handle_, info); });
}

void HostFile::AdviseSequential() const { ops_->adviseSequential(handle_); }

uint32_t HostFile::ReadAt(uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) const {
    const uint32_t rc = Repeated([&] { return ops_->read(handle_, offset, buffer, count, delivered); });
    if (rc == 0 && *delivered > count)
        *delivered = count;
    return rc;
}

uint32_t HostFile::ReadFullyAt(uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) const {
    uint32_t total = 0;
    while (total < count) {
        uint32_t got = 0;
        if (const uint32_t rc = ReadAt(offset + total, static_cast<unsigned char *>(buffer) + total, count - total, &got);
            rc != 0) {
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

uint32_t HostFile::ListAttributes(char *names, uint32_t size, uint32_t *length) const {
    return Believed(Repeated([&] { return ops_->listAttributes(handle_, names, size, length); }), size, length);
}

uint32_t HostFile::GetAttribute(const char *name, void *value, uint32_t size, uint32_t *length) const {
    return Believed(Repeated([&] { return ops_->getAttribute(handle_, name, value, size, length); }), size, length);
}

// The file is closed through the table that opened it, even if another table
// has been put in place meanwhile. A close is never repeated: on Linux an
// interrupted close has released the descriptor all the same.
void HostFile::Close() {
    if (ops_ != nullptr)
        ops_->close(handle_);
    ops_ = nullptr;
}
