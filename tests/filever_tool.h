// The built filever command as the end-to-end tests run it, and its
// arguments as a test's trace names them.
#ifndef FILEVER_TESTS_FILEVER_TOOL_H
#define FILEVER_TESTS_FILEVER_TOOL_H

#include "run_tool.h"

#include <string>
#include <vector>

inline ToolRun Filever(const std::vector<std::string> &args, const RunOptions &options = {}) {
    return RunTool(FILEVER_COMMAND_PATH, args, options);
}

// The arguments separated by blanks, each cut to 60 characters.
inline std::string Joined(const std::vector<std::string> &args) {
    std::string joined;
    for (const std::string &arg : args)
        joined.append(joined.empty() ? "" : " ").append(arg, 0, 60);
    return joined;
}

#endif  // FILEVER_TESTS_FILEVER_TOOL_H
