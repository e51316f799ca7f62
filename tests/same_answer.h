// Whether two answers of the filever command's lookups (library_answers.h) are
// alike in every field, for the tests and the fuzz targets that hold one
// lookup against another.
#ifndef FILEVER_TESTS_SAME_ANSWER_H
#define FILEVER_TESTS_SAME_ANSWER_H

#include "library_answers.h"

#include <cstring>

// The record is compared byte for byte: a parse clears it first, so two
// parses of one text leave the same bytes, whether the text parses or not.
inline bool SameAnswer(const FileAnswer &a, const FileAnswer &b) {
    return a.code == b.code && a.outcome == b.outcome && a.kind == b.kind && a.hasText == b.hasText &&
           a.text == b.text && a.source == b.source && a.offset == b.offset &&
           std::memcmp(&a.record, &b.record, sizeof a.record) == 0;
}

#endif  // FILEVER_TESTS_SAME_ANSWER_H
