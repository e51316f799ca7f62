// The show command: the version text of each file, one line per file.
#ifndef FILEVER_COMMAND_SHOW_COMMAND_H
#define FILEVER_COMMAND_SHOW_COMMAND_H

#include <string>
#include <vector>

struct ShowOptions {
    bool recursive = false;  // -r
    bool json = false;       // --json
    unsigned jobs = 1;       // -j: worker processes that look files up
    std::vector<std::string> paths;
};

// Shows every file; returns the exit status, the most serious over all
// files.
int RunShow(const ShowOptions &options);

#endif  // FILEVER_COMMAND_SHOW_COMMAND_H
