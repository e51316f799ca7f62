// The built sigview, run as a user runs it: its output byte for byte.
#include "command_line.h"
#include "module_writer.h"
#include "run_on_terminal.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tool_cases.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The argument list decides what runs. No argument, or a single one beginning with /? or -?, gives
// the banner and the help. A bare "?" is taken as a file name, and so is "/?" once a second
// argument follows it. Of several arguments only the first is looked up.
TEST(SigviewTool, BannerHelpAndNames) {
    // The two sides of the length limit: 259 characters are still looked up and reported as
    // missing, while 260 are refused up front with a single message and none of the later stages'
    // lines.
    const std::string limit(259, 'n'), tooLong(260, 'n');
    // Names that do not exist here: the report says so in its first two
    // stages.
    const auto missing = [](const std::string &name) {
        // The name comes twice because two lookups fail on it in turn; the third line comes from
        // the attribute stage, which still runs after them.
        return "Incorrect path/filename " + name + "\nIncorrect path/filename " + name +
               "\nNo driver EA's were found\n";
    };
    const Case cases[] = {
        {{}, kBanner + kHelpText, ""},
        {{"/?"}, kBanner + kHelpText, ""},
        {{"-?"}, kBanner + kHelpText, ""},
        {{"/?more"}, kBanner + kHelpText, ""},
        {{"?"}, kBanner, missing("?")},
        {{"/?", "x"}, kBanner, missing("/?")},
        {{"a", "b", "c"}, kBanner, missing("a")},
        {{limit}, kBanner, missing(limit)},
        {{tooLong}, kBanner, "Path/filename too long (at most 259 characters): " + tooLong + "\n"},
        {{tooLong, "ignored"}, kBanner, "Path/filename too long (at most 259 characters): " + tooLong + "\n"},
    };
    for (const Case &c : cases)
        ExpectRun(c);
}

TEST(SigviewTool, HelpTextLinesEndInCrLf) {
    const std::string help = kHelpText;
    std::size_t lines = 0;
    // The increment of pos steps past the newline just found; without it find would return the
    // same place forever. The count goes up only after the check, so the message adds 1 to name
    // the failing line counted from 1.
    for (std::size_t pos = 0; (pos = help.find('\n', pos)) != std::string::npos; ++pos, ++lines)
        ASSERT_EQ(help[pos - 1], '\r') << "line " << lines + 1;
    // The loop passes on a text without any newline, so the count is what proves that lines were
    // checked at all.
    EXPECT_EQ(lines, 15u);
    // The loop looks only at newlines that exist. This rules out a last line left without its
    // ending.
    EXPECT_EQ(help.substr(help.size() - 2), "\r\n");
    // The blank between the last backslash and the line end belongs to the expected text.
    EXPECT_NE(help.find("for example: \\orvex\\dll\\ \r\n"), std::string::npos);
}

TEST(SigviewTool, ReportsOnFiles) {
    TempDir dir;
    // Each field feeds a line of the report below: 27 is appended to 2.10 to give the file version
    // 2.10.27, and U becomes "Uniprocessor only". The "#2" at the end is printed as "*2" in the
    // description, while the signature line keeps the text as it stands.
    const std::string extended =
        "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver #2";
    const std::string ne = dir.Write("serial.dll", WriteModule({ModuleFormat::kNE, "@#ACME:2.10#@ Serial port driver",
                                                                 kNeLibraryFlag}));
    const std::string lx = dir.Write("serial.sys", WriteModule({ModuleFormat::kLX, extended, kLxLibraryType}));
    // A program whose description is no signature: it is set aside for a
    // signature among the file's bytes, and is the answer when there is none.
    const std::string toolModule = WriteModule({ModuleFormat::kLX, "Serial port tool", WindowTypeFlags(2)});
    // The s suffix keeps the embedded NULs. A plain literal would end at its leading NUL, so
    // nothing would be appended and this file would equal the unsigned one.
    const std::string program = dir.Write("tool.exe", toolModule + "\0@#OTHER:3.1.4#@ scanned\0"s);
    // The same module with nothing behind it, so its prose description is the only candidate and
    // the report shows code 4 for it.
    const std::string unsigned_ = dir.Write("plain.exe", toolModule);
    // The text ends at the NUL, so "more" must not show up in the report.
    const std::string lan = dir.Write("lan.dat", "data\0VerStamp: LAN 1.0\0more"s);
    // 12 characters of signature head plus 600 make 612. The signature line must show them all,
    // whereas the description line stops after 79 of the x's.
    const std::string longSignature = "@#ACME:1.0#@" + std::string(600, 'x');
    const std::string big = dir.Write("big.bin", "head\n" + longSignature + "\n");
    const std::string plain = dir.Write("plain.txt", "nothing to see\n");
    // The upper-case extension must count as a driver's just as the lower-case one of missing.drv
    // does: both get an attribute message of their own instead of the no-driver line.
    const std::string driver = dir.Write("bare.DRV", "nothing\n");
    const std::string fifo = dir / "fifo";
    // Checked because a FIFO that was not created would be reported just like a missing file, and
    // its case would pass without testing anything.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string missing = dir / "missing", missingDriver = dir / "missing.drv";

    // The second member is standard output, the third standard error. A signature found in the
    // first stage ends the report, hence the empty third member there. The revision pads its
    // second number to two digits (3.1.4 gives 3.01.4, 1.0 gives 1.00); the file version does not.
    const Case cases[] = {
        {{ne}, kBanner + "Signature:       @#ACME:2.10#@ Serial port driver\n"
                         "Vendor:          ACME\n"
                         "Revision:        2.10\n"
                         "File Version:    2.10\n"
                         "Description:     Serial port driver\n", ""},
        {{lx}, kBanner + "Signature:       " + extended + "\n" +
                         "Vendor:          ACME\n"
                         "Revision:        2.10\n"
                         "Date/Time:      Thu Oct 05 14:51:59 2000\n"
                         "Build Machine:  BLD01\n"
                         "Language Code:   EN\n"
                         "Country Code:    US\n"
                         "Uniprocessor only\n"
                         "ASD Feature ID:  F123\n"
                         "FixPak Version:  FP3\n"
                         "File Version:    2.10.27\n"
                         "Description:     Serial port driver *2\n", ""},
        {{program}, kBanner + "Signature:       @#OTHER:3.1.4#@ scanned\n"
                              "Vendor:          OTHER\n"
                              "Revision:        3.01.4\n"
                              "File Version:    3.1\n"
                              "Description:     scanned\n", ""},
        {{unsigned_}, kBanner + "unknown return code 4 from FileVerGetVersionStringFromFile\n"
                                "File " + unsigned_ + " has no LAN component-style version string.\n", kNoDriver},
        // 613 bytes with the NUL: the first buffer is enlarged without a word.
        {{big}, kBanner + "Signature:       " + longSignature + "\n" +
                          "Vendor:          ACME\n"
                          "Revision:        1.00\n"
                          "File Version:    1.0\n"
                          "Description:     " + std::string(79, 'x') + "\n", ""},
        {{lan}, kBanner + "File " + lan + " has no version string.\n" + "MARKLIST-format string:  VerStamp: LAN 1.0\n",
         kNoDriver},
        {{plain}, kBanner + NoTexts(plain), kNoDriver},
        // A ".DRV" file without attributes: the empty list leaves no room for
        // the entry asked for.
        {{driver}, kBanner + NoTexts(driver), "Unable to read .VERSION extended attribute\n"},
        {{missing}, kBanner, NotOpened(missing) + kNoDriver},
        {{missingDriver}, kBanner, NotOpened(missingDriver) + "Unable to query EAs for file " + missingDriver + "\n"},
        // Names that exist but are no regular file are not opened.
        {{dir.Path()}, kBanner, NotOpened(dir.Path()) + kNoDriver},
        {{fifo}, kBanner, NotOpened(fifo) + kNoDriver},
    };
    // A FIFO opened for reading would block: RunTool then kills the run and
    // the case fails.
    for (const Case &c : cases)
        ExpectRun(c);
}

// The files' own bytes hold no version text, so whatever text is reported must come from the
// attributes.
TEST(SigviewTool, ReportsOnAttributes) {
    TempDir dir;
    const std::string enhanced = dir.Write("enhanced.bin", "no text\n");
    // The first attribute doubles as a probe: only ENOTSUP skips the test, and any other error
    // fails it. Once it has succeeded, the later ones are simply required to work.
    if (!SetUserAttribute(enhanced, ".ENHVERSION", MultiValuedText("@#ACME:5.2#@ enhanced"))) {
        ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no user. attributes";
    }
    const std::string driver = dir.Write("laser.DRV", "no text\n");
    ASSERT_TRUE(SetUserAttribute(driver, ".VERSION", MultiValuedText("Laser printer driver"))) << std::strerror(errno);
    const std::string shortValue = dir.Write("short.drv", "no text\n");
    // The ten bytes are stored bare, without the layout MultiValuedText builds. The report must
    // then print the label with nothing after it.
    ASSERT_TRUE(SetUserAttribute(shortValue, ".VERSION", "0123456789")) << std::strerror(errno);

    const Case cases[] = {
        {{enhanced}, kBanner + "Signature:       @#ACME:5.2#@ enhanced\n"
                               "Vendor:          ACME\n"
                               "Revision:        5.02\n"
                               "File Version:    5.2\n"
                               "Description:     enhanced\n", ""},
        // The cascade finds the ".VERSION" text too, but it is no signature.
        {{driver}, kBanner + "unknown return code 4 from FileVerGetVersionStringFromFile\n"
                             "File " + driver + " has no LAN component-style version string.\n"
                             ".VERSION extended attribute: Laser printer driver\n", ""},
        {{shortValue}, kBanner + "File " + shortValue + " has no version string.\n"
                                 "File " + shortValue + " has no LAN component-style version string.\n"
                                 ".VERSION extended attribute: \n", ""},
    };
    for (const Case &c : cases)
        ExpectRun(c);
}

// On a terminal the control characters of file names and of texts found in
// files are shown as \xNN; labels, banner and help stay as they are, and a
// stream that is no terminal gets the bytes unchanged.
TEST(SigviewTool, ControlCharactersOnATerminal) {
    TempDir dir;
    // A signature ends at the newline, and its tab is passed through unescaped, unlike the bytes
    // 01 and 1b. A hex escape in a literal takes in every hex digit that follows, so the
    // characters right after these must not be any.
    const std::string signed_ = dir.Write("signed.bin", "@#AC\x01ME:1.0#@ bad\x1b[2J\tdesc\n"s);
    // A VerStamp text runs on over CR and LF up to the NUL, so both turn up inside it and must be
    // shown escaped.
    const std::string lan = dir.Write("lan.bin", "VerStamp: a\r\nb\x7f\0"s);
    const std::string missing = dir / "no\x1b]0;title\x07name";
    // 259 characters and the escape byte make 260, one too many. The refusal message must escape
    // the name too.
    const std::string tooLong = std::string(259, 'n') + "\x1b";
    const std::string shownMissing = dir.Path() + "/no\\x1b]0;title\\x07name";

    struct TerminalCase {
        std::vector<std::string> args;
        // When true, both streams arrive in the one terminal text, in the order written, and err
        // stays empty; when false, standard error is captured apart in err.
        bool errToTerminal;
        std::string terminal, err;
    } const cases[] = {
        {{signed_}, true, kBanner + "Signature:       @#AC\\x01ME:1.0#@ bad\\x1b[2J\tdesc\n"
                                    "Vendor:          AC\\x01ME\n"
                                    "Revision:        1.00\n"
                                    "File Version:    1.0\n"
                                    "Description:     bad\\x1b[2J\tdesc\n", ""},
        {{lan}, true, kBanner + "File " + lan + " has no version string.\n" +
                          "MARKLIST-format string:  VerStamp: a\\x0d\\x0ab\\x7f\n" + kNoDriver, ""},
        {{missing}, true, kBanner + "Incorrect path/filename " + shownMissing + "\nIncorrect path/filename " +
                              shownMissing + "\n" + kNoDriver, ""},
        // Each stream is judged on its own: standard error here is a pipe.
        {{missing}, false, kBanner, "Incorrect path/filename " + missing + "\nIncorrect path/filename " + missing +
                                        "\n" + kNoDriver},
        {{tooLong}, true, kBanner + "Path/filename too long (at most 259 characters): " + std::string(259, 'n') +
                              "\\x1b\n", ""},
        {{}, true, kBanner + kHelpText, ""},
    };
    for (const TerminalCase &c : cases) {
        // The case without arguments has no first element to name.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const std::optional<TerminalRun> run = RunOnTerminal(SIGVIEW_PATH, c.args, c.errToTerminal);
        if (!run)
            GTEST_SKIP() << "this system offers no pseudo-terminal";
        EXPECT_FALSE(run->timedOut) << "killed after " << kToolTimeLimit.count() << " s";
        EXPECT_EQ(run->terminal, c.terminal);
        EXPECT_EQ(run->err, c.err);
        // The exit status is 0 in every case here, including missing and overlong names.
        EXPECT_EQ(run->status, 0);
    }
}

}  // namespace
