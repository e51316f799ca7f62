// The command line of every subcommand as GNU tools take theirs: options
// anywhere before "--", and clear usage errors for options that are odd,
// repeated, too long or made of any byte.
#include "filever_tool.h"
#include "show_output.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A byte as the command writes it in an error line.
std::string Escaped(unsigned char byte) {
    if (byte >= 0x20 && byte != 0x7F && byte != '\\')
        return std::string(1, static_cast<char>(byte));
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

// Options behind or between the operands do what they do in front of them.
TEST(FileverCommandLine, OptionsAnywhereBeforeTheEnd) {
    TempDir dir;
    const std::string signed_ = dir.Write("signed.bin", "x\0@#ACME:1.0#@ one\0"s);
    const std::string none = dir.Write("none.txt", "nothing\n");
    const std::string set = dir.Write("set.bin", "data");
    const std::string unset = dir.Write("unset.bin", "data");
    struct Same {
        std::vector<std::string> moved, usual;
    };
    const Same cases[] = {
        {{"show", signed_, "--json"}, {"show", "--json", signed_}},
        {{"show", signed_, "-j", "1", none, "--missing"}, {"show", "-j", "1", "--missing", signed_, none}},
        {{"show", dir.Path(), "-r", "--all"}, {"show", "-r", "--all", dir.Path()}},
        {{"show", signed_, "--archive-limit", "1K", "--archives"},
         {"show", "--archives", "--archive-limit=1K", signed_}},
        {{"lint", "@#:1.0#@x", "--json", "1.2"}, {"lint", "--json", "@#:1.0#@x", "1.2"}},
        {{"make", "--plain", "--revision", "1.0", "--vendor", "A"},
         {"make", "--vendor", "A", "--revision", "1.0", "--plain"}},
        // Whether or not the file system keeps attributes, --old is taken
        // as an option: the answer names .VERSION.
        {{"set", set, "@#ACME:1.0#@x", "--old"}, {"set", "--old", set, "@#ACME:1.0#@x"}},
        {{"unset", unset, "--old"}, {"unset", "--old", unset}},
    };
    for (const Same &c : cases) {
        SCOPED_TRACE("filever " + Joined(c.moved));
        const ToolRun moved = Filever(c.moved);
        const ToolRun usual = Filever(c.usual);
        EXPECT_NE(moved.status, 2) << moved.err;
        EXPECT_EQ(moved.out, usual.out);
        EXPECT_EQ(moved.err, usual.err);
        EXPECT_EQ(moved.status, usual.status);
    }
    EXPECT_NE(Filever({"unset", unset, "--old"}).err.find(".VERSION"), std::string::npos);
}

TEST(FileverCommandLine, OddRepeatedAndLongOptions) {
    TempDir dir;
    const std::string signed_ = dir.Write("signed.bin", "x\0@#ACME:1.0#@ one\0"s);
    const std::string jobs = Usage("show: -j needs a number of worker threads, 1 or more");
    const std::string longName(100000, 'x');
    const CommandCase cases[] = {
        // Behind "--", an argument that begins with '-' is an operand.
        {{"show", "--", "--json"}, "", Error("--json", kMissing), 3},
        {{"pack", "--", "-ACME:1.2#@x"}, "0x80010040\n", "", 0},
        {{"lint", "--", "--all"},
         "--all: text: not a version text: no \"#@\" behind the revision, and no number at its start\n", "", 1},
        {{"make", "--plain", "--vendor", "A", "--revision", "1.0", "--"}, "@#A:1.0#@\n", "", 0},
        {{"make", "--plain", "--vendor", "A", "--", "--revision", "1.0"}, "",
         Usage("make: takes options only, not \"--revision\""), 2},
        // "-" alone is an operand; an option without a subcommand is not.
        {{"show", "-"}, "", Error("-", kMissing), 3},
        {{"--json", "show", signed_}, "", Usage("unknown option: --json"), 2},
        // The argument an option takes as its value is no option.
        {{"make", "--plain", "--vendor", "A", "--revision", "1.0", "--description", "--all"}, "@#A:1.0#@ --all\n",
         "", 0},
        {{"show", "-j", "-r", signed_}, "", jobs, 2},
        {{"show", signed_, "-j"}, "", jobs, 2},
        // The first wrong option ends the walk; what is behind it is not
        // looked at, nor the operands.
        {{"show", "--bogus", "-x"}, "", Usage("show: unknown option: --bogus"), 2},
        {{"compare", "1.0", "-x", "1.0", "-y"}, "", Usage("compare: unknown option: -x"), 2},
        // Repeated options.
        {{"lint", "--json", "1.2", "--json"}, "", Usage("lint: --json given twice"), 2},
        {{"unset", signed_, "--old", "--old"}, "", Usage("unset: --old given twice"), 2},
        {{"make", "--plain", "--vendor", "A", "--revision", "1.0", "--vendor=B"}, "",
         Usage("make: --vendor given twice"), 2},
        // Over-long options and values are named whole.
        {{"show", "--" + longName, signed_}, "", Usage("show: unknown option: --" + longName), 2},
        {{"unpack", "-" + longName}, "", Usage("unpack: unknown option: -" + longName), 2},
        {{"make", "--plain", "--revision", "1.0", "--vendor=" + longName}, "",
         Usage("make: --vendor \"" + longName + "\": 100000 characters, where the vendor holds 31"), 2},
        {{"show", "--archive-limit=" + std::string(1000, '9'), signed_}, "",
         Usage("show: --archive-limit needs a number of bytes, 1 or more, with K, M or G for KiB, MiB or GiB"), 2},
    };
    for (const CommandCase &c : cases)
        ExpectCommand(c);
}

// Every byte but NUL after the '-' of an option, and in an operand: an
// error line that names it escaped, never a crash.
TEST(FileverCommandLine, ArgumentsOfEveryByte) {
    for (int value = 1; value <= 0xFF; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string option = "-"s + static_cast<char>(byte);
        SCOPED_TRACE(Escaped(byte));
        const ToolRun run = Filever({"pack", option});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  Usage(byte == '-' ? "pack takes one operand, TEXT" : "pack: unknown option: -" + Escaped(byte)));
        EXPECT_EQ(run.status, 2);
    }

    TempDir dir;
    // One worker, whose error lines come in the order of the names.
    std::vector<std::string> args = {"show", "-j", "1"};
    std::string err;
    for (int value = 1; value <= 0xFF; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        args.push_back(dir / ("n"s + static_cast<char>(byte)));
        err += Error(dir / ("n" + Escaped(byte)), kMissing);
    }
    ExpectQuietRun(args, err, 3);
    for (const char byte : {'\x01', '\n', '\x7f', '\x80', '\xff'}) {
        const std::string operand = "1.2"s + byte;
        SCOPED_TRACE(Escaped(static_cast<unsigned char>(byte)));
        const ToolRun run = Filever({"test", operand, "lt", "--", "-ACME:1.0#@x"});
        const std::string named = "filever: 1.2" + Escaped(static_cast<unsigned char>(byte)) + ": not a version: ";
        EXPECT_EQ(run.err.rfind(named, 0), 0u) << run.err;
        EXPECT_EQ(run.status, 4);
    }
}

}  // namespace
