// Text from outside the program on a terminal: control bytes shown as \xNN,
// labels and numbers as they stand; elsewhere every byte unchanged.
#include "terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(TerminalText, ShowControls) {
    struct Case {
        std::string text, shown;
    } const cases[] = {
        {"plain text", "plain text"},
        {"tab\tstays", "tab\tstays"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"cr\r\nlf", "cr\\x0d\\x0alf"},
        {"nul\0x"s, "nul\\x00x"},
        {"\x01\x1f\x20\x7e\x7f", "\\x01\\x1f ~\\x7f"},
        {"high \x80\x9b\xff", "high \x80\x9b\xff"},  // only 7-bit controls are shown
        {"back\\slash", "back\\slash"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShowControls(c.text), c.shown);
    }
}

TEST(TerminalText, FormatShowsOnlyTheTexts) {
    const char *name = "a\x07" "b";
    // The format's own line end and the numbers stay; the text is shown.
    EXPECT_EQ(FormatText(true, "File %s has no version string.\n", name), "File a\\x07b has no version string.\n");
    EXPECT_EQ(FormatText(true, "Revision:        %lu.%02lu%s\n", 2ul, 5ul, ".\x1b"),
              "Revision:        2.05.\\x1b\n");
    EXPECT_EQ(FormatText(true, "%lu%% %s|%s", 4294967295ul, "", "\t"), "4294967295% |\t");
    // Not on a terminal: the bytes as printf writes them.
    EXPECT_EQ(FormatText(false, "File %s has no version string.\n", name), "File a\x07" "b has no version string.\n");
    EXPECT_EQ(FormatText(false, "Revision:        %lu.%02lu%s\n", 2ul, 123ul, ".\x1b"),
              "Revision:        2.123.\x1b\n");
}

}  // namespace
