// The records' layout is part of the interface: C and C++ callers must see
// the same bytes.
#include "filever.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

extern "C" std::size_t FileverLayoutFromC(std::size_t *offsets, std::size_t count);

TEST(Layout, RecordsAreTheSameInCAndCxx) {
    const std::vector<std::size_t> expected = {
        214, 0, 4, 8, 12, 16, 20, 52, 78, 90, 102, 106, 110, 122, 134,  // FILEVERINFO
        16, 0, 4, 8, 12,                                                // MODULEVERINFO
        4334, 0, 4, 8, 12, 16, 24, 238,                                 // FILEVERANSWER
    };
    std::vector<std::size_t> fromC(expected.size() + 1);
    fromC.resize(FileverLayoutFromC(fromC.data(), fromC.size()));
    EXPECT_EQ(fromC, expected);

    FILEVERINFO records[2];
    EXPECT_EQ(reinterpret_cast<char *>(&records[1]) - reinterpret_cast<char *>(&records[0]), 214);
    FILEVERANSWER answers[2];
    EXPECT_EQ(reinterpret_cast<char *>(&answers[1]) - reinterpret_cast<char *>(&answers[0]), 4334);
}
