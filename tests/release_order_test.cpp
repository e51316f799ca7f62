// The order of releases, which test and a comparison of two releases share:
// where a text's third part is read from, and which bare versions there are.
#include "release_order.h"

#include <filever.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

ReleaseVersion OfText(const std::string &text) {
    FILEVERINFO record;
    EXPECT_EQ(FileVerParseVersionString(text.c_str(), FILEVER_INFO_LEVEL, &record), FILEVER_OK) << text;
    return ReleaseVersionOf(record, text);
}

void ExpectVersion(const ReleaseVersion &got, const ReleaseVersion &want) {
    EXPECT_EQ(got.major, want.major);
    EXPECT_EQ(got.minor, want.minor);
    EXPECT_EQ(got.third, want.third);
    EXPECT_EQ(got.build, want.build);
}

TEST(ReleaseOrder, ThirdPartOfTexts) {
    struct Case {
        std::string text;
        ReleaseVersion want;
    } const cases[] = {
        {"@#ACME:4.2.17#@ x", {4, 2, "17", 0}},
        {"@#ACME:4.2.017.5#@ x", {4, 2, "17", 0}},  // its value; a fourth part is not read
        {"@#ACME:4.2.0#@ x", {4, 2, "", 0}},
        {"@#ACME:4.2#@ x.3.4", {4, 2, "", 0}},  // the description's dots are no revision's
        {"@#A.B:4.2.9#@ x", {4, 2, "9", 0}},    // nor the vendor's
        {"@#ACME:4.2x.9#@ x", {4, 2, "", 0}},   // only right behind the minor's digits
        {"@#ACME:4.2.17b#@ x", {4, 2, "17", 0}},
        {"#@@#ACME:4.2.3#@ x", {4, 2, "3", 0}},  // behind any run of leading marks
        {"@#ACME#@ 1.2.3", {0, 0, "", 0}},       // a head without ':' has no numbers
        {"@#ACME:1.2.3#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ x", {1, 2, "3", 27}},
        {"4.2.17 built", {4, 2, "17", 0}},                 // a bare number
        {"VerStamp: LAN 5.20.3 built", {5, 20, "", 0}},  // a VerStamp text has none
        {"@#ACME:1.2.123456789012345678901234567890#@", {1, 2, "123456789012345678901234567890", 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ExpectVersion(OfText(c.text), c.want);
    }
}

TEST(ReleaseOrder, BareVersions) {
    struct Case {
        std::string text;
        std::optional<ReleaseVersion> want;
    } const cases[] = {
        {"1.2", ReleaseVersion{1, 2, "", 0}},
        {"4.2.17", ReleaseVersion{4, 2, "17", 0}},
        {"4.2.0.17", ReleaseVersion{4, 2, "", 17}},
        {"04.002.0017.0", ReleaseVersion{4, 2, "17", 0}},
        {"4294967295.4294967295.4294967295.4294967295",
         ReleaseVersion{UINT32_MAX, UINT32_MAX, "4294967295", UINT32_MAX}},
        {"1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"4294967296.0", std::nullopt},
        {"1.00000000001", std::nullopt},
        {"1..2", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2 ", std::nullopt},
        {"+1.2", std::nullopt},
        {"1.-2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ReleaseVersion> got = BareVersion(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got)
            ExpectVersion(*got, *c.want);
    }
}

TEST(ReleaseOrder, OrdersFieldByField) {
    const ReleaseVersion ascending[] = {
        {1, 2, "", 9}, {1, 2, "1", 0}, {1, 2, "9", 0}, {1, 2, "10", 0}, {1, 2, "10", 1}, {1, 3, "", 0}, {2, 0, "", 0},
    };
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_EQ(CompareReleases(ascending[i], ascending[j]), i <=> j);
        }
    }
}

}  // namespace
