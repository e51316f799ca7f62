// A host table that makes one chosen call fail. Every call is passed on to
// another table (the Linux one by default) except the chosen one: the k-th
// call of any operation, counted from 1 over all operations but the clock,
// which answers a given code once without being made. A chosen close or
// hint is still made, as neither can fail visibly (a failing close on Linux
// still releases the descriptor).
//
// It is not safe for concurrent calls: its count and trace are unguarded.
//
// It also keeps the handles that the table below opened until they are
// closed, and checks the access mode of every descriptor opened, so that a
// file left open or opened for more than reading is seen.
#ifndef FILEVER_TESTS_FAULTY_HOST_H
#define FILEVER_TESTS_FAULTY_HOST_H

#include "fake_host.h"
#include "host_ops.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class FaultyHost {
public:
    using Op = FakeHost::Op;

    // Puts itself in place of the host table; the destructor restores the
    // previous one. One at a time.
    explicit FaultyHost(const HostOps &base = kLinuxHostOps);
    ~FaultyHost();
    FaultyHost(const FaultyHost &) = delete;
    FaultyHost &operator=(const FaultyHost &) = delete;

    // Starts counting again: call number `call` fails once with `code`
    // (0: none does).
    void FailCall(int call, uint32_t code);

    int Calls() const { return static_cast<int>(trace_.size()); }
    // The operations called, in order.
    const std::vector<Op> &Trace() const { return trace_; }
    // The chosen call was made, and failed.
    bool Reached() const { return failAt_ != 0 && Calls() >= failAt_; }
    Op FailedOp() const { return trace_.at(static_cast<std::size_t>(failAt_ - 1)); }
    std::size_t OpenFiles() const { return open_.size(); }
    // Descriptors that were opened with more than read access, as the
    // kernel reports their mode.
    const std::vector<std::string> &WritableOpens() const { return writable_; }

    static const char *Name(Op op);

private:
    // Counts a call of op; true when it is the one to fail.
    bool Fails(Op op);
    // Keeps a handle that an open gave, and notes one with more than read
    // access under name.
    void Opened(HostHandle handle, const char *name);

    static uint32_t StatPath(const char *path, HostFileInfo *info);
    static uint32_t Open(const char *path, HostHandle *handle);
    static uint32_t OpenAt(int directory, const char *name, HostHandle *handle);
    static uint32_t StatFile(HostHandle handle, HostFileInfo *info);
    static void AdviseSequential(HostHandle handle);
    static uint32_t Read(HostHandle handle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered);
    static void Close(HostHandle handle);
    static uint32_t ListAttributes(HostHandle handle, char *names, uint32_t size, uint32_t *length);
    static uint32_t GetAttribute(HostHandle handle, const char *name, void *value, uint32_t size, uint32_t *length);
    static uint32_t ListPathAttributes(const char *path, char *names, uint32_t size, uint32_t *length);
    static uint32_t GetPathAttribute(const char *path, const char *name, void *value, uint32_t size,
                                     uint32_t *length);
    static int64_t Now();

    static FaultyHost *current_;
    const HostOps &base_;
    const HostOps ops_;
    const HostOps *previous_;
    int failAt_ = 0;
    uint32_t code_ = 0;
    std::vector<Op> trace_;
    std::set<HostHandle> open_;
    std::vector<std::string> writable_;
};

#endif  // FILEVER_TESTS_FAULTY_HOST_H
