// A file's SHA-256 and size, for show --hash and diff: computed from the
// bytes the lookup reads anyway (the library's chunk observer for files, the
// blocks of an archive's member), so that no file is read twice.
#ifndef FILEVER_COMMAND_CONTENT_HASH_H
#define FILEVER_COMMAND_CONTENT_HASH_H

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What the hash of a file or member came to.
struct ContentDigest {
    bool known = false;   // every byte was hashed
    uint64_t size = 0;    // the bytes hashed
    std::string sha256;   // 64 lower-case hex digits, when known
};

// SHA-256 over bytes that come in pieces, with libcrypto's EVP interface.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // Starts over for another file.
    void Reset();
    void Update(const void *data, std::size_t size);
    // The digest of the bytes since Reset, and their count.
    ContentDigest Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
    uint64_t size_ = 0;
};

// Hashes the bytes of every file the context's lookups open, as the library
// hands them over (FileVerSetChunkObserver), while it lives.
class ObservedHash {
public:
    explicit ObservedHash(FILEVERCONTEXT &context);
    ~ObservedHash();
    ObservedHash(const ObservedHash &) = delete;
    ObservedHash &operator=(const ObservedHash &) = delete;

    // Before a lookup: forget the last file.
    void Begin();
    // After it: the file's digest; not known when a read failed or the file
    // did not open.
    ContentDigest Take();

private:
    static void Chunk(void *self, const void *data, uint32_t size, uint32_t end);

    FILEVERCONTEXT &context_;
    Sha256 hash_;
    bool ended_ = false;
    uint32_t endCode_ = 0;
};

#endif  // FILEVER_COMMAND_CONTENT_HASH_H
