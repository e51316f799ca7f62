// The show command: the version text of each file, one line per file, or
// with --all one line per text; with --archives the members of archives
// count as files.
#ifndef FILEVER_COMMAND_SHOW_COMMAND_H
#define FILEVER_COMMAND_SHOW_COMMAND_H

#include "archive_members.h"
#include "tree_walk.h"

#include <cstdint>
#include <string>
#include <vector>

struct ShowOptions {
    WalkMode walk = WalkMode::kNone;  // -r, -R
    bool shallow = false;             // --shallow: a walk takes the files of each directory PATH, not below it
    uint64_t part = 1, parts = 1;     // --part=K/N: the K-th of every N files, else all
    std::string relativeTo;           // --relative-to: the root that --hash's inside lies below, else none
    bool json = false;                // --json
    bool all = false;                 // --all: every text of each file
    bool missing = false;             // --missing: a line for every file without an answer too
    bool malformed = false;           // --malformed: files whose texts are malformed or unlikely too
    bool loose = false;               // --loose: every text that parses may answer
    bool noProgress = false;          // --no-progress
    bool archives = false;            // --archives: the members of archives, not the archives
    bool sbom = false;                // --sbom=cyclonedx: one CycloneDX document
    bool hash = false;                // --hash: every file's size and SHA-256 (and a line for each)
    ArchiveBounds archiveBounds;      // --archive-limit, --depth, --archive-memory
    unsigned jobs = 1;                // -j: worker threads that look files up
    std::vector<std::string> paths;
};

// Shows every file. Returns the exit status: 3 when a file could not be
// read, else 0 when some text was shown, else 1.
int RunShow(const ShowOptions &options);

#endif  // FILEVER_COMMAND_SHOW_COMMAND_H
