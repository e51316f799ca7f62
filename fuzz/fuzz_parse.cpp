// Version texts through the parsers and the operations built on them:
// parse, pack and unpack, compare, the prerequisite check, the shape of a
// text and the order of releases.
//
// The input holds two texts: the bytes before its first NUL, and the bytes
// after it up to the next NUL (empty when the input has no NUL). Each text
// lives in a heap block of its exact size, so a read past its NUL is caught.
#include "filever.h"
#include "fuzz_check.h"
#include "version_parsers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace {

// A caller's text, and a copy of it to tell whether an operation wrote to it.
class CallerText {
public:
    explicit CallerText(std::string_view bytes)
        : block_(std::make_unique<char[]>(bytes.size() + 1)), original_(bytes) {
        std::copy(bytes.begin(), bytes.end(), block_.get());
        block_[bytes.size()] = '\0';
    }
    const char *Get() const { return block_.get(); }
    bool Empty() const { return original_.empty(); }
    bool Unchanged() const { return std::memcmp(block_.get(), original_.c_str(), original_.size() + 1) == 0; }

private:
    std::unique_ptr<char[]> block_;
    std::string original_;
};

bool TextFieldsTerminated(const FILEVERINFO &r) {
    const std::span<const char> fields[] = {r.szVendor,       r.szDateTime,    r.szBuildMachine,
                                            r.szASDFeatureID, r.szLanguageCode, r.szCountryCode,
                                            r.szFixPakVersion, r.szFileVersion, r.szDescription};
    for (const std::span<const char> field : fields)
        if (std::memchr(field.data(), '\0', field.size()) == nullptr)
            return false;
    return true;
}

// What a record that parsed promises about its flags, level and build.
void CheckParsedRecord(const FILEVERINFO &r) {
    constexpr uint32_t kKnownFlags = FV_UNIPROCESSOR | FV_EXTENDED_FORMAT | FV_VERSTAMP_FORMAT;
    const bool extended = (r.flFlags & FV_EXTENDED_FORMAT) != 0;
    FUZZ_CHECK((r.flFlags & ~kKnownFlags) == 0);
    FUZZ_CHECK(!(r.flFlags & FV_VERSTAMP_FORMAT) || r.flFlags == FV_VERSTAMP_FORMAT);
    FUZZ_CHECK(!(r.flFlags & FV_UNIPROCESSOR) || extended);
    // Only level 1 of the extended form parses; the other forms have none.
    FUZZ_CHECK(r.ulFormatLevel == (extended ? 1u : 0u));
    // Only the extended form carries a build number.
    FUZZ_CHECK(extended || r.ulBuild == 0);
}

// Parses through the public operation into records that held different
// bytes before: a parse clears the whole record first, so both come out
// alike, and their text fields stay terminated even when the parse fails.
uint32_t ParsePublic(const CallerText &text, FILEVERINFO *record) {
    FILEVERINFO other;
    std::memset(record, 0x00, sizeof *record);
    std::memset(&other, 0xFF, sizeof other);
    const uint32_t rc = FileVerParseVersionString(text.Get(), FILEVER_INFO_LEVEL, record);
    FUZZ_CHECK(FileVerParseVersionString(text.Get(), FILEVER_INFO_LEVEL, &other) == rc);
    if (text.Empty()) {
        FUZZ_CHECK(rc == FILEVER_ERROR_MALFORMED);
        return rc;
    }
    FUZZ_CHECK(std::memcmp(record, &other, sizeof other) == 0);
    FUZZ_CHECK(TextFieldsTerminated(*record));
    FUZZ_CHECK(rc == FILEVER_OK || rc == FILEVER_ERROR_MALFORMED || rc == FILEVER_ERROR_FORMAT_LEVEL);
    if (rc == FILEVER_OK)
        CheckParsedRecord(*record);
    return rc;
}

// The packed word is made from the record that the packing's own parser
// gives, and unpacks to the reduced fields of that record.
void CheckPacking(const CallerText &text, uint32_t publicRc) {
    constexpr uint32_t kUntouched = 0x3F000000;  // bits no packed word has
    uint32_t word = kUntouched;
    const uint32_t rc = FileVerCreateModuleVersion(text.Get(), &word);
    if (text.Empty()) {
        FUZZ_CHECK(rc == FILEVER_ERROR_MALFORMED && word == kUntouched);
        return;
    }
    FILEVERINFO own;
    FUZZ_CHECK(ParseVersionString(text.Get(), &own) == rc);
    FUZZ_CHECK(rc == publicRc);
    if (rc != FILEVER_OK) {
        FUZZ_CHECK(word == kUntouched);
        return;
    }
    const uint32_t uni = (own.flFlags & FV_UNIPROCESSOR) != 0 ? FVM_UNIPROCESSOR : 0;
    FUZZ_CHECK(word == (FVM_VALID | uni | ((own.ulMajor << 16) & 0x00FF0000) | ((own.ulMinor << 5) & 0x0000FFE0) |
                        (own.ulBuild & 0x1F)));
    MODULEVERINFO unpacked{};
    FUZZ_CHECK(FileVerParseModuleVersion(word, FILEVER_INFO_LEVEL, &unpacked) == FILEVER_OK);
    FUZZ_CHECK(unpacked.flFlags == (FVM_VALID | uni));
    FUZZ_CHECK(unpacked.ulMajor == own.ulMajor % 256);
    FUZZ_CHECK(unpacked.ulMinor == own.ulMinor % 2048);
    FUZZ_CHECK(unpacked.ulBuild == own.ulBuild % 32);
}

constexpr uint32_t kOrderBits = FVC_MAJOR_LOWER | FVC_MINOR_LOWER | FVC_BUILD_NOT_HIGHER;

struct Parsed {
    const CallerText &text;
    uint32_t rc;
    const FILEVERINFO &record;
};

// Compares first with second, then runs the prerequisite check on the same
// pair; returns the comparison's word (0 when a text was refused).
uint32_t CheckComparison(const Parsed &first, const Parsed &second) {
    const uint32_t expectedRc = first.rc != FILEVER_OK ? first.rc : second.rc;
    uint32_t result = 0xFFFFFFFF;
    FUZZ_CHECK(FileVerCompareVersions(first.text.Get(), second.text.Get(), &result) == expectedRc);
    uint32_t prerequisite = 0xFFFFFFFF;
    FUZZ_CHECK(BaseModuleDependencyCheckPrerequisite(first.text.Get(), second.text.Get(), &prerequisite) ==
               expectedRc);
    if (expectedRc != FILEVER_OK) {
        FUZZ_CHECK(result == 0 && prerequisite == 0);
        return 0;
    }
    // Nothing below bit 28, and at most one of the three order bits.
    const uint32_t order = result & kOrderBits;
    FUZZ_CHECK((result & 0x0FFFFFFF) == 0);
    FUZZ_CHECK((order & (order - 1)) == 0);
    FUZZ_CHECK(!(result & FVC_VENDOR_DIFFERS) || second.record.szVendor[0] != '\0');
    const bool buildsEqual = first.record.ulBuild == second.record.ulBuild;
    FUZZ_CHECK(prerequisite ==
               ((result & FVC_BUILD_NOT_HIGHER) && buildsEqual ? result & ~FVC_BUILD_NOT_HIGHER : result));
    return result;
}

void CheckSelfComparison(const CallerText &text) {
    uint32_t result = 0;
    FUZZ_CHECK(FileVerCompareVersions(text.Get(), text.Get(), &result) == FILEVER_OK);
    FUZZ_CHECK(result == FVC_BUILD_NOT_HIGHER);
    FUZZ_CHECK(BaseModuleDependencyCheckPrerequisite(text.Get(), text.Get(), &result) == FILEVER_OK);
    FUZZ_CHECK(result == 0);
}

// The shape of a text: the parse's code, a form that agrees with the
// record's flags, and a revision and third part that lie in the text, the
// third part's digits without leading zeros inside the revision. Returns
// the third part, for the order of releases to be checked against.
std::string_view CheckShape(const Parsed &parsed) {
    FILEVERSHAPE shape;
    std::memset(&shape, 0xA5, sizeof shape);
    FUZZ_CHECK(FileVerGetVersionShape(parsed.text.Get(), &shape) == parsed.rc);
    if (parsed.rc != FILEVER_OK) {
        FUZZ_CHECK(shape.ulForm == 0xA5A5A5A5u);
        return {};
    }
    const std::string_view text(parsed.text.Get());
    const uint32_t flags = parsed.record.flFlags;
    FUZZ_CHECK(((flags & FV_EXTENDED_FORMAT) != 0) == (shape.ulForm == FILEVER_FORM_EXTENDED));
    FUZZ_CHECK(((flags & FV_VERSTAMP_FORMAT) != 0) == (shape.ulForm == FILEVER_FORM_VERSTAMP));
    FUZZ_CHECK(shape.ulForm >= FILEVER_FORM_SIGNATURE && shape.ulForm <= FILEVER_FORM_NUMBER);
    FUZZ_CHECK(shape.ulRevisionOffset <= text.size() && shape.cchRevision <= text.size() - shape.ulRevisionOffset);
    FUZZ_CHECK(shape.cchRevision != 0 || shape.ulRevisionOffset == 0);
    if (shape.cchThird == 0) {
        FUZZ_CHECK(shape.ulThirdOffset == 0);
        return {};
    }
    FUZZ_CHECK(shape.ulForm != FILEVER_FORM_VERSTAMP);
    FUZZ_CHECK(shape.ulThirdOffset >= shape.ulRevisionOffset &&
               shape.ulThirdOffset + uint64_t{shape.cchThird} <= uint64_t{shape.ulRevisionOffset} + shape.cchRevision);
    const std::string_view third = text.substr(shape.ulThirdOffset, shape.cchThird);
    FUZZ_CHECK(third.front() != '0');
    FUZZ_CHECK(std::all_of(third.begin(), third.end(), [](char c) { return c >= '0' && c <= '9'; }));
    return third;
}

// Two versions of the same major, minor and build order as releases by
// their third parts, as the shape gives them: by value.
void CheckReleaseOrder(const Parsed &a, std::string_view thirdA, const Parsed &b, std::string_view thirdB) {
    if (a.rc != FILEVER_OK || b.rc != FILEVER_OK || a.record.ulMajor != b.record.ulMajor ||
        a.record.ulMinor != b.record.ulMinor || a.record.ulBuild != b.record.ulBuild)
        return;
    int32_t order = 2;
    FUZZ_CHECK(FileVerCompareReleases(&a.record, a.text.Get(), &b.record, b.text.Get(), &order) == FILEVER_OK);
    const int byValue = thirdA.size() != thirdB.size() ? (thirdA.size() < thirdB.size() ? -1 : 1)
                                                       : (thirdA < thirdB ? -1 : thirdA > thirdB ? 1 : 0);
    FUZZ_CHECK(order == byValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t nul = input.find('\0');
    const CallerText first(input.substr(0, nul));
    const CallerText second(nul == std::string_view::npos ? std::string_view{}
                                                          : input.substr(nul + 1, input.find('\0', nul + 1) - nul - 1));

    FILEVERINFO firstRecord;
    FILEVERINFO secondRecord;
    const Parsed a{first, ParsePublic(first, &firstRecord), firstRecord};
    const Parsed b{second, ParsePublic(second, &secondRecord), secondRecord};
    CheckPacking(first, a.rc);
    CheckPacking(second, b.rc);

    // The versions are ordered by major, minor and build: of two texts that
    // parse, at least one is not higher than the other, and both are so only
    // when the two versions are equal.
    const uint32_t ab = CheckComparison(a, b);
    const uint32_t ba = CheckComparison(b, a);
    if (a.rc == FILEVER_OK && b.rc == FILEVER_OK) {
        FUZZ_CHECK(((ab | ba) & kOrderBits) != 0);
        FUZZ_CHECK(!((ab & kOrderBits) && (ba & kOrderBits)) ||
                   ((ab & kOrderBits) == FVC_BUILD_NOT_HIGHER && (ba & kOrderBits) == FVC_BUILD_NOT_HIGHER));
    }
    CheckReleaseOrder(a, CheckShape(a), b, CheckShape(b));
    if (a.rc == FILEVER_OK)
        CheckSelfComparison(first);
    if (b.rc == FILEVER_OK)
        CheckSelfComparison(second);

    FUZZ_CHECK(first.Unchanged() && second.Unchanged());
    return 0;
}
