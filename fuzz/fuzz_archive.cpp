// Fuzz target: archives of any content, read from memory member by member
// as show --archives reads them, each member looked up through the
// library's fed lookups, under a small read limit and memory bound.
//
// Input: two bytes of the limit (little-endian, plus one), one byte whose
// low bit asks for every text instead of the answer and whose next bits
// are the depth (0 to 3), then the archive.
//
// Checks: every regular member the reader met is told of exactly once, in
// its archive's order: a member of the top-level archive, or of the nested
// archive announced last; a lookup is begun only when none is under way,
// then kept or dropped, and a dropped one is followed by Nested for the
// same member, as a kept one may be that ended (a program with an archive
// appended); a nested archive without members is told of right after it
// was announced; nothing is told after a member was cut but the archives
// that the limit stopped; the bytes handed
// to the library never exceed the limit but for sparse holes, which count
// apart; and a failure says why.
#include "archive_members.h"
#include "fuzz_check.h"
#include "library_answers.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string kTop = "fuzz.zip";

class CheckingVisitor final : public MemberVisitor {
public:
    CheckingVisitor(FILEVERCONTEXT &context, uint64_t limit, bool everyText)
        : lookup_(context), limit_(limit), everyText_(everyText) {}

    std::size_t Told() const { return told_; }

    void Begin(const MemberName *member) override {
        FUZZ_CHECK(member != nullptr && !begun_);
        Disposed(*member);
        begun_ = true;
        kept_ = false;
        begunPath_ = member->Path();
        fed_ = 0;
        lookup_.Begin(everyText_ ? [](const FileAnswer &) {} : std::function<void(const FileAnswer &)>());
    }

    void Attribute(uint32_t source, const void *value, std::size_t size) override {
        FUZZ_CHECK(begun_ && fed_ == 0 && (value != nullptr || size == 0));
        FUZZ_CHECK(source == FILEVER_SOURCE_ENHVERSION || source == FILEVER_SOURCE_VERSION);
        lookup_.Attribute(source, value, size);
    }

    bool Feed(const unsigned char *data, std::size_t size) override {
        FUZZ_CHECK(begun_ && size > 0 && data != nullptr);
        fed_ += size;
        // Holes are handed on apart from the limit, up to as many bytes.
        FUZZ_CHECK(fed_ <= 2 * limit_);
        return lookup_.Feed(data, size);
    }

    void Kept() override {
        FUZZ_CHECK(begun_ && !kept_);
        kept_ = true;
    }

    void End(const ReadFailure *failure) override {
        FUZZ_CHECK(begun_);
        begun_ = false;
        ended_ = kept_;
        lookup_.End();
        if (failure != nullptr)
            Failure(*failure);
    }

    void Drop() override {
        FUZZ_CHECK(begun_ && !kept_);
        begun_ = false;
        dropped_ = true;
    }

    void Refused(const MemberName &member, const ReadFailure &failure) override {
        FUZZ_CHECK(!begun_);
        Disposed(member);
        Failure(failure);
    }

    void Nested(const MemberName &member) override {
        FUZZ_CHECK(!begun_ && (dropped_ || ended_) && member.Path() == begunPath_);
        dropped_ = false;
        ended_ = false;
        nested_.push_back({member.Path(), 0});
    }

    void Empty(const MemberName &member) override {
        FUZZ_CHECK(!cut_ && !nested_.empty());
        FUZZ_CHECK(member.Path() == nested_.back().path && nested_.back().members == 0);
    }

    void ArchiveFailed(const MemberName *, const ReadFailure &failure) override {
        FUZZ_CHECK(!begun_);
        FUZZ_CHECK(!cut_ || failure.reason.rfind("archive read limit of ", 0) == 0);
        Failure(failure);
    }

    void Warning(const MemberName *, const MemberName *, const std::string &words, bool) override {
        FUZZ_CHECK(!words.empty());
    }

private:
    struct Open {
        std::string path;
        std::size_t members;
    };

    // A member told of: in order, once, in the top-level archive or one of
    // the nested ones being read, never after a cut.
    void Disposed(const MemberName &member) {
        FUZZ_CHECK(!cut_);
        ended_ = false;
        FUZZ_CHECK(!member.archives.empty() && member.archives[0] == kTop);
        const std::string archive = member.ArchivePath();
        // The archives read are those on the way to this member.
        while (!nested_.empty() && nested_.back().path != archive)
            nested_.pop_back();
        if (nested_.empty()) {
            FUZZ_CHECK(archive == kTop);
            FUZZ_CHECK(member.index == topMembers_++);
        } else {
            FUZZ_CHECK(member.index == nested_.back().members++);
        }
        ++told_;
    }

    void Failure(const ReadFailure &failure) {
        FUZZ_CHECK(failure.code != 0 && !failure.reason.empty());
        FUZZ_CHECK(failure.reason.back() != '\n');
        cut_ = cut_ || failure.reason.rfind("cut:", 0) == 0;
    }

    FedLookup lookup_;
    const uint64_t limit_;
    const bool everyText_;
    uint64_t fed_ = 0;
    std::size_t told_ = 0;
    bool cut_ = false;
    bool begun_ = false;
    bool kept_ = false;
    bool dropped_ = false;
    bool ended_ = false;  // the lookup of begunPath_ was kept and ended
    std::string begunPath_;
    std::size_t topMembers_ = 0;
    std::vector<Open> nested_;  // the nested archives being read, from the outside in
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
    ArchiveBounds bounds;
    bounds.limit = limit;
    bounds.depth = (data[2] >> 1) & 3;
    bounds.memory = uint64_t{1} << 20;
    ArchiveReader reader(bounds);
    const bool archive = reader.ReadMemory(data + 3, size - 3, kTop, visitor);
    FUZZ_CHECK(archive || visitor.Told() == 0);
    FUZZ_CHECK(visitor.Told() == reader.MembersMet());
    return 0;
}
