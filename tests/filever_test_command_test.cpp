// filever test A OP B, run as a script runs it: the answer is the exit
// status alone (0 holds, 1 does not, 2 trouble with the operands, 3 a file
// that cannot be read), and nothing ever reaches standard output.
#include "filever_tool.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const char *const kOperators[] = {"lt", "le", "eq", "ne", "ge", "gt"};

// How A stands to B.
enum class Order { kBelow, kSame, kAbove, kOtherVendor };

Order Reversed(Order order) {
    switch (order) {
    case Order::kBelow:
        return Order::kAbove;
    case Order::kAbove:
        return Order::kBelow;
    case Order::kSame:
    case Order::kOtherVendor:
        break;
    }
    return order;
}

// The operators that hold for that order, each after a blank.
std::string Holding(Order order) {
    switch (order) {
    case Order::kBelow:
        return " lt le ne";
    case Order::kSame:
        return " le eq ge";
    case Order::kAbove:
        return " ne ge gt";
    case Order::kOtherVendor:
        break;
    }
    return " ne";
}

// An extended signature of ACME 1.2 with this build field.
std::string Extended(const std::string &build) {
    return "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:" + build + ":U:FP3@@ x";
}

struct Failure {
    std::vector<std::string> args;
    std::string err;
    int status;
};

const std::string kMissing = "cannot open: No such file or directory";

// Every pair through all six operators, and the other way round: A lt B
// holds exactly when B gt A does, also where vendors decide.
TEST(FileverTestCommand, OrdersPairsOfTexts) {
    TempDir dir;
    const std::string one = dir.Write("one.bin", "x\0@#ACME:1.0#@ one\0"s);
    struct Pair {
        std::string first, second;
        Order order;
    };
    const Pair pairs[] = {
        // The descriptions and the letter case of the vendor do not count.
        {"@#ACME:2.10#@ a", "@#ACME:2.10#@ b", Order::kSame},
        {"@#acme:1.0#@x", "@#ACME:1.0#@y", Order::kSame},
        // Major first, then minor, as numbers: 2.9 is below 2.10.
        {"@#ACME:1.99#@x", "@#ACME:2.0#@x", Order::kBelow},
        {"@#ACME:2.9#@x", "@#ACME:2.10#@x", Order::kBelow},
        // Then the build; a text without one has build 0.
        {Extended("5"), Extended("7"), Order::kBelow},
        {"@#ACME:1.2#@x", Extended("7"), Order::kBelow},
        {Extended("7"), Extended("7"), Order::kSame},
        // The numbers are unsigned 32-bit: the largest is above 1.
        {Extended("4294967295"), Extended("1"), Order::kAbove},
        {"@#ACME:4294967295.0#@x", "@#ACME:1.0#@x", Order::kAbove},
        {"@#ACME:1.4294967295#@x", "@#ACME:1.1#@x", Order::kAbove},
        // Another vendor is only unequal, whatever the versions.
        {"@#ACME:1.0#@x", "@#OTHER:1.0#@x", Order::kOtherVendor},
        {"@#ACME:1.0#@x", "@#OTHER:2.0#@x", Order::kOtherVendor},
        // A text without a vendor differs from one with a vendor; two
        // without one are ordered.
        {"1.2", "@#ACME:1.2#@x", Order::kOtherVendor},
        {"VerStamp: LAN 1.2", "@#ACME:1.2#@x", Order::kOtherVendor},
        {"1.2", "1.10", Order::kBelow},
        {"VerStamp: LAN 5.20", "5.3", Order::kAbove},
        {"VerStamp: LAN 5.3", "5.3", Order::kSame},
        // A file's signature, on either side.
        {At(one), "@#ACME:1.0#@ same", Order::kSame},
        {At(one), "@#ACME:1.1#@ newer", Order::kBelow},
        {At(one), "1.0", Order::kOtherVendor},
    };
    for (const Pair &p : pairs) {
        for (const bool reversed : {false, true}) {
            const std::string &a = reversed ? p.second : p.first;
            const std::string &b = reversed ? p.first : p.second;
            const std::string holding = Holding(reversed ? Reversed(p.order) : p.order);
            for (const char *op : kOperators) {
                const std::vector<std::string> args = {"test", a, op, b};
                SCOPED_TRACE("filever " + Joined(args));
                const ToolRun run = Filever(args);
                EXPECT_FALSE(run.timedOut);
                EXPECT_EQ(run.out, "");
                EXPECT_EQ(run.err, "");
                const bool holds = holding.find(" "s + op) != std::string::npos;
                EXPECT_EQ(run.status, holds ? 0 : 1) << (holds ? "should hold" : "should not hold");
            }
        }
    }
}

TEST(FileverTestCommand, UsageErrors) {
    const ToolRun help = Filever({"--help"});
    EXPECT_NE(help.out.find("       filever test A OP B\n"), std::string::npos) << help.out;

    const std::string count = Usage("test takes three operands, A OP B");
    const std::string unknown = " (lt, le, eq, ne, ge or gt)";
    const Failure failures[] = {
        {{"test"}, count, 2},
        {{"test", "1.0", "lt"}, count, 2},
        {{"test", "1.0", "lt", "2.0", "3.0"}, count, 2},
        {{"test", "1.0", "<", "2.0"}, Usage("test: unknown operator: <" + unknown), 2},
        {{"test", "1.0", "LT", "2.0"}, Usage("test: unknown operator: LT" + unknown), 2},
        {{"test", "1.0", "", "2.0"}, Usage("test: unknown operator: " + unknown), 2},
        // The operator is checked first: operands that do not parse are
        // not looked at.
        {{"test", "@#ACME", "lt\n", "@./missing"}, Usage("test: unknown operator: lt\\x0a" + unknown), 2},
    };
    for (const Failure &f : failures)
        ExpectQuietRun(f.args, f.err, f.status);
}

// An operand that gives no version is 2, never 1, which would read as "does
// not hold"; a file that cannot be read is 3, as for compare.
TEST(FileverTestCommand, OperandsWithoutVersions) {
    TempDir dir;
    const std::string none = dir.Write("none.txt", "nothing\n");
    const std::string level3 = "@#ACME:1.2#@##3##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:7:U:FP3@@ x";
    const std::string missing = dir / "missing";
    const Failure failures[] = {
        {{"test", "@#ACME", "lt", "1.0"}, Error("@#ACME", "malformed version text"), 2},
        {{"test", "1.0", "ne", "x1.0"}, Error("x1.0", "malformed version text"), 2},
        {{"test", "", "eq", level3},
         Error("", "malformed version text") + Error(level3, "extended signature of an unsupported format level"), 2},
        {{"test", At(none), "ne", "1.0"}, Error(none, "no version signature"), 2},
        {{"test", "1.0", "lt", At(missing)}, Error(missing, kMissing), 3},
        {{"test", At(dir.Path()), "ge", "1.0"}, Error(dir.Path(), "cannot open: is a directory"), 3},
        // The more serious failure decides.
        {{"test", At(missing), "gt", "@#ACME"}, Error(missing, kMissing) + Error("@#ACME", "malformed version text"), 3},
    };
    for (const Failure &f : failures)
        ExpectQuietRun(f.args, f.err, f.status);
}

}  // namespace
