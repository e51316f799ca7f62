// The caller buffer protocol shared by the operations that return text.
#include "caller_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the size protocol for returning text: the caller passes a buffer and its size, and gets
// either the whole text with its NUL or an error plus the size needed. The tests cover a fit, a
// size too small, and a missing buffer or size pointer.
constexpr const char kText20[] = "@#ACME:1.2#@Driver 1";  // 20 characters
static_assert(sizeof kText20 == 21);

TEST(CallerBuffer, CopiesWhenTheTextAndItsNulFit) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    uint32_t size = 21;
    EXPECT_EQ(CopyToCallerBuffer(kText20, buffer, &size), FILEVER_OK);
    EXPECT_STREQ(buffer, kText20);
    EXPECT_EQ(buffer[21], 'x');  // nothing written past the NUL
    EXPECT_EQ(size, 21u);        // the size is left as the caller set it

    size = 32;
    EXPECT_EQ(CopyToCallerBuffer(kText20, buffer, &size), FILEVER_OK);
    EXPECT_EQ(size, 32u);
}

TEST(CallerBuffer, TooSmallStoresTheSizeNeededAndLeavesTheBuffer) {
    // 20 would hold the characters but not the NUL, so it fails like 0 does.
    for (uint32_t given : {20u, 1u, 0u}) {
        SCOPED_TRACE(given);
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        uint32_t size = given;
        EXPECT_EQ(CopyToCallerBuffer(kText20, buffer, &size), FILEVER_ERROR_BUFFER_SIZE);
        EXPECT_EQ(size, 21u);
        EXPECT_EQ(buffer[0], 'x');
    }
}

TEST(CallerBuffer, MissingBufferOrSizeIsNeverWritten) {
    // The size is ample, so only the null buffer can cause the error; it is still replaced by 21.
    uint32_t size = 4096;
    EXPECT_EQ(CopyToCallerBuffer(kText20, nullptr, &size), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(size, 21u);
    char buffer[32] = {};
    EXPECT_EQ(CopyToCallerBuffer(kText20, buffer, nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
