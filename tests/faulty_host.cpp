/*
 * Stands between the lookups and a base host table, recording each call but the clock's and
 * failing the chosen one. The entries of the table are static functions, so they reach the object
 * through current_, which must be set whenever ops_ is installed. FailCall picks the call and
 * empties the trace; each entry then asks Fails and either answers code_ or goes on to base_.
 * Successful opens pass through Opened and Close takes the handle out again, which is what
 * OpenFiles counts.
 */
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
    // A line "flags:\t02000001" is cut after its sixth character; stol skips the tab and reads
    // base 8, giving 524289, whose low bits hold the access mode.
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(handle));
    for (std::string line; std::getline(info, line);)
        if (line.rfind("flags:", 0) == 0)
            return static_cast<int>(std::stol(line.substr(6), nullptr, 8));
    throw std::runtime_error("no fdinfo for descriptor " + std::to_string(handle));
}

}  // namespace

// ops_ is filled by position, so the order here must follow the members of HostOps. base_ is a
// reference, so the table given must outlive this object.
FaultyHost::FaultyHost(const HostOps &base)
    : base_(base),
      ops_{StatPath, Open,           OpenAt,       StatFile,           AdviseSequential, Read,
           Close,    ListAttributes, GetAttribute, ListPathAttributes, GetPathAttribute, Now} {
    // Thrown before anything is installed, so the first object's table and current_ stay as they
    // were.
    if (current_ != nullptr)
        throw std::logic_error("one FaultyHost at a time");
    current_ = this;
    previous_ = SetHostOps(&ops_);
}

FaultyHost::~FaultyHost() {
    // The table goes back first, so that no call through ops_ can meet a null current_.
    SetHostOps(previous_);
    current_ = nullptr;
}

// open_ and writable_ are kept, so a handle left open in an earlier run still counts.
void FaultyHost::FailCall(int call, uint32_t code) {
    failAt_ = call;
    code_ = code;
    trace_.clear();
}

bool FaultyHost::Fails(Op op) {
    // Recorded before the comparison, which makes Calls() this call's number from 1: with failAt_
    // 3 only the third call matches, a repeat of it is the fourth and passes, and 0 matches none.
    trace_.push_back(op);
    return Calls() == failAt_;
}

const char *FaultyHost::Name(Op op) {
    static const char *const kNames[] = {"path description",       "open",
                                         "open in a directory",    "file description",
                                         "sequential hint",        "read",
                                         "close",                  "attribute list",
                                         "attribute get",          "attribute list by path",
                                         "attribute get by path",  "clock"};
    // Checks the number of names only; their order must follow Op by hand.
    static_assert(sizeof kNames / sizeof kNames[0] == FakeHost::kOpCount);
    return kNames[op];
}

uint32_t FaultyHost::StatPath(const char *path, HostFileInfo *info) {
    return current_->Fails(FakeHost::kStatPath) ? current_->code_ : current_->base_.statPath(path, info);
}

void FaultyHost::Opened(HostHandle handle, const char *name) {
    open_.insert(handle);
    const int flags = DescriptorFlags(handle);
    // O_RDONLY is zero on Linux, so the mode is masked and compared, not tested as a bit.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_APPEND) != 0)
        writable_.push_back(name);
}

uint32_t FaultyHost::Open(const char *path, HostHandle *handle) {
    FaultyHost &self = *current_;
    // Returns before the base call, so no descriptor exists and *handle is left unwritten.
    if (self.Fails(FakeHost::kOpen))
        return self.code_;
    const uint32_t rc = self.base_.open(path, handle);
    if (rc == 0)
        self.Opened(*handle, path);
    return rc;
}

uint32_t FaultyHost::OpenAt(int directory, const char *name, HostHandle *handle) {
    FaultyHost &self = *current_;
    if (self.Fails(FakeHost::kOpenAt))
        return self.code_;
    const uint32_t rc = self.base_.openAt(directory, name, handle);
    if (rc == 0)
        self.Opened(*handle, name);
    return rc;
}

uint32_t FaultyHost::StatFile(HostHandle handle, HostFileInfo *info) {
    return current_->Fails(FakeHost::kStatFile) ? current_->code_ : current_->base_.statFile(handle, info);
}

void FaultyHost::AdviseSequential(HostHandle handle) {
    // The result is dropped, but the call still enters the trace, so Reached and FailedOp see it.
    current_->Fails(FakeHost::kAdviseSequential);
    current_->base_.adviseSequential(handle);
}

uint32_t FaultyHost::Read(HostHandle handle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) {
    return current_->Fails(FakeHost::kRead) ? current_->code_
                                            : current_->base_.read(handle, offset, buffer, count, delivered);
}

void FaultyHost::Close(HostHandle handle) {
    current_->Fails(FakeHost::kClose);
    // The kernel may give the same number to the next open, which must then be recorded afresh.
    current_->open_.erase(handle);
    current_->base_.close(handle);
}

uint32_t FaultyHost::ListAttributes(HostHandle handle, char *names, uint32_t size, uint32_t *length) {
    return current_->Fails(FakeHost::kListAttributes) ? current_->code_
                                                      : current_->base_.listAttributes(handle, names, size, length);
}

uint32_t FaultyHost::GetAttribute(HostHandle handle, const char *name, void *value, uint32_t size, uint32_t *length) {
    return current_->Fails(FakeHost::kGetAttribute) ? current_->code_
                                                    : current_->base_.getAttribute(handle, name, value, size, length);
}

uint32_t FaultyHost::ListPathAttributes(const char *path, char *names, uint32_t size, uint32_t *length) {
    return current_->Fails(FakeHost::kListPathAttributes) ? current_->code_
                                                          : current_->base_.listPathAttributes(path, names, size, length);
}

uint32_t FaultyHost::GetPathAttribute(const char *path, const char *name, void *value, uint32_t size,
                                      uint32_t *length) {
    return current_->Fails(FakeHost::kGetPathAttribute) ? current_->code_
                                                        : current_->base_.getPathAttribute(path, name, value, size, length);
}

// Bypasses Fails, so clock readings never shift the numbers of the other calls.
int64_t FaultyHost::Now() { return current_->base_.now(); }
