// One side of a comparison of releases: every file it holds, with its
// answer, its size and its SHA-256, keyed by its path inside the side. A
// side is a directory (walked as show -r walks it), a file, an archive
// (with --archives, its members), or a saved inventory: the JSON lines of
// show --json --hash.
#ifndef FILEVER_COMMAND_RELEASE_SIDE_H
#define FILEVER_COMMAND_RELEASE_SIDE_H

#include "content_hash.h"
#include "tree_walk.h"

#include "archive_members.h"

#include <filever.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SideFile {
    enum class State {
        kAnswer,      // a text that answers: a version, or a module description
        kNoAnswer,    // no text, or only texts that are malformed or unlikely
        kUnreadable,  // the file or member could not be read
    };
    std::string inside;  // the path inside the side, which files are matched by
    std::string path;    // the path as show names it
    std::string archive;  // a member's outermost archive, as named; empty for a file
    State state = State::kNoAnswer;
    std::string kind;         // kAnswer: "signature", "verstamp" or "description"
    bool hasVersion = false;  // kAnswer with a parsed version (not a description)
    std::string text;         // kAnswer: the text
    FILEVERINFO record{};     // hasVersion: its record
    uint32_t source = 0;      // FILEVER_SOURCE_* of the text, 0 when unknown
    uint64_t offset = 0;      // where a text among the bytes begins
    ContentDigest digest;
    std::string error;  // kUnreadable: why
    std::size_t line = 0;  // the line of an inventory it came from
};

struct ReleaseSide {
    std::string name;       // the operand
    bool inventory = false;
    bool singleFile = false;  // a file operand that is no inventory, nor read as an archive
    // The files as they were read, in groups that stay where they were
    // made: each run of an inventory's lines that a worker read is one
    // group, each item of a walk (a file, or an archive's members) one.
    std::vector<std::vector<SideFile>> groups;
    // 0; 2 for an inventory that is not one of ours (error already told);
    // 3 when the operand itself could not be read.
    int status = 0;
};

struct SideOptions {
    bool inventories = true;  // a file that looks like a saved inventory is read as one
    bool loose = false;       // --loose: every text that parses may answer
    bool archives = false;
    ArchiveBounds archiveBounds;
    unsigned jobs = 1;
};

// Whether the file's first bytes are those of show's JSON lines, which make
// it a saved inventory.
bool LooksLikeInventory(const std::string &path);

// The two sides of a comparison, each sorted by inside: order holds each
// file of the side, in that order. An inventory whose inside comes twice
// is refused (status 2). Inventories are read on threads of their own, and
// the files of both trees looked up by one set of workers.
struct SortedSide {
    ReleaseSide side;
    std::vector<SideFile *> order;
};
std::array<SortedSide, 2> ReadSortedSides(const std::string &oldOperand, const std::string &newOperand,
                                          const SideOptions &options);

// The files of a walk over paths, as show walks them (a file of an
// inventory is a file like another), in the walk's order.
std::vector<SideFile> ReadFiles(const std::vector<std::string> &paths, WalkMode walk, const SideOptions &options);

#endif  // FILEVER_COMMAND_RELEASE_SIDE_H
