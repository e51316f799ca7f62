// The command line of every subcommand as GNU tools take theirs: options
// anywhere before "--", --help, -h and --version wherever an option may
// stand, and clear usage errors for options that are odd, repeated, too
// long or made of any byte.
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
        // "-" alone is an operand, standard input (here empty); an option
        // without a subcommand is not.
        {{"show", "-"}, "", "", 1},
        {{"--json", "show", signed_}, "", Usage("unknown option: --json"), 2},
        // The argument an option takes as its value is no option.
        {{"make", "--plain", "--vendor", "A", "--revision", "1.0", "--description", "--help"}, "@#A:1.0#@ --help\n",
         "", 0},
        {{"show", "-j", "--help", signed_}, "", jobs, 2},
        {{"show", signed_, "-j"}, "", jobs, 2},
        // The first wrong option ends the walk; --help behind it is not
        // looked at, nor the operands.
        {{"show", "--bogus", "--help"}, "", Usage("show: unknown option: --bogus"), 2},
        {{"compare", "1.0", "-x", "1.0", "--help"}, "", Usage("compare: unknown option: -x"), 2},
        {{"show", "--help=x", signed_}, "", Usage("show: --help takes no value"), 2},
        {{"test", "1.0", "eq", "1.0", "--version=2"}, "", Usage("test: --version takes no value"), 2},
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

// Each subcommand's help is its part of the whole help text: its usage,
// its entry with its options, and what holds for all.
TEST(FileverCommandLine, HelpAndVersionOnEverySubcommand) {
    struct Subcommand {
        std::string name;
        std::vector<std::string> entries;  // the entries its help shows
        std::vector<std::string> busy;     // a command line with --help among other arguments
    };
    const Subcommand subcommands[] = {
        {"show", {"show"}, {"show", "-r", "missing", "--help", "--bogus"}},
        {"compare", {"compare", "prereq"}, {"compare", "1.0", "--help"}},
        {"prereq", {"compare", "prereq"}, {"prereq", "--help", "1.0", "2.0", "3.0"}},
        {"test", {"test"}, {"test", "1.0", "lt", "-h"}},
        {"pack", {"pack"}, {"pack", "@#ACME", "-h"}},
        {"unpack", {"unpack"}, {"unpack", "--help", "-1"}},
        {"make", {"make"}, {"make", "--vendor", "A", "--help"}},
        {"lint", {"lint"}, {"lint", "1.2", "--help", "--json", "--json"}},
        {"set", {"set", "unset"}, {"set", "-h", "missing"}},
        {"unset", {"set", "unset"}, {"unset", "--old", "--help"}},
    };
    const std::string all = Filever({"--help"}).out;
    const std::string version = "filever " FILEVER_PROJECT_VERSION "\n";
    for (const Subcommand &sub : subcommands) {
        SCOPED_TRACE(sub.name);
        const ToolRun help = Filever({sub.name, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind("Usage: filever " + sub.entries[0] + " ", 0), 0u) << help.out;
        if (sub.entries.size() > 1) {
            EXPECT_NE(help.out.find("\n       filever " + sub.entries[1] + " "), std::string::npos) << help.out;
        }
        for (const Subcommand &other : subcommands) {
            const bool shown = std::find(sub.entries.begin(), sub.entries.end(), other.name) != sub.entries.end();
            EXPECT_EQ(help.out.find("\n  " + other.name + " ") != std::string::npos, shown) << other.name;
        }
        // The entries come whole from the help text: from the first of them
        // up to the blank line behind them, the lines are those of --help.
        const std::size_t from = help.out.find("\n  " + sub.entries[0] + " ");
        ASSERT_NE(from, std::string::npos);
        const std::string entries = help.out.substr(from, help.out.find("\n\n", from + 1) - from + 1);
        EXPECT_NE(all.find(entries), std::string::npos) << entries;
        EXPECT_NE(help.out.find("\nExit status:\n"), std::string::npos);
        EXPECT_NE(help.out.find("  4  for test, a side without a version"), std::string::npos);

        for (const std::vector<std::string> &args : {std::vector<std::string>{sub.name, "-h"}, sub.busy}) {
            SCOPED_TRACE(Joined(args));
            const ToolRun run = Filever(args);
            EXPECT_EQ(run.out, help.out);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
        }
        for (const std::vector<std::string> &args : {std::vector<std::string>{sub.name, "--version"},
                                                     std::vector<std::string>{sub.name, "x", "--version", "-x"}}) {
            SCOPED_TRACE(Joined(args));
            const ToolRun run = Filever(args);
            EXPECT_EQ(run.out, version);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
        }
        // Behind "--" it is an operand like any other.
        EXPECT_NE(Filever({sub.name, "--", "--help"}).out, help.out);
    }
    // The help of texts' subcommands says what a text is; the others' not.
    EXPECT_NE(Filever({"test", "--help"}).out.find("@PATH for the version signature"), std::string::npos);
    EXPECT_EQ(Filever({"show", "--help"}).out.find("@PATH for the version signature"), std::string::npos);
}

// Every byte but NUL after the '-' of an option, and in an operand: an
// error line that names it escaped, never a crash.
TEST(FileverCommandLine, ArgumentsOfEveryByte) {
    const std::string packHelp = Filever({"pack", "--help"}).out;
    for (int value = 1; value <= 0xFF; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        const std::string option = "-"s + static_cast<char>(byte);
        SCOPED_TRACE(Escaped(byte));
        const ToolRun run = Filever({"pack", option});
        if (byte == 'h') {
            EXPECT_EQ(run.out, packHelp);
            EXPECT_EQ(run.status, 0);
            continue;
        }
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
