// Runs of the built sigview as cases of a table: the arguments and the
// output expected byte for byte, with the report's messages that many cases
// share.
#ifndef FILEVER_TESTS_TOOL_CASES_H
#define FILEVER_TESTS_TOOL_CASES_H

#include "banner.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline const std::string kBanner = "Sigview Display Facility " + BannerVersion(kBuildDate, kBuildTime);
inline const std::string kNoDriver = "No driver EA's were found\n";

struct Case {
    std::vector<std::string> args;
    std::string out, err;
};

// Runs the tool on the case's arguments: its output byte for byte, status 0,
// within the time limit.
inline void ExpectRun(const Case &c, const RunOptions &options = {}) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0].substr(0, 80));
    const ToolRun run = RunTool(SIGVIEW_PATH, c.args, options);
    EXPECT_FALSE(run.timedOut) << "killed after " << options.timeLimit.count() << " ms";
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 0);
}

// Both lookups found the name missing or not a file.
inline std::string NotOpened(const std::string &name) {
    return "Incorrect path/filename " + name + "\nIncorrect path/filename " + name + "\n";
}

// Neither lookup found a text.
inline std::string NoTexts(const std::string &name) {
    return "File " + name + " has no version string.\nFile " + name + " has no LAN component-style version string.\n";
}

#endif  // FILEVER_TESTS_TOOL_CASES_H
