// Generated hostile texts through every operation that takes text: no crash,
// no read past the text (each text sits in a heap block of exactly its size,
// so the sanitizers see any overrun), every record field terminated inside
// its field, and the packing and comparison words consistent with the record.
#include "filever.h"
#include "expect_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// Pieces that steer the parsers into each of their paths, and bytes that
// must not upset them.
const char *const kPieces[] = {
    "@#", "#@", "##", "@@", "#", "@", ":", ".", "1", "0", "9", "42", "4294967296", "-", "+", " ", "\t",
    "\n", "\r", "U", "u", "VerStamp:", "built", " -- On", "ACME", "Thu Oct 05 14:51:59 2000 ", "\x80",
    "\xff", "\x7f", "x",
};

std::string RandomText(std::mt19937 &rng) {
    std::string text;
    std::uniform_int_distribution<int> pieceCount(0, 40), piece(0, std::size(kPieces) - 1), longRun(0, 30);
    // Start inside the extended form often, before its level or at its build number.
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: text = "@#ACME:1.2#@##1##"; break;
    case 1: text = "@#V:3.4#@##1##Thu Oct 05 14:51:59 2000 M:F:EN:US:"; break;
    default: break;
    }
    const int n = pieceCount(rng);
    for (int i = 0; i < n; ++i) {
        text += kPieces[piece(rng)];
        if (longRun(rng) == 0)
            text.append(std::uniform_int_distribution<std::size_t>(1, 300)(rng), 'a' + static_cast<char>(i % 26));
    }
    return text;
}

// Every field terminated inside itself, and only flag combinations that a
// parser can produce.
void CheckRecord(const FILEVERINFO &info) {
    ExpectFieldsTerminated(info);
    EXPECT_EQ(info.flFlags & ~(FV_UNIPROCESSOR | FV_EXTENDED_FORMAT | FV_VERSTAMP_FORMAT), 0u);
    if (info.flFlags & FV_VERSTAMP_FORMAT) {
        EXPECT_EQ(info.flFlags, FV_VERSTAMP_FORMAT);
    }
    if (info.flFlags & FV_UNIPROCESSOR) {
        EXPECT_TRUE(info.flFlags & FV_EXTENDED_FORMAT);
    }
}

TEST(ParserRobustness, GeneratedTexts) {
    std::mt19937 rng(20261231);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(rng);
        SCOPED_TRACE(text);
        auto exact = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(exact.get(), text.c_str(), text.size() + 1);

        FILEVERINFO info;
        std::memset(&info, 0xA5, sizeof info);  // a dirty record must come out clean
        const uint32_t rc = FileVerParseVersionString(exact.get(), 1, &info);
        ASSERT_EQ(std::memcmp(exact.get(), text.c_str(), text.size() + 1), 0) << "text changed";
        if (text.empty()) {  // refused before the record is touched
            EXPECT_EQ(rc, FILEVER_ERROR_MALFORMED);
            continue;
        }
        ASSERT_TRUE(rc == FILEVER_OK || rc == FILEVER_ERROR_MALFORMED || rc == FILEVER_ERROR_FORMAT_LEVEL) << rc;
        CheckRecord(info);
        if (rc != FILEVER_OK) {
            EXPECT_EQ(info.szFileVersion[0], '\0');
            continue;
        }
        if (!(info.flFlags & FV_VERSTAMP_FORMAT)) {
            char expected[40];
            if (info.ulBuild != 0)
                std::snprintf(expected, sizeof expected, "%d.%d.%d", static_cast<int>(info.ulMajor),
                              static_cast<int>(info.ulMinor), static_cast<int>(info.ulBuild));
            else
                std::snprintf(expected, sizeof expected, "%d.%d", static_cast<int>(info.ulMajor),
                              static_cast<int>(info.ulMinor));
            expected[sizeof info.szFileVersion - 1] = '\0';
            EXPECT_STREQ(info.szFileVersion, expected);
        }

        uint32_t word = 0;
        ASSERT_EQ(FileVerCreateModuleVersion(exact.get(), &word), FILEVER_OK);
        const uint32_t packed = FVM_VALID | ((info.flFlags & FV_UNIPROCESSOR) ? FVM_UNIPROCESSOR : 0u) |
                                ((info.ulMajor & 0xFFu) << 16) | ((info.ulMinor & 0x7FFu) << 5) | (info.ulBuild & 0x1Fu);
        EXPECT_EQ(word, packed);

        uint32_t bits = 0;
        ASSERT_EQ(FileVerCompareVersions(exact.get(), exact.get(), &bits), FILEVER_OK);
        EXPECT_EQ(bits, FVC_BUILD_NOT_HIGHER);  // a version is never lower than itself, nor of another vendor
    }
}

}  // namespace
