#include "member_bytes.h"

#include "field_text.h"

#include <algorithm>
#include <cerrno>

// A damaged or unreadable archive or member: what could not be done, and
// libarchive's words for its last error, escaped, when it has some.
ReadFailure Damaged(const char *what, archive *a) {
    const char *words = Libarchive().archive_error_string(a);
    return {EIO, words != nullptr ? what + (": " + FieldText(words)) : what};
}

la_ssize_t ProbeMore(archive *a) {
    char byte;
    return Libarchive().archive_read_data(a, &byte, 1);
}

namespace {

// A member's bytes as a lookup is fed them: first those kept while telling
// whether it is an archive, then the rest from libarchive, block by block,
// never beyond the limit.
class MemberBlocks final : public MemberBytes {
public:
    MemberBlocks(Walk &walk, const Level &level, const char *kept, std::size_t keptSize)
        : walk_(walk), level_(level), kept_(kept), keptSize_(keptSize) {}

    bool Next(const unsigned char **data, std::size_t *size) override {
        if (failure || ended_)
            return false;
        const uint64_t left = walk_.Left();
        if (left == 0) {
            const la_ssize_t more = keptSize_ > 0 ? 1 : ProbeMore(level_.a);
            if (more > 0)
                failure = walk_.Cut();
            else if (more < 0)
                Failed(more);
            ended_ = more == 0;
            return false;
        }
        std::size_t n = 0;
        if (keptSize_ > 0) {
            n = static_cast<std::size_t>(std::min<uint64_t>(keptSize_, left));
            *data = reinterpret_cast<const unsigned char *>(kept_);
            kept_ += n;
            keptSize_ -= n;
        } else {
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, left));
            const la_ssize_t got = Libarchive().archive_read_data(level_.a, walk_.block, want);
            if (got < 0) {
                Failed(got);
                return false;
            }
            n = static_cast<std::size_t>(got);
            *data = reinterpret_cast<const unsigned char *>(walk_.block);
        }
        walk_.used += n;
        *size = n;
        ended_ = n == 0;
        return n != 0;
    }

    // The archive can be read no further.
    bool Fatal() const { return fatal_; }

private:
    void Failed(la_ssize_t code) {
        fatal_ = code == ARCHIVE_FATAL;
        failure = level_.FailureOf("cannot read member");
    }

    Walk &walk_;
    const Level &level_;
    const char *kept_;
    std::size_t keptSize_;
    bool ended_ = false;
    bool fatal_ = false;
};

}  // namespace

// The member looked up; false when its archive is to be read no further.
bool LookUpMember(Walk &walk, const Level &level, const MemberName &member, const char *kept, std::size_t keptSize) {
    MemberBlocks bytes(walk, level, kept, keptSize);
    walk.visitor.LookUp(member, bytes);
    return !walk.cut && !bytes.Fatal();
}
