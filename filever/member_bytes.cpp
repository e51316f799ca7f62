#include "member_bytes.h"

#include "archive_library.h"
#include "field_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// The zeros that stand for a sparse hole, handed on a piece at a time.
constexpr std::size_t kZerosSize = 64 * 1024;
const unsigned char kZeros[kZerosSize] = {};

}  // namespace

std::string LibarchiveWords(archive *a) {
    const char *words = Libarchive().archive_error_string(a);
    if (words == nullptr)
        return "";
    std::string_view text(words);
    // Some of libarchive's messages end with a line break, or a space.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return FieldText(text);
}

ReadFailure Damaged(const char *what, archive *a) {
    const std::string words = LibarchiveWords(a);
    return {EIO, words.empty() ? what : what + (": " + words)};
}

ReadFailure Level::FailureOf(const char *what) const {
    if (source != nullptr && source->failure)
        return *source->failure;
    return Damaged(what, a);
}

void MemberBlocks::Failed(int code) {
    fatal_ = code == ARCHIVE_FATAL;
    failure = level_.FailureOf("cannot read member");
}

// The next block from libarchive, or false at the member's end or on a
// failure.
bool MemberBlocks::Fetch() {
    const void *data = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = Libarchive().archive_read_data_block(level_.a, &data, &size, &offset);
    if (r == ARCHIVE_EOF) {
        ended_ = true;
        return false;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        Failed(r);
        return false;
    }
    if (r == ARCHIVE_WARN)
        warning_ = LibarchiveWords(level_.a);
    block_ = static_cast<const unsigned char *>(data);
    blockSize_ = size;
    blockAt_ = offset;
    // A block that goes back over bytes already given is given from where
    // they end.
    if (blockAt_ < at_) {
        const auto over = static_cast<std::size_t>(std::min<int64_t>(at_ - blockAt_, static_cast<int64_t>(size)));
        block_ += over;
        blockSize_ -= over;
        blockAt_ += static_cast<int64_t>(over);
    }
    return true;
}

bool MemberBlocks::Next(const unsigned char **data, std::size_t *size) {
    if (failure || ended_)
        return false;
    while (blockSize_ == 0 || blockAt_ > at_) {
        if (blockSize_ == 0 && blockAt_ <= at_ && !Fetch())
            return false;
        if (blockAt_ > at_) {
            // A sparse hole: zeros, which cost no decompression and are
            // counted apart from the bytes read.
            if (walk_.holes >= walk_.bounds.limit) {
                failure = walk_.Cut();
                return false;
            }
            const auto n = static_cast<std::size_t>(
                std::min<uint64_t>({static_cast<uint64_t>(blockAt_ - at_), kZerosSize, walk_.bounds.limit - walk_.holes}));
            walk_.holes += n;
            at_ += static_cast<int64_t>(n);
            *data = kZeros;
            *size = n;
            return true;
        }
    }
    if (walk_.Left() == 0) {
        failure = walk_.Cut();
        return false;
    }
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(blockSize_, walk_.Left()));
    *data = block_;
    *size = n;
    block_ += n;
    blockSize_ -= n;
    blockAt_ += static_cast<int64_t>(n);
    at_ += static_cast<int64_t>(n);
    walk_.used += n;
    level_.counted += n;
    return true;
}

bool MemberBlocks::Peek() {
    if (blockSize_ == 0 && !ended_ && !failure)
        Fetch();
    return !failure;
}

bool MemberBlocks::Drain() {
    if (failure)
        return false;
    while (!ended_) {
        if (blockSize_ > 0) {
            if (blockSize_ > walk_.Left()) {
                walk_.used = walk_.bounds.limit;
                failure = walk_.Cut();
                return false;
            }
            walk_.used += blockSize_;
            level_.counted += blockSize_;
            blockSize_ = 0;
        }
        if (!Fetch())
            return !failure;
    }
    return true;
}

bool StreamBlocks::Next(const unsigned char **data, std::size_t *size) {
    while (!ended_ && !failure) {
        const ssize_t n = read(fd_, buffer_.get(), kBlockSize);
        if (n > 0) {
            *data = buffer_.get();
            *size = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0)
            ended_ = true;
        else if (errno != EINTR)
            failure = ReadFailure{static_cast<uint32_t>(errno), std::string("cannot read: ") + std::strerror(errno)};
    }
    return false;
}

la_ssize_t NestedSource::Next(archive *inner, const void **block) {
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    if (!blocks_.Next(&data, &size)) {
        if (!blocks_.failure)
            return 0;
        Libarchive().archive_set_error(inner, static_cast<int>(blocks_.failure->code), "%s", blocks_.failure->reason.c_str());
        return ARCHIVE_FATAL;
    }
    Feed(data, size);
    *block = data;
    return static_cast<la_ssize_t>(size);
}
