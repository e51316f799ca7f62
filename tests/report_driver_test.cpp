// The report driver in this process, on files served from memory: failed
// allocations in every stage, refused host queries, the codes without a
// message of their own, and the status returned on each path.
#include "capture_output.h"
#include "command_line.h"
#include "fake_host.h"
#include "host_ops.h"
#include "module_writer.h"
#include "report_driver.h"
#include "test_allocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

struct HostFailure {
    FakeHost::Op op;
    int nth;
    uint32_t code;
};

struct Case {
    const char *what = "";
    std::string name{};
    std::string bytes{};                     // the file, served from memory
    std::optional<std::string> version{};    // its ".VERSION" attribute
    std::vector<HostFailure> hostFailures{};
    std::set<std::size_t> failing{};         // allocations that fail
    std::string out{}, err{};
    uint32_t status = 0;
    std::vector<std::size_t> asked{};        // the allocations asked for
};

struct Report {
    Captured output;
    uint32_t status;
    std::vector<std::size_t> asked;
};

// Runs the report on name, with the test's allocator.
Report RunReport(const std::string &name, const std::set<std::size_t> &failing) {
    TestAllocator allocator(failing);
    Report report{};
    EXPECT_TRUE(StoreFileName(name.c_str()));
    report.output = CaptureOutput([&] { report.status = sigview(); });
    report.asked = allocator.Asked();
    return report;
}

// Runs the report on the case's file, served by a fresh host.
Report RunReport(const Case &c) {
    FakeHost host;
    host.ServeFile(c.name, c.bytes);
    if (c.version)
        host.ServeAttribute(c.name, ".VERSION", *c.version);
    for (const HostFailure &f : c.hostFailures)
        host.FailCall(f.op, f.nth, f.code);
    const Report report = RunReport(c.name, c.failing);
    EXPECT_EQ(host.OpenFiles(), 0);
    return report;
}

void Expect(const Case &c, const Report &got) {
    EXPECT_EQ(got.output.out, c.out);
    EXPECT_EQ(got.output.err, c.err);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.asked, c.asked);
}

std::string NoTexts(const std::string &name) {
    return "File " + name + " has no version string.\n" + "File " + name +
           " has no LAN component-style version string.\n";
}

const std::string kNoDriver = "No driver EA's were found\n";

TEST(ReportDriver, EnlargedBuffersAndFailedAllocations) {
    // Texts too long for the first buffer of 512 bytes.
    const std::string sig = "@#ACME:1.0#@" + std::string(600, 'd');
    const std::string lan = "VerStamp: " + std::string(550, 'v');
    const std::string longerLan = "VerStamp: " + std::string(700, 'w');
    const std::string badSig = "@#ACME:1.0#@##2##" + std::string(600, 'b');  // format level 2
    const std::string both = sig + "\n" + lan + "\0"s;
    const std::string display = "Signature:       " + sig + "\n" +
                                "Vendor:          ACME\n"
                                "Revision:        1.00\n"
                                "File Version:    1.0\n"
                                "Description:     " + std::string(79, 'd') + "\n";
    const auto alloc = [](const std::string &text) { return "Unable to allocate buffer size " +
                                                              std::to_string(text.size() + 1) + "\n"; };
    const Case cases[] = {
        {.what = "stage 1 enlarges and displays", .name = "f", .bytes = both,
         .out = display, .status = 0, .asked = {sig.size() + 1}},
        {.what = "stage 1 cannot enlarge; stage 2 asks with size 0, then enlarges", .name = "f", .bytes = both,
         .failing = {1}, .out = "MARKLIST-format string:  " + lan + "\n", .err = alloc(sig) + kNoDriver,
         .status = 44, .asked = {sig.size() + 1, lan.size() + 1}},
        {.what = "neither stage can enlarge", .name = "f", .bytes = both, .failing = {1, 2},
         .err = alloc(sig) + alloc(lan) + kNoDriver, .status = 44, .asked = {sig.size() + 1, lan.size() + 1}},
        {.what = "stage 2 keeps the buffer stage 1 enlarged", .name = "f", .bytes = badSig + "\n" + lan + "\0"s,
         .out = "unknown return code 5 from FileVerGetVersionStringFromFile\n"
                "MARKLIST-format string:  " + lan + "\n",
         .err = kNoDriver, .status = 44, .asked = {badSig.size() + 1}},
        {.what = "stage 2 enlarges the enlarged buffer once more", .name = "f",
         .bytes = badSig + "\n" + longerLan + "\0"s,
         .out = "unknown return code 5 from FileVerGetVersionStringFromFile\n"
                "MARKLIST-format string:  " + longerLan + "\n",
         .err = kNoDriver, .status = 44, .asked = {badSig.size() + 1, longerLan.size() + 1}},
        {.what = "stage 2 cannot enlarge", .name = "f", .bytes = lan + "\0"s, .failing = {1},
         .out = "File f has no version string.\n", .err = alloc(lan) + kNoDriver, .status = 44,
         .asked = {lan.size() + 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Expect(c, RunReport(c));
    }
}

// A file that grows between the two calls of stage 1: the second call asks
// for more again, and stage 2 must still be given the size of the buffer it
// really gets, not the size last asked for.
TEST(ReportDriver, SecondCallStillTooSmall) {
    const std::string first = "@#ACME:1.0#@" + std::string(600, 'd');
    const std::string grown = "@#ACME:1.0#@" + std::string(800, 'e');
    const std::string lan = "VerStamp: " + std::string(700, 'v');  // more than the first, less than the grown
    FakeHost host;
    host.ServeFile("f", first);
    TestAllocator allocator({});
    // The file grows once the first call has told its size: the second call
    // finds it changed.
    host.beforeRead = host.beforeStatPath = [&](std::string &bytes, uint64_t) {
        if (!allocator.Asked().empty())
            bytes = grown + "\n" + lan + "\0"s;
    };
    ASSERT_TRUE(StoreFileName("f"));
    uint32_t status = 0;
    const Captured run = CaptureOutput([&] { status = sigview(); });
    EXPECT_EQ(run.out, "MARKLIST-format string:  " + lan + "\n");
    EXPECT_EQ(run.err, "Unable to allocate buffer size " + std::to_string(grown.size() + 1) + "\n" + kNoDriver);
    EXPECT_EQ(status, 44u);
    EXPECT_EQ(allocator.Asked(), (std::vector<std::size_t>{first.size() + 1, lan.size() + 1}));
}

TEST(ReportDriver, DriverAttribute) {
    // The reply list for one ".VERSION" entry: list length, entry header,
    // name and NUL, value.
    const std::string value = MultiValuedText("Printer 1");
    const std::size_t replySize = 4 + 8 + 9 + value.size();
    const std::string printer = "unknown return code 4 from FileVerGetVersionStringFromFile\n"
                                "File p.drv has no LAN component-style version string.\n";
    const Case cases[] = {
        {.what = "read", .name = "p.drv", .bytes = "no text", .version = value,
         .out = printer + ".VERSION extended attribute: Printer 1\n", .status = 0, .asked = {replySize}},
        {.what = "a value's text ends at a NUL", .name = "p.drv", .bytes = "", .version = MultiValuedText("ab\0cd"s),
         .out = printer + ".VERSION extended attribute: ab\n", .status = 0, .asked = {4 + 8 + 9 + 15}},
        {.what = "a value of 10 bytes has no text", .name = "p.drv", .bytes = "", .version = "0123456789",
         .out = NoTexts("p.drv") + ".VERSION extended attribute: \n", .status = 0, .asked = {4 + 8 + 9 + 10}},
        {.what = "size query refused", .name = "p.drv", .bytes = "no text", .version = value,
         .hostFailures = {{FakeHost::kListPathAttributes, 1, EACCES}}, .out = printer,
         .err = "Unable to query EAs for file p.drv\n", .status = 41},
        {.what = "reply buffer not allocated", .name = "p.drv", .bytes = "no text", .version = value,
         .failing = {1}, .out = printer, .err = "Unable to allocate EA buffer size " +
                                                 std::to_string(replySize) + "\n",
         .status = 42, .asked = {replySize}},
        {.what = "attribute query refused", .name = "p.drv", .bytes = "no text", .version = value,
         // The size query's get of the value is the first, the query's the second.
         .hostFailures = {{FakeHost::kGetPathAttribute, 2, EIO}}, .out = printer,
         .err = "Unable to read .VERSION extended attribute\n", .status = 43, .asked = {replySize}},
        // Without attributes the list is empty (4 bytes) and holds no entry.
        {.what = "no attributes", .name = "p.drv", .bytes = "", .out = NoTexts("p.drv"),
         .err = "Unable to read .VERSION extended attribute\n", .status = 43, .asked = {4}},
        {.what = "capitals", .name = "P.DRV", .bytes = "", .out = NoTexts("P.DRV"),
         .err = "Unable to read .VERSION extended attribute\n", .status = 43, .asked = {4}},
        {.what = "mixed case", .name = "x.DrV", .bytes = "", .out = NoTexts("x.DrV"),
         .err = "Unable to read .VERSION extended attribute\n", .status = 43, .asked = {4}},
        {.what = "the suffix alone", .name = ".DRV", .bytes = "", .out = NoTexts(".DRV"), .err = kNoDriver,
         .status = 44},
        {.what = "a blank behind the suffix", .name = "p.DRV ", .bytes = "", .out = NoTexts("p.DRV "),
         .err = kNoDriver, .status = 44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Expect(c, RunReport(c));
    }
}

TEST(ReportDriver, CodesWithoutAMessageOfTheirOwn) {
    // EACCES (13) is no library code, so it can only have come from the host.
    const Case cases[] = {
        // The cascade's last source, ".VERSION", is refused by the host (the
        // list refused, each attribute is asked for by name).
        {.what = "lookup", .name = "f", .bytes = "VerStamp: x",
         .hostFailures = {{FakeHost::kListAttributes, 1, EIO}, {FakeHost::kGetAttribute, 2, EACCES}},
         .out = "unknown return code 13 from FileVerGetVersionStringFromFile\n"
                "MARKLIST-format string:  VerStamp: x\n",
         .err = kNoDriver, .status = 44},
        // Stage 1 cannot open the file, so the first read is the LAN scan's.
        {.what = "LAN lookup", .name = "f", .bytes = "VerStamp: x",
         .hostFailures = {{FakeHost::kOpen, 1, ENOENT}, {FakeHost::kRead, 1, EACCES}},
         .out = "unknown return code 13 from FileVerGetLANVerStringFromFile\n",
         .err = "Incorrect path/filename f\n" + kNoDriver, .status = 44},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Expect(c, RunReport(c));
    }
}

}  // namespace
