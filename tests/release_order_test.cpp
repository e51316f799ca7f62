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

ReleaseVersion Bare(const std::string &text) {
    const std::optional<ReleaseVersion> version = BareVersion(text);
    EXPECT_TRUE(version.has_value()) << text;
    return version.value_or(ReleaseVersion{});
}

// got holds the version that the bare version want names: its major, minor
// and build, and a third part of the same value.
void ExpectVersion(const ReleaseVersion &got, const std::string &want) {
    const ReleaseVersion bare = Bare(want);
    EXPECT_EQ(got.record.ulMajor, bare.record.ulMajor);
    EXPECT_EQ(got.record.ulMinor, bare.record.ulMinor);
    EXPECT_EQ(got.record.ulBuild, bare.record.ulBuild);
    EXPECT_EQ(CompareReleases(got, bare), std::strong_ordering::equal);
}

TEST(ReleaseOrder, ThirdPartOfTexts) {
    struct Case {
        std::string text;
        std::string want;  // the bare version it equals
    } const cases[] = {
        {"@#ACME:4.2.17#@ x", "4.2.17.0"},
        {"@#ACME:4.2.017.5#@ x", "4.2.17.0"},  // its value; a fourth part is not read
        {"@#ACME:4.2.0#@ x", "4.2.0.0"},
        {"@#ACME:4.2#@ x.3.4", "4.2.0.0"},  // the description's dots are no revision's
        {"@#A.B:4.2.9#@ x", "4.2.9.0"},    // nor the vendor's
        {"@#ACME:4.2x.9#@ x", "4.2.0.0"},   // only right behind the minor's digits
        {"@#ACME:4.2.17b#@ x", "4.2.17.0"},
        {"#@@#ACME:4.2.3#@ x", "4.2.3.0"},  // behind any run of leading marks
        {"@#ACME#@ 1.2.3", "0.0.0.0"},       // a head without ':' has no numbers
        {"@#ACME:1.2.3#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ x", "1.2.3.27"},
        {"4.2.17 built", "4.2.17.0"},                 // a bare number
        {"VerStamp: LAN 5.20.3 built", "5.20.0.0"},  // a VerStamp text has none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ExpectVersion(OfText(c.text), c.want);
    }
    // A third part longer than any number a field holds orders by its value.
    const std::string longer = "@#ACME:1.2.123456789012345678901234567890#@";
    EXPECT_EQ(CompareReleases(OfText(longer), Bare("1.2.4294967295.4294967295")), std::strong_ordering::greater);
    EXPECT_EQ(CompareReleases(OfText(longer), OfText("@#ACME:1.2.0123456789012345678901234567890#@ x")),
              std::strong_ordering::equal);
}

TEST(ReleaseOrder, BareVersions) {
    struct Case {
        std::string text;
        std::optional<std::string> want;  // the bare version it equals
    } const cases[] = {
        {"1.2", "1.2.0.0"},
        {"4.2.17", "4.2.17.0"},
        {"4.2.0.17", "4.2.0.17"},
        {"04.002.0017.0", "4.2.17.0"},
        {"4294967295.4294967295.4294967295.4294967295",
         "4294967295.4294967295.4294967295.4294967295"},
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
        Bare("1.2.0.9"), Bare("1.2.1"),  Bare("1.2.9"), Bare("1.2.010"),
        Bare("1.2.10.1"), Bare("1.3"), Bare("2.0.0.0"),
    };
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_EQ(CompareReleases(ascending[i], ascending[j]), i <=> j);
        }
    }
}

}  // namespace
