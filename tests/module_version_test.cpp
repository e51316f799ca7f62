// Packing signatures into module version words and back, and comparing two
// signatures.
#include "filever.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Its U field and build 7 set the uniprocessor flag and the build bits, which a short signature
// leaves clear.
constexpr const char *kExtendedUni127 = "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 BLD01:F:EN:US:7:U:@@ x";

// The expected words hold the valid flag in bit 31, uniprocessor in bit 30, the major number in
// bits 16 to 23, the minor in 5 to 15 and the build in 0 to 4. For 14.056 that is 0x0E in the
// major byte and 56 * 32 = 0x700. Larger numbers keep their low bits: 300 becomes 44, 3000 becomes
// 952 and build 40 becomes 8.
TEST(CreateModuleVersion, PacksEveryForm) {
    struct Case {
        const char *text;
        uint32_t word;
    } const cases[] = {
        {"@#ACME:14.056#@Driver", 0x800E0700u},  // 14, 56, no build
        {kExtendedUni127, 0xC0010047u},           // uniprocessor, 1, 2, build 7
        {"@#ACME:300.3000#@##1##Thu Oct 05 14:51:59 2000 M::::40::@@d", 0x802C7708u},  // 44, 952, 8
        {"VerStamp: requester 5.7 built today", 0x800500E0u},
        {"3.7 extra text", 0x800300E0u},
        {"@#ACME:-1.0#@wraps", 0x80FF0000u},  // the two's complement keeps its low bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t word = 0;
        EXPECT_EQ(FileVerCreateModuleVersion(c.text, &word), FILEVER_OK);
        EXPECT_EQ(word, c.word);
    }
}

TEST(CreateModuleVersion, RefusesWithoutTouchingTheWord) {
    struct Case {
        const char *text;
        uint32_t code;
    } const cases[] = {
        {nullptr, FILEVER_ERROR_MALFORMED},
        {"", FILEVER_ERROR_MALFORMED},
        {"@#ACME:no digits here", FILEVER_ERROR_MALFORMED},
        {"@#ACME:1.2#@##3##Thu Oct 05 14:51:59 2000 M:::::::@@d", FILEVER_ERROR_FORMAT_LEVEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // A recognisable value, so that a write on the way to a refusal would show.
        uint32_t word = 0x12345678u;
        EXPECT_EQ(FileVerCreateModuleVersion(c.text, &word), c.code);
        EXPECT_EQ(word, 0x12345678u);
    }
    // A missing word pointer asks for nothing: success, nothing parsed.
    EXPECT_EQ(FileVerCreateModuleVersion("not a signature", nullptr), FILEVER_OK);
}

// Full fields give the largest numbers, 255, 2047 and 31. The word 0xBF000000 sets bits 24 to 29
// beside the valid flag, and none of them may reach the record.
TEST(ParseModuleVersion, UnpacksFieldsAndIgnoresReservedBits) {
    struct Case {
        uint32_t word;
        MODULEVERINFO info;
    } const cases[] = {
        {0x800E0700u, {FVM_VALID, 14, 56, 0}},
        {0xFFFFFFFFu, {FVM_VALID | FVM_UNIPROCESSOR, 255, 2047, 31}},
        {0xBF000000u, {FVM_VALID, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // The fields start nonzero, so the expected zeros prove that the call wrote them.
        MODULEVERINFO info{1, 2, 3, 4};
        ASSERT_EQ(FileVerParseModuleVersion(c.word, FILEVER_INFO_LEVEL, &info), FILEVER_OK);
        EXPECT_EQ(info.flFlags, c.info.flFlags);
        EXPECT_EQ(info.ulMajor, c.info.ulMajor);
        EXPECT_EQ(info.ulMinor, c.info.ulMinor);
        EXPECT_EQ(info.ulBuild, c.info.ulBuild);
    }
}

TEST(ParseModuleVersion, RefusesWithoutTouchingTheRecord) {
    MODULEVERINFO info{1, 2, 3, 4};
    // Bit 30 is set but bit 31 is not: without the valid flag the remaining bits count for
    // nothing.
    EXPECT_EQ(FileVerParseModuleVersion(0x400E0700u, 1, &info), FILEVER_ERROR_NOT_FOUND);
    EXPECT_EQ(FileVerParseModuleVersion(0, 1, &info), FILEVER_ERROR_NOT_FOUND);
    EXPECT_EQ(FileVerParseModuleVersion(0x800E0700u, 2, &info), FILEVER_ERROR_INFO_LEVEL);
    EXPECT_EQ(FileVerParseModuleVersion(0x800E0700u, 0, &info), FILEVER_ERROR_INFO_LEVEL);
    // The first and last fields still hold their starting values after four refusals.
    EXPECT_EQ(info.flFlags, 1u);
    EXPECT_EQ(info.ulBuild, 4u);
    EXPECT_EQ(FileVerParseModuleVersion(0x800E0700u, 1, nullptr), FILEVER_ERROR_BUFFER_SIZE);
}

// The numbers 1, 2 and 7 fit their 8, 11 and 5 bits, so they come back unchanged.
TEST(ModuleVersion, RoundTripKeepsReducedNumbers) {
    uint32_t word = 0;
    ASSERT_EQ(FileVerCreateModuleVersion(kExtendedUni127, &word), FILEVER_OK);
    MODULEVERINFO info{};
    ASSERT_EQ(FileVerParseModuleVersion(word, 1, &info), FILEVER_OK);
    EXPECT_EQ(info.flFlags, FVM_VALID | FVM_UNIPROCESSOR);
    EXPECT_EQ(info.ulMajor, 1u);
    EXPECT_EQ(info.ulMinor, 2u);
    EXPECT_EQ(info.ulBuild, 7u);
}

// An extended signature of vendor V, revision R and build B.
std::string Extended(const char *vendor, const char *revision, const char *build) {
    // The blank ahead of the build is part of the case: the build must still be read, or 7 against
    // 5 would compare as equal.
    return std::string("@#") + vendor + ":" + revision + "#@##1##Thu Oct 05 14:51:59 2000 M:::: " + build +
           "::@@desc";
}

// Bit 31 tells of a differing vendor, bit 30 of a lower major number, bit 29 of a lower minor and
// bit 28 concerns the build. The first number that differs decides, and the vendor bit is added
// independently. The operations part on equal builds: the comparison sets bit 28 for a build lower
// or equal, the prerequisite check just for a lower one. A vendor lacking in the second text is no
// difference, but one lacking in the first is.
TEST(CompareVersions, ResultWordsOfBothOperations) {
    struct Case {
        std::string first, second;
        uint32_t compare, prerequisite;
    } const cases[] = {
        {"@#A:1.2#@x", "@#A:1.2#@y", 0x10000000u, 0},                    // equal
        {"@#A:1.0#@x", "@#A:2.0#@x", 0x40000000u, 0x40000000u},          // major lower
        {"@#A:2.0#@x", "@#A:1.0#@x", 0, 0},                              // major higher
        {"@#A:1.1#@x", "@#A:1.2#@x", 0x20000000u, 0x20000000u},          // minor lower
        {"@#A:1.2#@x", "@#A:1.1#@x", 0, 0},                              // minor higher
        {"@#A:2.9#@x", "@#A:1.10#@x", 0, 0},                             // major decides first
        {Extended("A", "1.2", "5"), Extended("A", "1.2", "7"), 0x10000000u, 0x10000000u},
        {Extended("A", "1.2", "7"), Extended("A", "1.2", "5"), 0, 0},
        {Extended("A", "1.2", "-1"), Extended("A", "1.2", "5"), 0, 0},  // builds compare unsigned
        {"@#acme:1.2#@x", "@#ACME:1.2#@x", 0x10000000u, 0},              // vendor case ignored
        {"@#B:1.2#@x", "@#A:1.2#@x", 0x90000000u, 0x80000000u},          // vendor differs
        {"1.2", "@#A:1.2#@x", 0x90000000u, 0x80000000u},                 // first has no vendor
        {"@#A:1.2#@x", "1.2", 0x10000000u, 0},                           // second has none
        {"@#A:1.2#@x", "VerStamp: 1.3", 0x20000000u, 0x20000000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first + " vs " + c.second);
        uint32_t result = 0xFFFFFFFFu;
        EXPECT_EQ(FileVerCompareVersions(c.first.c_str(), c.second.c_str(), &result), FILEVER_OK);
        EXPECT_EQ(result, c.compare);
        // Set to all ones again, so the second call cannot pass on the value the first one left.
        result = 0xFFFFFFFFu;
        EXPECT_EQ(BaseModuleDependencyCheckPrerequisite(c.first.c_str(), c.second.c_str(), &result), FILEVER_OK);
        EXPECT_EQ(result, c.prerequisite);
    }
}

TEST(CompareVersions, VendorsCompareOverTheWholeField) {
    // Vendors cut to 31 characters compare equal even when the texts differ later.
    const std::string common(31, 'v');
    // The texts differ at the 32nd character of the vendor, one past what the 32-byte field holds
    // beside its closing zero.
    const std::string first = "@#" + common + "X:1.2#@d", second = "@#" + common + "Y:1.2#@d";
    uint32_t result = 0;
    ASSERT_EQ(FileVerCompareVersions(first.c_str(), second.c_str(), &result), FILEVER_OK);
    EXPECT_EQ(result, FVC_BUILD_NOT_HIGHER);
}

// Unlike the packing call, which leaves its word alone, both comparisons set the result to 0 when
// either text is refused.
TEST(CompareVersions, RefusedTextLeavesResultZero) {
    struct Case {
        const char *first, *second;
        uint32_t code;
    } const cases[] = {
        {"@#A:bad", "@#A:1.2#@x", FILEVER_ERROR_MALFORMED},
        {"@#A:1.2#@x", "@#A:bad", FILEVER_ERROR_MALFORMED},
        {nullptr, "@#A:1.2#@x", FILEVER_ERROR_MALFORMED},
        {"@#A:1.2#@x", "", FILEVER_ERROR_MALFORMED},
        {"@#A:1.2#@##2##", "@#A:1.2#@x", FILEVER_ERROR_FORMAT_LEVEL},
    };
    for (const Case &c : cases) {
        uint32_t result = 0xFFFFFFFFu;
        EXPECT_EQ(FileVerCompareVersions(c.first, c.second, &result), c.code);
        EXPECT_EQ(result, 0u);
        result = 0xFFFFFFFFu;
        EXPECT_EQ(BaseModuleDependencyCheckPrerequisite(c.first, c.second, &result), c.code);
        EXPECT_EQ(result, 0u);
    }
    // A null result pointer is an error here, whereas FileVerCreateModuleVersion accepts a null
    // word pointer and reports success.
    EXPECT_EQ(FileVerCompareVersions("1.2", "1.2", nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(BaseModuleDependencyCheckPrerequisite("1.2", "1.2", nullptr), FILEVER_ERROR_BUFFER_SIZE);
}

}  // namespace
