// The command line: when help is shown, and how the file name is kept.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks which argument lists ask for help and how a file name is put into the shared buffer
// filename1. Help puts a program name in front, so a case lists only what the user typed and an
// empty list becomes an argument count of 1. The storing tests rely on what an earlier call left
// in the buffer.
bool Help(std::vector<const char *> args) {
    args.insert(args.begin(), "sigview");
    return WantsHelp(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, HelpSwitch) {
    struct Case {
        std::vector<const char *> args;
        bool help;
    } const cases[] = {
        {{}, true},
        {{"/?"}, true},
        {{"-?"}, true},
        {{"/?anything"}, true},
        {{"-?x"}, true},
        {{"?"}, false},
        {{"/"}, false},
        {{"-x?"}, false},
        {{""}, false},
        {{"file"}, false},
        {{"/?", "second"}, false},  // with two arguments the switch is not looked for
        {{"a", "b", "c"}, false},
    };
    for (const Case &c : cases) {
        // An empty list has no first element to name in the trace.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(Help(c.args), c.help);
    }
    EXPECT_TRUE(WantsHelp(0, nullptr));  // an empty argument vector is no argument
}

TEST(CommandLine, FileNameIsStoredTerminatedAndZeroFilled) {
    // 259 characters is the longest name accepted; index 259 then holds the NUL.
    const std::string longest(259, 'n');
    ASSERT_TRUE(StoreFileName(longest.c_str()));
    EXPECT_EQ(std::string(filename1), longest);
    EXPECT_EQ(filename1[259], '\0');

    // Stored over the longest name, so any of its characters left behind would show up in the
    // loop.
    ASSERT_TRUE(StoreFileName("short"));
    EXPECT_STREQ(filename1, "short");
    for (std::size_t i = 5; i < kFileNameSize; ++i)
        ASSERT_EQ(filename1[i], '\0') << "at " << i;
}

TEST(CommandLine, TooLongNameIsRefusedNotCut) {
    ASSERT_TRUE(StoreFileName("kept"));
    // 260 is the first length that leaves no room for the NUL.
    for (std::size_t length : {260u, 261u, 4096u}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(StoreFileName(std::string(length, 'n').c_str()));
        EXPECT_STREQ(filename1, "kept");
    }
}

}  // namespace
