#include "fake_host.h"

#include "ea_lists.h"
#include "exe_header.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

uint32_t FetchFromMap(void *context, const char *name, unsigned char *dest, uint32_t room, uint32_t *length) {
    const auto &values = *static_cast<const std::map<std::string, std::string> *>(context);
    const auto it = values.find(name);
    *length = 0;
    if (it == values.end())
        return 0;
    if (it->second.size() > room)
        return ERANGE;
    std::memcpy(dest, it->second.data(), it->second.size());
    *length = static_cast<uint32_t>(it->second.size());
    return 0;
}

FakeHost *FakeHost::current_ = nullptr;

FakeHost::FakeHost()
    : ops_{TestPath, ApplicationType, Open, Read, MovePosition, Close, QueryFileAttributes, QueryPathAttributeSize,
           QueryPathAttributes},
      previous_(SetHostOps(&ops_)) {
    current_ = this;
}

FakeHost::~FakeHost() {
    SetHostOps(previous_);
    current_ = nullptr;
}

void FakeHost::FailCall(Op op, int nth, uint32_t code) { failures_.push_back(Failure{op, nth, code}); }

void FakeHost::ServeFile(const std::string &path, std::string bytes) { files_[path].bytes = std::move(bytes); }

void FakeHost::ServeAttribute(const std::string &path, const std::string &name, std::string value) {
    files_[path].attributes[name] = std::move(value);
}

bool FakeHost::ShouldFail(Op op, uint32_t *code) {
    ++calls_[op];
    for (const Failure &failure : failures_) {
        if (failure.op == op && failure.nth == calls_[op]) {
            *code = failure.code;
            return true;
        }
    }
    return false;
}

FakeHost::Served *FakeHost::Find(const std::string &path) {
    const auto it = files_.find(path);
    return it != files_.end() ? &it->second : nullptr;
}

uint32_t FakeHost::TestPath(const char *path) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kTestPath, &code))
        return code;
    return self.Find(path) != nullptr ? 0 : kLinuxHostOps.testPath(path);
}

// The type is read from the file's header through this table, as the Linux
// host reads it, so served files have a type too.
uint32_t FakeHost::ApplicationType(const char *path, uint32_t *type) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kApplicationType, &code))
        return code;
    return ApplicationTypeFromHeader(self.ops_, path, type);
}

uint32_t FakeHost::Open(const char *path, HostOpenOptions options, HostHandle *handle) {
    FakeHost &self = *current_;
    self.lastOptions_ = options;
    uint32_t code = 0;
    if (self.ShouldFail(kOpen, &code))
        return code;
    if (self.Find(path) != nullptr) {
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
    std::string &bytes = self.files_[file.path].bytes;
    if (self.beforeRead)
        self.beforeRead(bytes, file.offset);
    const uint64_t available = file.offset < bytes.size() ? bytes.size() - file.offset : 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    if (self.maxDelivery != 0)
        n = std::min(n, self.maxDelivery);
    if (n != 0) {
        std::memcpy(buffer, bytes.data() + file.offset, n);
        self.delivered_.append(bytes, file.offset, n);
    }
    file.offset += n;
    *delivered = n;
    return 0;
}

uint32_t FakeHost::MovePosition(HostHandle handle, uint64_t offset) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kMovePosition, &code))
        return code;
    const auto it = self.open_.find(handle);
    if (it == self.open_.end())
        return kLinuxHostOps.movePosition(handle, offset);
    it->second.offset = offset;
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

uint32_t FakeHost::AnswerFromMemory(Served &file, EAOP2 *query, uint32_t querySize) {
    if (query != nullptr && query->fpFEA2List != nullptr)
        std::memcpy(&lastReplyRoom_, query->fpFEA2List, sizeof lastReplyRoom_);
    return AnswerAttributeQuery(query, querySize, FetchFromMap, &file.attributes);
}

uint32_t FakeHost::QueryFileAttributes(HostHandle handle, EAOP2 *query, uint32_t querySize) {
    FakeHost &self = *current_;
    self.lastQuerySize_ = querySize;
    uint32_t code = 0;
    if (self.ShouldFail(kQueryFileAttributes, &code))
        return code;
    const auto it = self.open_.find(handle);
    if (it == self.open_.end())
        return kLinuxHostOps.queryFileAttributes(handle, query, querySize);
    return self.AnswerFromMemory(self.files_[it->second.path], query, querySize);
}

uint32_t FakeHost::QueryPathAttributeSize(const char *path, uint32_t *size) {
    FakeHost &self = *current_;
    uint32_t code = 0;
    if (self.ShouldFail(kQueryPathAttributeSize, &code))
        return code;
    Served *file = self.Find(path);
    if (file == nullptr)
        return kLinuxHostOps.queryPathAttributeSize(path, size);
    ReplyListSize total;
    for (const auto &[name, value] : file->attributes)
        total.Add(name.size(), value.size());
    *size = static_cast<uint32_t>(total.Total());
    return 0;
}

uint32_t FakeHost::QueryPathAttributes(const char *path, EAOP2 *query, uint32_t querySize) {
    FakeHost &self = *current_;
    self.lastQuerySize_ = querySize;
    uint32_t code = 0;
    if (self.ShouldFail(kQueryPathAttributes, &code))
        return code;
    Served *file = self.Find(path);
    if (file == nullptr)
        return kLinuxHostOps.queryPathAttributes(path, query, querySize);
    return self.AnswerFromMemory(*file, query, querySize);
}
