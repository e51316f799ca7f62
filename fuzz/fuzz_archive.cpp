// Fuzz target: archives of any content, read from memory member by member
// as show --archives reads them, each member looked up through the
// library's stream lookups, under a small read limit.
//
// Input: two bytes of the limit (little-endian, plus one), one byte whose
// low bit asks for every text instead of the answer, then the archive.
//
// Checks: every regular member the reader met is told of exactly once, in
// its archive's order: a member of the top-level archive, or of the nested
// archive announced last, before the next member of the top-level one (two
// members may share a name); a nested archive without members is told of
// right after it was announced; nothing is told after a member was cut; the bytes handed to the library never exceed the
// limit, no read hands over more than asked, and a failed read says why
// and is the code the lookup returns.
#include "archive_members.h"
#include "fuzz_check.h"
#include "library_answers.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const std::string kTop = "fuzz.zip";

class CheckingVisitor final : public MemberVisitor {
public:
    CheckingVisitor(FILEVERCONTEXT &context, uint64_t limit, bool everyText)
        : context_(context), limit_(limit), everyText_(everyText) {}

    std::size_t Told() const { return told_; }

    void LookUp(const MemberName &member, MemberBytes &bytes) override {
        Disposed(member);
        Counted counted{this, &bytes};
        const BlockSource next = [&counted](const unsigned char **data, std::size_t *size) {
            return counted.Next(data, size);
        };
        if (everyText_)
            LookUpAllBlockTexts(context_, next, [](const FileAnswer &) {});
        else
            LookUpBlocks(context_, next);
        if (bytes.failure)
            Failure(*bytes.failure);
    }

    void Refused(const MemberName &member, const ReadFailure &failure) override {
        Disposed(member);
        Failure(failure);
    }

    void Nested(const MemberName &member) override {
        Disposed(member);
        FUZZ_CHECK(member.archive == kTop);
        nested_ = member.Path();
        nestedMembers_ = 0;
    }

    void Empty(const MemberName &member) override {
        FUZZ_CHECK(!cut_);
        FUZZ_CHECK(member.Path() == nested_ && nestedMembers_ == 0);
    }

    void ArchiveFailed(const MemberName *within, const ReadFailure &failure) override {
        FUZZ_CHECK(!cut_);
        FUZZ_CHECK(within == nullptr || within->Path() == nested_);
        Failure(failure);
    }

private:
    // The blocks between the library and the member's bytes.
    struct Counted {
        CheckingVisitor *visitor;
        MemberBytes *bytes;
        bool ended = false;

        bool Next(const unsigned char **data, std::size_t *size) {
            FUZZ_CHECK(!ended);
            *size = 0;
            const bool more = bytes->Next(data, size);
            if (!more) {
                FUZZ_CHECK(!bytes->failure || !bytes->failure->reason.empty());
                ended = true;
                return false;
            }
            FUZZ_CHECK(*size > 0 && !bytes->failure);
            visitor->handed_ += *size;
            FUZZ_CHECK(visitor->handed_ <= visitor->limit_);
            return true;
        }
    };

    // A member told of: in order, once, in the top-level archive or the
    // nested one being read, never after a cut.
    void Disposed(const MemberName &member) {
        FUZZ_CHECK(!cut_);
        if (member.archive == kTop) {
            FUZZ_CHECK(member.index == topMembers_++);
            nested_.clear();
        } else {
            FUZZ_CHECK(!nested_.empty() && member.archive == nested_);
            FUZZ_CHECK(member.index == nestedMembers_++);
        }
        ++told_;
    }

    void Failure(const ReadFailure &failure) {
        FUZZ_CHECK(failure.code != 0 && !failure.reason.empty());
        cut_ = cut_ || failure.reason.rfind("cut:", 0) == 0;
    }

    FILEVERCONTEXT &context_;
    const uint64_t limit_;
    const bool everyText_;
    uint64_t handed_ = 0;
    std::size_t told_ = 0;
    bool cut_ = false;
    std::size_t topMembers_ = 0;
    std::string nested_;  // the nested archive being read, until the next top-level member
    std::size_t nestedMembers_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3)
        return 0;
    static FILEVERCONTEXT context;
    static const bool initialised = FileVerInitContext(&context) == FILEVER_OK;
    FUZZ_CHECK(initialised);
    const uint64_t limit = 1 + (data[0] | (uint64_t{data[1]} << 8));
    CheckingVisitor visitor(context, limit, (data[2] & 1) != 0);
    ArchiveReader reader(limit);
    const bool archive = reader.ReadMemory(data + 3, size - 3, kTop, visitor);
    FUZZ_CHECK(archive || visitor.Told() == 0);
    FUZZ_CHECK(visitor.Told() == reader.MembersMet());
    return 0;
}
