// The built sigview, run as a user runs it: its output byte for byte.
#include "banner.h"
#include "command_line.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBanner = "Sigview Display Facility " + BannerVersion(kBuildDate, kBuildTime);

struct Case {
    std::vector<std::string> args;
    std::string out, err;
};

TEST(SigviewTool, BannerHelpAndNames) {
    const std::string limit(259, 'n'), tooLong(260, 'n');
    const Case cases[] = {
        {{}, kBanner + kHelpText, ""},
        {{"/?"}, kBanner + kHelpText, ""},
        {{"-?"}, kBanner + kHelpText, ""},
        {{"/?more"}, kBanner + kHelpText, ""},
        {{"?"}, kBanner, ""},
        {{"/?", "x"}, kBanner, ""},
        {{"a", "b", "c"}, kBanner, ""},
        {{limit}, kBanner, ""},
        {{tooLong}, kBanner, "Path/filename too long (at most 259 characters): " + tooLong + "\n"},
        {{tooLong, "ignored"}, kBanner, "Path/filename too long (at most 259 characters): " + tooLong + "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0].substr(0, 20));
        const ToolRun run = RunTool(SIGVIEW_PATH, c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 0);
    }
}

TEST(SigviewTool, HelpTextLinesEndInCrLf) {
    const std::string help = kHelpText;
    std::size_t lines = 0;
    for (std::size_t pos = 0; (pos = help.find('\n', pos)) != std::string::npos; ++pos, ++lines)
        ASSERT_EQ(help[pos - 1], '\r') << "line " << lines + 1;
    EXPECT_EQ(lines, 15u);
    EXPECT_EQ(help.substr(help.size() - 2), "\r\n");
    EXPECT_NE(help.find("for example: \\orvex\\dll\\ \r\n"), std::string::npos);
}

}  // namespace
