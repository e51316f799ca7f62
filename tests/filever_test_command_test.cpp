// filever test A OP B, run as a script runs it: the answer is the exit
// status alone (0 holds, 1 does not, 2 a usage error, 3 a file that cannot
// be read, 4 a side without a version), and nothing ever reaches standard
// output.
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

// An extended signature of ACME with this build field and revision.
std::string Extended(const std::string &build, const std::string &revision = "1.2") {
    return "@#ACME:" + revision + "#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:" + build + ":U:FP3@@ x";
}

struct Failure {
    std::vector<std::string> args;
    std::string err;
    int status;
};

const std::string kMissing = "cannot open: No such file or directory";
const std::string kNotBare = "not a version: a bare version is MAJOR.MINOR, MAJOR.MINOR.PART or "
                             "MAJOR.MINOR.PART.BUILD, each a decimal number of at most 4294967295";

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
        // The revision's third part counts after the minor and before the
        // build, by its value; none is 0.
        {"@#ACME:4.2.17#@x", "@#ACME:4.2.18#@x", Order::kBelow},
        {"@#ACME:4.2.9#@x", "@#ACME:4.2.10#@x", Order::kBelow},
        {"@#ACME:4.2.017#@x", "@#ACME:4.2.17#@x", Order::kSame},
        {"@#ACME:4.2#@x", "@#ACME:4.2.0#@x", Order::kSame},
        {"@#ACME:4.2.17#@x", "@#ACME:4.3.1#@x", Order::kBelow},
        {Extended("99", "1.2.3"), Extended("1", "1.2.4"), Order::kBelow},
        {Extended("7", "1.2.3"), Extended("8", "1.2.3"), Order::kBelow},
        {"@#ACME:1.2.99999999999999999999#@x", "@#ACME:1.2.100000000000000000000#@x", Order::kBelow},
        // A text without a vendor differs from one with a vendor; two
        // without one are ordered. A VerStamp text has no third part.
        {"VerStamp: LAN 1.2", "@#ACME:1.2#@x", Order::kOtherVendor},
        {"VerStamp: LAN 5.20", "5.3", Order::kAbove},
        {"VerStamp: LAN 5.3", "5.3", Order::kSame},
        {"VerStamp: LAN 5.20.3", "5.20", Order::kSame},
        // A bare version has no vendor: against any side, its numbers
        // alone count, its fourth part being the build.
        {"1.2", "1.10", Order::kBelow},
        {"1.2", "@#ACME:1.2#@x", Order::kSame},
        {"4.2.17", "@#ACME:4.2.17#@x", Order::kSame},
        {"4.2.17", "@#OTHER:4.2.18#@x", Order::kBelow},
        {"4.02.017", "@#ACME:4.2.17#@x", Order::kSame},
        {"1.2.0.7", Extended("7"), Order::kSame},
        {"1.2.1", Extended("7"), Order::kAbove},
        {"1.2.3.4", "1.2.3.5", Order::kBelow},
        {"4294967295.4294967295.4294967295.4294967295", Extended("4294967295", "4294967295.4294967295.4294967295"),
         Order::kSame},
        // A file's signature, on either side.
        {At(one), "@#ACME:1.0#@ same", Order::kSame},
        {At(one), "@#ACME:1.1#@ newer", Order::kBelow},
        {At(one), "1.0", Order::kSame},
        {At(one), "0.9.99", Order::kAbove},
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
        // Options are none but the common ones, anywhere before "--".
        {{"test", "1.0", "lt", "2.0", "-x"}, Usage("test: unknown option: -x"), 2},
        {{"test", "-1.0", "lt", "2.0"}, Usage("test: unknown option: -1.0"), 2},
        {{"test", "--", "1.0", "lt"}, count, 2},
    };
    for (const Failure &f : failures)
        ExpectQuietRun(f.args, f.err, f.status);
}

// An operand that gives no version is 4, never 1, which would read as "does
// not hold", nor 2, which is a usage error; a file that cannot be read is 3,
// as for compare.
TEST(FileverTestCommand, OperandsWithoutVersions) {
    TempDir dir;
    const std::string none = dir.Write("none.txt", "nothing\n");
    const std::string level3 = "@#ACME:1.2#@##3##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:7:U:FP3@@ x";
    const std::string missing = dir / "missing";
    const Failure failures[] = {
        {{"test", "@#ACME", "lt", "1.0"}, Error("@#ACME", "malformed version text"), 4},
        {{"test", "1.0", "ne", "x1.0"}, Error("x1.0", "malformed version text"), 4},
        {{"test", "", "eq", level3},
         Error("", "malformed version text") + Error(level3, "extended signature of an unsupported format level"), 4},
        {{"test", At(none), "ne", "1.0"}, Error(none, "no version signature"), 4},
        // An operand that begins with a digit is a bare version or none.
        {{"test", "1", "lt", "1.0"}, Error("1", kNotBare), 4},
        {{"test", "1.0", "lt", "4.2.x"}, Error("4.2.x", kNotBare), 4},
        {{"test", "1.0", "lt", "4.2.17-rc1"}, Error("4.2.17-rc1", kNotBare), 4},
        {{"test", "1.0", "lt", "1.2.3.4.5"}, Error("1.2.3.4.5", kNotBare), 4},
        {{"test", "1..2", "lt", "1.2."}, Error("1..2", kNotBare) + Error("1.2.", kNotBare), 4},
        {{"test", "4294967296.0", "lt", "1.0"}, Error("4294967296.0", kNotBare), 4},
        {{"test", "1.0", "lt", "1.00000000001"}, Error("1.00000000001", kNotBare), 4},
        {{"test", "1.0", "lt", At(missing)}, Error(missing, kMissing), 3},
        {{"test", At(dir.Path()), "ge", "1.0"}, Error(dir.Path(), "cannot open: is a directory"), 3},
        // A file that cannot be read decides.
        {{"test", At(missing), "gt", "@#ACME"}, Error(missing, kMissing) + Error("@#ACME", "malformed version text"), 3},
        {{"test", "1", "gt", At(missing)}, Error("1", kNotBare) + Error(missing, kMissing), 3},
    };
    for (const Failure &f : failures)
        ExpectQuietRun(f.args, f.err, f.status);
}

}  // namespace
