// The texts that an enumeration hands over, gathered for tests.
#ifndef FILEVER_TESTS_ENUMERATED_TEXTS_H
#define FILEVER_TESTS_ENUMERATED_TEXTS_H

#include "filever.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

struct Text {
    uint32_t source;
    uint64_t offset;
    std::string text;
    bool operator==(const Text &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Text &t) {
    return out << "{" << t.source << ", " << t.offset << ", \"" << t.text.substr(0, 60) << "\"}";
}

// A callback that keeps each text, in order, and ends the enumeration at
// text number stopAfter (never when 0).
struct Collector {
    std::vector<Text> texts;
    std::size_t stopAfter = 0;

    static int Take(void *user, const FILEVERTEXT *t) {
        auto &c = *static_cast<Collector *>(user);
        EXPECT_EQ(std::strlen(t->pszText), t->cchText);
        c.texts.push_back({t->ulSource, t->ullOffset, t->pszText});
        return c.texts.size() != c.stopAfter;
    }
};

#endif  // FILEVER_TESTS_ENUMERATED_TEXTS_H
