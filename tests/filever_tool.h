// The built filever command as the end-to-end tests run it, its arguments as
// a test's trace names them, the lines it writes on standard error, and a
// check of a run that prints nothing.
#ifndef FILEVER_TESTS_FILEVER_TOOL_H
#define FILEVER_TESTS_FILEVER_TOOL_H

#include "run_tool.h"

#include <gtest/gtest.h>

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

// What the command writes on standard error: an error about a file or text,
// and a usage error with the pointer to the help text.
inline std::string Error(const std::string &what, const std::string &reason) {
    return "filever: " + what + ": " + reason + "\n";
}

inline std::string Usage(const std::string &message) { return "filever: " + message + "\nTry 'filever --help'.\n"; }

// The operand that names a file's signature.
inline std::string At(const std::string &path) { return "@" + path; }

// A run that writes nothing on standard output, these lines on standard
// error, and ends with status.
inline void ExpectQuietRun(const std::vector<std::string> &args, const std::string &err, int status) {
    SCOPED_TRACE("filever " + Joined(args));
    const ToolRun run = Filever(args);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, status);
}

#endif  // FILEVER_TESTS_FILEVER_TOOL_H
