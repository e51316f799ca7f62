// A host table for tests. It serves files (and their attributes) from memory
// or passes calls on to the Linux host, makes chosen calls fail, lets a
// served file change between reads, and counts the files left open. It is
// not safe for concurrent calls: its files, counts and failures are
// unguarded.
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
        kStatPath,
        kOpen,
        kOpenAt,
        kStatFile,
        kAdviseSequential,
        kRead,
        kClose,
        kListAttributes,
        kGetAttribute,
        kListPathAttributes,
        kGetPathAttribute,
        kNow,
        kOpCount
    };

    // Puts itself in place of the host table; the destructor restores the
    // previous one. One at a time.
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost &) = delete;
    FakeHost &operator=(const FakeHost &) = delete;

    // The nth call (from 1) of op fails with code. Several calls may be
    // chosen; a close or hint that is chosen is only counted.
    void FailCall(Op op, int nth, uint32_t code);
    // Serves path from memory with these bytes; other paths go to Linux, as
    // do all names relative to a directory.
    void ServeFile(const std::string &path, std::string bytes);
    // Gives a served file an attribute (name without "user.").
    void ServeAttribute(const std::string &path, const std::string &name, std::string value);
    // Called before each read of a served file, with its bytes and the
    // offset of the read: it may grow or shrink the file.
    std::function<void(std::string &bytes, uint64_t offset)> beforeRead;
    // Called before a served file's path is described, with its bytes (and
    // offset 0): it may change the file, as a writer between two lookups.
    std::function<void(std::string &bytes, uint64_t offset)> beforeStatPath;
    // Reads of served files deliver at most this many bytes each (0: all
    // asked for).
    uint32_t maxDelivery = 0;
    // The modification and change times of served files (0: a count of
    // their changes, always older than the clock).
    int64_t fileTimesNs = 0;

    int Calls(Op op) const { return calls_[op]; }
    int OpenFiles() const { return openFiles_; }
    // The bytes that reads delivered, in order, over all files.
    const std::string &Delivered() const { return delivered_; }
    // The room given for the value in the last attribute read of a served
    // file.
    uint32_t LastValueRoom() const { return lastValueRoom_; }

private:
    struct Served {
        std::string bytes;
        std::map<std::string, std::string> attributes;
        uint64_t inode = 0;
        int64_t version = 1;  // stands for its times; grows with every change
    };
    struct Failure {
        Op op;
        int nth;
        uint32_t code;
    };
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
    void Describe(const Served &file, HostFileInfo *info) const;
    static uint32_t ListFrom(const Served &file, char *names, uint32_t size, uint32_t *length);
    uint32_t GetFrom(const Served &file, const char *name, void *value, uint32_t size, uint32_t *length);
    bool ShouldFail(Op op, uint32_t *code);
    Served *Find(const std::string &path);
    Served *Opened(HostHandle handle);

    static FakeHost *current_;
    const HostOps ops_;
    const HostOps *previous_;
    int calls_[kOpCount] = {};
    std::vector<Failure> failures_;
    int openFiles_ = 0;
    std::map<std::string, Served> files_;
    std::map<HostHandle, std::string> open_;  // served files open, by handle
    HostHandle nextHandle_ = HostHandle{1} << 40;  // never a descriptor
    std::string delivered_;
    uint32_t lastValueRoom_ = 0;
};

#endif  // FILEVER_TESTS_FAKE_HOST_H
