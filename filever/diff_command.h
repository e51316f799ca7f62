// The diff command: what changed between two releases, file by file, each
// pair of files matched by its path inside its side.
#ifndef FILEVER_COMMAND_DIFF_COMMAND_H
#define FILEVER_COMMAND_DIFF_COMMAND_H

#include "archive_members.h"

#include <cstdint>
#include <string>
#include <vector>

// What became of a file between the two sides, in the order of the summary.
enum class ChangeKind { kUp, kDown, kVendor, kText, kUnstamped, kGained, kLost, kAdded, kRemoved, kSame };
inline constexpr int kChangeKinds = 10;

// The kind's word, as the lines and --fail-on name it.
const char *ChangeKindName(ChangeKind kind);

struct DiffOptions {
    bool archives = false;  // --archives
    ArchiveBounds archiveBounds;  // --archive-limit, --depth, --archive-memory
    bool all = false;       // --all: the pairs that are the same too
    bool json = false;      // --json
    bool html = false;      // --html
    unsigned jobs = 1;      // -j
    // --fail-on: the kinds that make status 1; all but same when empty.
    std::vector<ChangeKind> failOn;
    std::string oldSide, newSide;
};

// The kinds a --fail-on list names, comma-separated; false with the word
// that is none.
bool ParseChangeKinds(const std::string &list, std::vector<ChangeKind> &kinds, std::string &wrong);

// Compares the sides. Returns 0 when nothing differs, 1 when something
// does (of the --fail-on kinds), 2 for an inventory that is not one, 3 when
// a file could not be read.
int RunDiff(const DiffOptions &options);

#endif  // FILEVER_COMMAND_DIFF_COMMAND_H
