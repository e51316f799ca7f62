#include "content_hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <new>
#include <stdexcept>

// The digest is fetched from libcrypto's providers once, for all the files
// this hash goes over: fetched anew for each, as EVP_sha256() is, it takes
// a lock that every worker's hash shares. A file's digest is begun at its
// first bytes or its end, so that starting over costs nothing by itself.
struct Sha256::State {
    EVP_MD *digest = nullptr;
    EVP_MD_CTX *context = nullptr;
    bool begun = false;

    void Begin() {
        if (begun)
            return;
        if (EVP_DigestInit_ex2(context, digest, nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
        begun = true;
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (state_->digest == nullptr)
        throw std::runtime_error("SHA-256 is not available");
    state_->context = EVP_MD_CTX_new();
    if (state_->context == nullptr) {
        EVP_MD_free(state_->digest);
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(state_->context);
    EVP_MD_free(state_->digest);
}

void Sha256::Reset() {
    state_->begun = false;
    size_ = 0;
}

void Sha256::Update(const void *data, std::size_t size) {
    if (size == 0)
        return;
    state_->Begin();
    EVP_DigestUpdate(state_->context, data, size);
    size_ += size;
}

ContentDigest Sha256::Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ContentDigest result;
    result.size = size_;
    state_->Begin();
    if (EVP_DigestFinal_ex(state_->context, digest, &length) == 1) {
        static constexpr char kHex[] = "0123456789abcdef";
        result.sha256.reserve(2 * length);
        for (unsigned int i = 0; i < length; ++i) {
            result.sha256 += kHex[digest[i] >> 4];
            result.sha256 += kHex[digest[i] & 15];
        }
        result.known = true;
    }
    Reset();
    return result;
}

ObservedHash::ObservedHash(FILEVERCONTEXT &context) : context_(context) {
    FileVerSetChunkObserver(&context_, Chunk, this);
}

ObservedHash::~ObservedHash() { FileVerSetChunkObserver(&context_, nullptr, nullptr); }

void ObservedHash::Begin() {
    hash_.Reset();
    ended_ = false;
    endCode_ = 0;
}

ContentDigest ObservedHash::Take() {
    ContentDigest digest = hash_.Finish();
    if (!ended_ || endCode_ != 0)
        digest.known = false;
    if (!digest.known)
        digest.sha256.clear();
    return digest;
}

void ObservedHash::Chunk(void *self, const void *data, uint32_t size, uint32_t end) {
    auto &hash = *static_cast<ObservedHash *>(self);
    if (data == nullptr) {
        hash.ended_ = true;
        hash.endCode_ = end;
        return;
    }
    hash.hash_.Update(data, size);
}
