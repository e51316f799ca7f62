#include "fake_host.h"

#include <algorithm>
#include <cstring>

FakeHost *FakeHost::current_ = nullptr;

FakeHost::FakeHost() : ops_{Open, Read, Close}, previous_(SetHostOps(&ops_)) { current_ = this; }

FakeHost::~FakeHost() {
    SetHostOps(previous_);
    current_ = nullptr;
}

void FakeHost::FailCall(Op op, int nth, uint32_t code) {
    failOp_ = op;
    failAt_ = nth;
    failCode_ = code;
}

void FakeHost::ServeFile(const std::string &path, std::string bytes) { files_[path] = std::move(bytes); }

bool FakeHost::ShouldFail(Op op, uint32_t *code) {
    ++calls_[op];
    if (failOp_ != op || calls_[op] != failAt_)
        return false;
    *code = failCode_;
    return true;
}

uint32_t FakeHost::Open(const char *path, HostOpenOptions options, HostHandle *handle) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kOpen, &code))
        return code;
    if (self.files_.count(path) != 0) {
        *handle = self.nextHandle_++;
        self.open_[*handle] = MemoryFile{path, 0};
    } else if (const uint32_t rc = kLinuxHostOps.open(path, options, handle); rc != 0) {
        return rc;
    }
    ++self.openFiles_;
    return 0;
}

uint32_t FakeHost::Read(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kRead, &code))
        return code;
    const auto it = self.open_.find(handle);
    if (it == self.open_.end()) {
        const uint32_t rc = kLinuxHostOps.read(handle, buffer, count, delivered);
        if (rc == 0)
            self.delivered_.append(static_cast<const char *>(buffer), *delivered);
        return rc;
    }
    MemoryFile &file = it->second;
    std::string &bytes = self.files_[file.path];
    if (self.beforeRead)
        self.beforeRead(bytes, file.offset);
    const uint64_t available = file.offset < bytes.size() ? bytes.size() - file.offset : 0;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    if (n != 0) {
        std::memcpy(buffer, bytes.data() + file.offset, n);
        self.delivered_.append(bytes, file.offset, n);
    }
    file.offset += n;
    *delivered = n;
    return 0;
}

void FakeHost::Close(HostHandle handle) {
    FakeHost &self = *current_;
    uint32_t ignored = 0;
    self.ShouldFail(kClose, &ignored);  // counted; a close cannot fail visibly
    --self.openFiles_;
    if (self.open_.erase(handle) == 0)
        kLinuxHostOps.close(handle);
}
