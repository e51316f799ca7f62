/*
 * Opens and describes the file of a lookup, then answers reads from its buffered head where it can
 * and from the host for the rest. The head shares cBuf_ with the final pass for the observer, so
 * that pass comes last and overwrites it. ReadHead and ReadAt do not report to the observer; bytes
 * reach it through Saw, which moves observed_ forward. OpenForLookup and OpenForLookupAt put the
 * context's checks before the open and gain access after it.
 */
#include "lookup_file.h"

#include "context.h"

#include <algorithm>
#include <cstring>
#include <string_view>

uint32_t LookupFile::Open(const char *path) { return Described(file_.Open(path)); }

uint32_t LookupFile::OpenAt(int directory, const char *name) { return Described(file_.OpenAt(directory, name)); }

uint32_t LookupFile::Described(uint32_t opened) {
    if (opened != 0)
        return opened;
    uint32_t rc = file_.Stat(&info_);
    if (rc == 0 && !info_.regular)
        rc = info_.directory ? kHostIsDirectory : kHostNotRegular;
    if (rc != 0)
        file_.Close();
    return rc;
}

uint32_t LookupFile::ReadHead() {
    if (headRead_)
        return 0;
    uint32_t delivered = 0;
    if (const uint32_t rc = file_.ReadAt(0, cBuf_, kReadChunkSize, &delivered); rc != 0)
        return rc;
    // Set even when no byte came, so an empty file is not read again.
    headRead_ = true;
    headSize_ = delivered;
    return 0;
}

uint32_t LookupFile::ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) {
    uint32_t taken = 0;
    if (headRead_ && offset < headSize_) {
        taken = static_cast<uint32_t>(std::min<uint64_t>(count, headSize_ - offset));
        std::memcpy(dest, cBuf_ + offset, taken);
    }
    // With a whole file of 100 bytes in the head, 20 bytes asked for at 90 give 10 without a host
    // call. A file whose size is told as 0 never counts as whole, so the host is asked.
    if (taken == count || (HeadIsWholeFile() && offset + taken >= headSize_)) {
        *delivered = taken;
        return 0;
    }
    uint32_t rest = 0;
    if (const uint32_t rc = file_.ReadFullyAt(offset + taken, static_cast<unsigned char *>(dest) + taken,
                                              count - taken, &rest);
        rc != 0) {
        *delivered = 0;
        return rc;
    }
    *delivered = taken + rest;
    return 0;
}

void LookupFile::Saw(uint64_t offset, const void *data, std::size_t size) {
    // Bytes beyond a gap are passed over, as the observer needs them in order; FinishObserving
    // reads them later. With observed_ at 100, 80 bytes from offset 60 hand over the last 40 and
    // move it to 140.
    if (observer_ == nullptr || offset > observed_ || offset + size <= observed_)
        return;
    const auto *bytes = static_cast<const unsigned char *>(data) + (observed_ - offset);
    std::size_t left = offset + size - observed_;
    observed_ += left;
    while (left > 0) {
        const auto part = static_cast<uint32_t>(std::min<std::size_t>(left, UINT32_MAX));
        observer_(observerUser_, bytes, part, 0);
        bytes += part;
        left -= part;
    }
}

void LookupFile::FinishObserving() {
    if (observer_ == nullptr)
        return;
    // Must precede the loop, which overwrites cBuf_.
    if (headRead_)
        Saw(0, cBuf_, headSize_);
    ReleaseHead();
    // Read to the end of what the file holds now, whatever its size said.
    uint32_t code = 0;
    for (;;) {
        uint32_t delivered = 0;
        if (const uint32_t rc = file_.ReadFullyAt(observed_, cBuf_, kReadChunkSize, &delivered); rc != 0) {
            code = rc;
            break;
        }
        if (delivered == 0)
            break;
        Saw(observed_, cBuf_, delivered);
    }
    // A null chunk marks the end and carries the code of a failed read, or 0.
    observer_(observerUser_, nullptr, 0, code);
    observer_ = nullptr;
}

bool LookupFile::MayHaveAttribute(std::string_view name) {
    if (names_ == Names::kNotAsked) {
        uint32_t used = 0;
        // A failed listing, such as one longer than nameList_, is not tried again; each name then
        // counts as possibly present.
        names_ = file_.ListAttributes(nameList_, sizeof nameList_, &used) == 0 ? Names::kListed : Names::kUnknown;
        nameListLength_ = used;
    }
    if (names_ != Names::kListed)
        return true;
    for (std::size_t at = 0; at < nameListLength_;) {
        const std::size_t n = strnlen(nameList_ + at, nameListLength_ - at);
        if (std::string_view(nameList_ + at, n) == name)
            return true;
        at += n + 1;
    }
    return false;
}

uint32_t LookupFile::GetAttribute(const char *name, void *value, uint32_t size, uint32_t *length) {
    if (!MayHaveAttribute(name)) {
        *length = 0;
        return 0;
    }
    return file_.GetAttribute(name, value, size, length);
}

namespace {

// The refusals of OpenForLookup, in their order, around the open given.
template <typename Open>
uint32_t OpenChecked(ContextState &context, const char *name, bool hasRoom, Open open) {
    if (context.enumerating)
        return FILEVER_ERROR_BAD_CONTEXT;
    if (!NamesSomething(name))
        return FILEVER_ERROR_BAD_PATH;
    if (!hasRoom)
        return FILEVER_ERROR_BUFFER_SIZE;
    // The host's own code is dropped here: any failed open becomes a bad path.
    if (open() != 0)
        return FILEVER_ERROR_BAD_PATH;
    GainAccess(context);
    return FILEVER_OK;
}

}  // namespace

uint32_t OpenForLookup(ContextState &context, const char *path, bool hasRoom, LookupFile &file) {
    return OpenChecked(context, path, hasRoom, [&] { return file.Open(path); });
}

uint32_t OpenForLookupAt(ContextState &context, int directory, const char *name, bool hasRoom, LookupFile &file) {
    return OpenChecked(context, name, hasRoom, [&] { return file.OpenAt(directory, name); });
}
