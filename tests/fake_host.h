// A host table for tests. It serves files (and their attributes) from memory
// or passes calls on to the Linux host, makes chosen calls fail, lets a
// served file change between reads, and counts the files left open.
#ifndef FILEVER_TESTS_FAKE_HOST_H
#define FILEVER_TESTS_FAKE_HOST_H

#include "host_ops.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Fetches attribute values for a reply list (see AttributeFetch) from a
// std::map<std::string, std::string> of names to values passed as context.
uint32_t FetchFromMap(void *context, const char *name, unsigned char *dest, uint32_t room, uint32_t *length);

class FakeHost {
public:
    enum Op {
        kTestPath,
        kApplicationType,
        kOpen,
        kRead,
        kMovePosition,
        kClose,
        kQueryFileAttributes,
        kQueryPathAttributeSize,
        kQueryPathAttributes,
        kOpCount
    };

    // Puts itself in place of the host table; the destructor restores the
    // previous one. One at a time.
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost &) = delete;
    FakeHost &operator=(const FakeHost &) = delete;

    // The nth call (from 1) of op fails with code. Several calls may be
    // chosen; a close that is chosen is only counted.
    void FailCall(Op op, int nth, uint32_t code);
    // Serves path from memory with these bytes; other paths go to Linux.
    void ServeFile(const std::string &path, std::string bytes);
    // Gives a served file an attribute (name without "user.").
    void ServeAttribute(const std::string &path, const std::string &name, std::string value);
    // Called before each read of a served file, with its bytes and the
    // offset of the read: it may grow or shrink the file.
    std::function<void(std::string &bytes, uint64_t offset)> beforeRead;
    // Reads of served files deliver at most this many bytes each (0: all
    // asked for).
    uint32_t maxDelivery = 0;

    int Calls(Op op) const { return calls_[op]; }
    int OpenFiles() const { return openFiles_; }
    // The bytes that reads delivered, in order, over all files.
    const std::string &Delivered() const { return delivered_; }
    // The options of the last open.
    HostOpenOptions LastOpenOptions() const { return lastOptions_; }
    // The size passed with the last attribute query, and the room its reply
    // list was given.
    uint32_t LastQuerySize() const { return lastQuerySize_; }
    uint32_t LastReplyRoom() const { return lastReplyRoom_; }

private:
    struct Served {
        std::string bytes;
        std::map<std::string, std::string> attributes;
    };
    struct MemoryFile {
        std::string path;
        uint64_t offset = 0;
    };
    struct Failure {
        Op op;
        int nth;
        uint32_t code;
    };
    static uint32_t TestPath(const char *path);
    static uint32_t ApplicationType(const char *path, uint32_t *type);
    static uint32_t Open(const char *path, HostOpenOptions options, HostHandle *handle);
    static uint32_t Read(HostHandle handle, void *buffer, uint32_t count, uint32_t *delivered);
    static uint32_t MovePosition(HostHandle handle, uint64_t offset);
    static void Close(HostHandle handle);
    static uint32_t QueryFileAttributes(HostHandle handle, EAOP2 *query, uint32_t querySize);
    static uint32_t QueryPathAttributeSize(const char *path, uint32_t *size);
    static uint32_t QueryPathAttributes(const char *path, EAOP2 *query, uint32_t querySize);
    uint32_t AnswerFromMemory(Served &file, EAOP2 *query, uint32_t querySize);
    bool ShouldFail(Op op, uint32_t *code);
    Served *Find(const std::string &path);

    static FakeHost *current_;
    const HostOps ops_;
    const HostOps *previous_;
    int calls_[kOpCount] = {};
    std::vector<Failure> failures_;
    int openFiles_ = 0;
    std::map<std::string, Served> files_;
    std::map<HostHandle, MemoryFile> open_;
    HostHandle nextHandle_ = HostHandle{1} << 40;  // never a descriptor
    std::string delivered_;
    HostOpenOptions lastOptions_{};
    uint32_t lastQuerySize_ = 0;
    uint32_t lastReplyRoom_ = 0;
};

#endif  // FILEVER_TESTS_FAKE_HOST_H
