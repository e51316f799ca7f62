// A host table for tests. It serves files from memory or passes calls on to
// the Linux host, makes a chosen call fail, lets a served file change between
// reads, and counts the files left open.
#ifndef FILEVER_TESTS_FAKE_HOST_H
#define FILEVER_TESTS_FAKE_HOST_H

#include "host_ops.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class FakeHost {
public:
    enum Op { kOpen, kRead, kClose, kOpCount };

    // Puts itself in place of the host table; the destructor restores the
    // previous one. One at a time.
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost &) = delete;
    FakeHost &operator=(const FakeHost &) = delete;

    // The nth call (from 1) of op fails with code; 0 fails none.
    void FailCall(Op op, int nth, uint32_t code);
    // Serves path from memory with these bytes; other paths go to Linux.
    void ServeFile(const std::string &path, std::string bytes);
    // Called before each read of a served file, with its bytes and the
    // offset of the read: it may grow or shrink the file.
    std::function<void(std::string &bytes, uint64_t offset)> beforeRead;

    int Calls(Op op) const { return calls_[op]; }
    int OpenFiles() const { return openFiles_; }
    // The bytes that reads delivered, in order, over all files.
    const std::string &Delivered() const { return delivered_; }

private:
    struct MemoryFile {
        std::string path;
        uint64_t offset = 0;
    };
    static uint32_t Open(const char *path, HostOpenOptions options, HostHandle *handle);
    static uint32_t Read(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered);
    static void Close(HostHandle handle);
    bool ShouldFail(Op op, uint32_t *code);

    static FakeHost *current_;
    const HostOps ops_;
    const HostOps *previous_;
    int calls_[kOpCount] = {};
    int failOp_ = -1;
    int failAt_ = 0;
    uint32_t failCode_ = 0;
    int openFiles_ = 0;
    std::map<std::string, std::string> files_;
    std::map<HostHandle, MemoryFile> open_;
    HostHandle nextHandle_ = HostHandle{1} << 40;  // never a descriptor
    std::string delivered_;
};

#endif  // FILEVER_TESTS_FAKE_HOST_H
