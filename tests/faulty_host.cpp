#include "faulty_host.h"

#include <fcntl.h>

#include <fstream>
#include <stdexcept>
#include <string>

FaultyHost *FaultyHost::current_ = nullptr;

namespace {

// The access mode and status flags of a descriptor of this process, as the
// kernel keeps them (the octal "flags:" line of its fdinfo).
int DescriptorFlags(HostHandle handle) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(handle));
    for (std::string line; std::getline(info, line);)
        if (line.rfind("flags:", 0) == 0)
            return static_cast<int>(std::stol(line.substr(6), nullptr, 8));
    throw std::runtime_error("no fdinfo for descriptor " + std::to_string(handle));
}

}  // namespace

FaultyHost::FaultyHost(const HostOps &base)
    : base_(base),
      ops_{TestPath, ApplicationType, Open, Read, MovePosition, Close, QueryFileAttributes, QueryPathAttributeSize,
           QueryPathAttributes} {
    if (current_ != nullptr)
        throw std::logic_error("one FaultyHost at a time");
    current_ = this;
    previous_ = SetHostOps(&ops_);
}

FaultyHost::~FaultyHost() {
    SetHostOps(previous_);
    current_ = nullptr;
}

void FaultyHost::FailCall(int call, uint32_t code) {
    failAt_ = call;
    code_ = code;
    trace_.clear();
}

bool FaultyHost::Fails(Op op) {
    trace_.push_back(op);
    return Calls() == failAt_;
}

const char *FaultyHost::Name(Op op) {
    static const char *const kNames[] = {"path test",          "application type",         "open",
                                         "read",               "move position",            "close",
                                         "query by handle",    "attribute size query",     "query by path"};
    return kNames[op];
}

uint32_t FaultyHost::TestPath(const char *path) {
    return current_->Fails(FakeHost::kTestPath) ? current_->code_ : current_->base_.testPath(path);
}

uint32_t FaultyHost::ApplicationType(const char *path, uint32_t *type) {
    return current_->Fails(FakeHost::kApplicationType) ? current_->code_ : current_->base_.applicationType(path, type);
}

uint32_t FaultyHost::Open(const char *path, HostOpenOptions options, HostHandle *handle) {
    FaultyHost &self = *current_;
    if (self.Fails(FakeHost::kOpen))
        return self.code_;
    const uint32_t rc = self.base_.open(path, options, handle);
    if (rc == 0) {
        self.open_.insert(*handle);
        const int flags = DescriptorFlags(*handle);
        if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_APPEND) != 0)
            self.writable_.push_back(path);
    }
    return rc;
}

uint32_t FaultyHost::Read(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered) {
    return current_->Fails(FakeHost::kRead) ? current_->code_ : current_->base_.read(handle, buffer, count, delivered);
}

uint32_t FaultyHost::MovePosition(HostHandle handle, uint64_t offset) {
    return current_->Fails(FakeHost::kMovePosition) ? current_->code_ : current_->base_.movePosition(handle, offset);
}

void FaultyHost::Close(HostHandle handle) {
    current_->Fails(FakeHost::kClose);
    current_->open_.erase(handle);
    current_->base_.close(handle);
}

uint32_t FaultyHost::QueryFileAttributes(HostHandle handle, EAOP2 *query, uint32_t querySize) {
    return current_->Fails(FakeHost::kQueryFileAttributes) ? current_->code_
                                                           : current_->base_.queryFileAttributes(handle, query, querySize);
}

uint32_t FaultyHost::QueryPathAttributeSize(const char *path, uint32_t *size) {
    return current_->Fails(FakeHost::kQueryPathAttributeSize) ? current_->code_
                                                              : current_->base_.queryPathAttributeSize(path, size);
}

uint32_t FaultyHost::QueryPathAttributes(const char *path, EAOP2 *query, uint32_t querySize) {
    return current_->Fails(FakeHost::kQueryPathAttributes) ? current_->code_
                                                           : current_->base_.queryPathAttributes(path, query, querySize);
}
