// Every host call of every lookup, made to fail in turn. For each fixture
// and each lookup (the signature lookup, the "VerStamp:" lookup, the
// enumeration of every text and the tool's whole report) the k-th host call
// fails, for k = 1, 2, ... until the
// lookup ends without making a k-th call; each failing code is tried: EIO,
// EACCES and an EINTR that the next try does not repeat.
//
// The files are real and the Linux table does the work below the faulty one,
// so the descriptors counted are real. After each run:
//  - no file is left open, and none was opened for more than reading;
//  - an EINTR changed nothing: the call was made again and the answer is that
//    of the run without a fault;
//  - any other failure gives one of the answers the lookup has for a failing
//    source (the host's code passed on unchanged, 161 for a file that could
//    not be opened, or the answer of a later source), never a text the file
//    does not carry, and the report prints one message of its table for each
//    stage; the enumeration hands over some of the texts of the run without
//    a fault, in their order, and only with a failing code fewer than all.
#include "capture_output.h"
#include "command_line.h"
#include "context.h"
#include "faulty_host.h"
#include "filever.h"
#include "kept_answer.h"
#include "module_writer.h"
#include "report_driver.h"
#include "temp_dir.h"
#include "test_allocator.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// What a lookup answered: its code and text, or the report's output.
struct Outcome {
    uint32_t code = 0;
    std::string text;  // the text of a lookup that answered 0
    std::string out, err;
    std::vector<std::string> texts;  // the enumeration's: source, offset and text of each
    bool operator==(const Outcome &) const = default;
};

struct Fixture {
    const char *what;
    std::string path;
    // Texts the signature lookup may answer with: those of the sources that
    // hold one (a failing source can leave the answer to a later one).
    std::set<std::string> signatures{};
    std::optional<std::string> lanText{};     // the file's "VerStamp:" text
    std::optional<std::string> driverText{};  // its ".VERSION" text, for a ".DRV" name
};

enum class Lookup { kSignature, kLanText, kEveryText, kReport };
const char *Name(Lookup lookup) {
    switch (lookup) {
    case Lookup::kSignature:
        return "signature lookup";
    case Lookup::kLanText:
        return "LAN lookup";
    case Lookup::kEveryText:
        return "enumeration";
    case Lookup::kReport:
        break;
    }
    return "report";
}

// Whether every element of part is in whole, in the same order.
bool InOrderWithin(const std::vector<std::string> &part, const std::vector<std::string> &whole) {
    std::size_t at = 0;
    for (const std::string &p : part) {
        while (at < whole.size() && whole[at] != p)
            ++at;
        if (at++ == whole.size())
            return false;
    }
    return true;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// Each run starts without an answer kept from the run before, so that every
// run makes the same calls as the run without a fault.
Outcome RunLookup(Lookup lookup, const std::string &path) {
    DropKeptAnswer(ClassicContext());
    Outcome outcome;
    if (lookup == Lookup::kReport) {
        if (!StoreFileName(path.c_str()))
            throw std::logic_error("fixture name too long");
        TestAllocator allocator({});
        const Captured captured = CaptureOutput([&] { outcome.code = sigview(); });
        outcome.out = captured.out;
        outcome.err = captured.err;
        return outcome;
    }
    if (lookup == Lookup::kEveryText) {
        const auto take = [](void *user, const FILEVERTEXT *t) {
            static_cast<std::vector<std::string> *>(user)->push_back(std::to_string(t->ulSource) + " " +
                                                                     std::to_string(t->ullOffset) + " " + t->pszText);
            return 1;
        };
        outcome.code = FileVerEnumVersionStrings(path.c_str(), take, &outcome.texts);
        return outcome;
    }
    char buffer[512];
    std::memset(buffer, '?', sizeof buffer);
    uint32_t size = sizeof buffer;
    outcome.code = lookup == Lookup::kSignature ? FileVerGetVersionStringFromFile(path.c_str(), buffer, &size)
                                                : FileVerGetLANVerStringFromFile(path.c_str(), buffer, &size);
    if (outcome.code == FILEVER_OK)
        outcome.text = buffer;
    else if (size != sizeof buffer)
        outcome.text = "size changed to " + std::to_string(size);  // only 111 may change it
    return outcome;
}

// The reports a run may print when its host calls can fail with code: each
// stage prints one message of its table, for the codes its lookup may give.
std::set<std::pair<std::string, std::string>> PossibleReports(const Fixture &f, const Outcome &baseline,
                                                              uint32_t code) {
    const std::string &name = f.path;
    const std::string unknown = " from FileVerGetVersionStringFromFile\n";
    struct Message {
        std::string out, err;
    };
    std::vector<Message> first = {
        {"", "Incorrect path/filename " + name + "\n"},
        {"File " + name + " has no version string.\n", ""},
        {"unknown return code 4" + unknown, ""},
        {"unknown return code " + std::to_string(code) + unknown, ""},
    };
    std::vector<Message> second = {
        {"", "Incorrect path/filename " + name + "\n"},
        {"File " + name + " has no LAN component-style version string.\n", ""},
        {"unknown return code " + std::to_string(code) + " from FileVerGetLANVerStringFromFile\n", ""},
    };
    if (f.lanText)
        second.push_back({"MARKLIST-format string:  " + *f.lanText + "\n", ""});
    std::vector<Message> third;
    if (f.driverText) {
        third = {{"", "Unable to query EAs for file " + name + "\n"},
                 {"", "Unable to read .VERSION extended attribute\n"},
                 {".VERSION extended attribute: " + *f.driverText + "\n", ""}};
    } else {
        third = {{"", "No driver EA's were found\n"}};
    }
    std::set<std::pair<std::string, std::string>> reports;
    // A report that displays a signature displays the one the file carries.
    if (baseline.err.empty() && baseline.out.rfind("Signature:", 0) == 0)
        reports.insert({baseline.out, baseline.err});
    for (const Message &a : first)
        for (const Message &b : second)
            for (const Message &c : third)
                reports.insert({a.out + b.out + c.out, a.err + b.err + c.err});
    return reports;
}

// Says what is wrong with the outcome of a run whose call of op failed with
// code, or returns an empty text.
std::string Judge(const Fixture &f, Lookup lookup, const Outcome &baseline, const Outcome &got, FaultyHost::Op op,
                  uint32_t code) {
    // The LAN lookup has one source, so each failure has one answer: a name
    // that cannot be tested or opened is a bad path, a failing read passes
    // its code on, and a failing close changes nothing.
    if (lookup == Lookup::kLanText) {
        const uint32_t expected = op == FakeHost::kStatPath || op == FakeHost::kOpen || op == FakeHost::kStatFile
                                      ? FILEVER_ERROR_BAD_PATH
                                  : op == FakeHost::kRead                             ? code
                                                                                      : baseline.code;
        const Outcome want{expected, expected == baseline.code ? baseline.text : "", "", "", {}};
        return got == want ? "" : "not the answer to a failing " + std::string(FaultyHost::Name(op));
    }
    if (lookup == Lookup::kReport)
        return PossibleReports(f, baseline, code).count({got.out, got.err}) != 0 ? "" : "a report of no known form";
    // A failure the enumeration does not pass on changes nothing.
    if (lookup == Lookup::kEveryText) {
        if (got.code == baseline.code)
            return got.texts == baseline.texts ? "" : "texts lost without a failing code";
        if (got.code != code && got.code != FILEVER_ERROR_BAD_PATH)
            return "code " + std::to_string(got.code);
        return InOrderWithin(got.texts, baseline.texts) ? "" : "a text the run without a fault did not hand over";
    }
    if (got.code == FILEVER_OK) {
        return f.signatures.count(got.text) != 0 ? "" : "a text the file does not carry: " + got.text;
    }
    if (!got.text.empty())
        return got.text;
    const std::set<uint32_t> codes{code, FILEVER_ERROR_BAD_PATH, FILEVER_ERROR_NOT_FOUND, FILEVER_ERROR_MALFORMED};
    return codes.count(got.code) != 0 || got.code == baseline.code ? "" : "code " + std::to_string(got.code);
}

TEST(FaultInjection, EveryHostCallOfEveryLookupFails) {
    TempDir dir;
    const std::string signature = "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial driver";
    const std::string scanned = "@#OTHER:3.1.4#@ scanned";
    const std::string stamp = "VerStamp: LAN 1.0";
    // More than one read's worth in front of the texts, so that failing
    // reads come at both sides of a chunk boundary.
    const std::string filler(kReadChunkSize + 8000, 'x');
    std::vector<Fixture> fixtures = {
        {"signed LX library", dir.Write("serial.dll", WriteModule({ModuleFormat::kLX, signature, kLxLibraryType})),
         {signature}},
        {"NE program with a set-aside description and a signature among its bytes",
         dir.Write("tool.exe", WriteModule({ModuleFormat::kNE, "Serial tool", WindowTypeFlags(2)}) + "\0"s + scanned +
                                   "\0"s + stamp + "\0"s),
         {scanned}, stamp},
        {"program whose only text is a set-aside description",
         dir.Write("plain.exe", WriteModule({ModuleFormat::kLX, "Serial tool", WindowTypeFlags(2)})), {}},
        {"large file with texts past the first read",
         dir.Write("big.bin", filler + "\0"s + scanned + "\0"s + filler + stamp + "\0"s), {scanned}, stamp},
        {"name that does not exist, ending in .DRV", dir / "missing.drv", {}, {}, ""},
        {".DRV file without attributes", dir.Write("bare.DRV", "nothing\n"), {}, {}, ""},
    };
    const std::string attributed = dir.Write("attributed.bin", "no text\n");
    const std::string driver = dir.Write("printer.DRV", filler);
    if (SetUserAttribute(attributed, ".ENHVERSION", MultiValuedText("@#EA:2.0#@ from the attribute")) &&
        SetUserAttribute(driver, ".VERSION", MultiValuedText("Printer driver 1.4"))) {
        fixtures.push_back({".ENHVERSION attribute", attributed, {"@#EA:2.0#@ from the attribute"}});
        fixtures.push_back({".DRV file with a .VERSION attribute", driver, {}, {}, "Printer driver 1.4"});
    } else {
        std::printf("attribute fixtures left out: the file system here keeps no user. attributes: %s\n",
                    std::strerror(errno));
    }
    // Once the host's clock has passed the fixtures' times, every run keeps
    // the same "VerStamp:" answers as the run without a fault.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::map<FaultyHost::Op, int> faulted;
    std::set<FaultyHost::Op> visible;
    int runs = 0;
    for (const Fixture &f : fixtures) {
        for (const Lookup lookup : {Lookup::kSignature, Lookup::kLanText, Lookup::kEveryText, Lookup::kReport}) {
            SCOPED_TRACE(std::string(f.what) + ", " + Name(lookup));
            FaultyHost host;
            const int descriptors = OpenDescriptors();
            host.FailCall(0, 0);
            const Outcome baseline = RunLookup(lookup, f.path);
            const std::vector<FaultyHost::Op> trace = host.Trace();
            ASSERT_EQ(Judge(f, lookup, baseline, baseline, FakeHost::kClose, 0), "") << "the run without a fault";

            for (const uint32_t code : {uint32_t{EIO}, uint32_t{EACCES}, kHostInterrupted}) {
                for (int k = 1;; ++k) {
                    host.FailCall(k, code);
                    const Outcome got = RunLookup(lookup, f.path);
                    if (!host.Reached())
                        break;
                    ++runs;
                    const FaultyHost::Op op = host.FailedOp();
                    SCOPED_TRACE("call " + std::to_string(k) + " (" + FaultyHost::Name(op) + ") failing with " +
                                 std::to_string(code));
                    ++faulted[op];
                    EXPECT_EQ(host.OpenFiles(), 0u);
                    EXPECT_EQ(OpenDescriptors(), descriptors);
                    EXPECT_EQ(host.WritableOpens(), std::vector<std::string>{});
                    if (code == kHostInterrupted) {
                        EXPECT_EQ(got, baseline);
                        // The interrupted call was made again; a close or a
                        // hint is not.
                        std::vector<FaultyHost::Op> expected = trace;
                        if (op != FakeHost::kClose && op != FakeHost::kAdviseSequential)
                            expected.insert(expected.begin() + (k - 1), op);
                        EXPECT_EQ(host.Trace(), expected);
                        continue;
                    }
                    EXPECT_EQ(Judge(f, lookup, baseline, got, op, code), "")
                        << "code " << got.code << "\nout: " << got.out << "\nerr: " << got.err;
                    if (!(got == baseline))
                        visible.insert(op);
                }
            }
        }
    }
    std::printf("%d runs with a failing host call:", runs);
    for (const auto &[op, count] : faulted)
        std::printf(" %s %d,", FaultyHost::Name(op), count);
    std::printf("\n");
    // Every kind of call but the clock, which cannot fail, was made to fail,
    // and every failure that a lookup passes on showed in some answer; only
    // close (its outcome is not looked at), the sequential hint and the list
    // of attribute names (each attribute is then asked for by name) may be
    // hidden.
    // The open in a directory is the answer lookup's by directory, failed
    // in the test below.
    for (int op = 0; op < FakeHost::kOpCount; ++op) {
        const auto kind = static_cast<FaultyHost::Op>(op);
        if (kind == FakeHost::kNow || kind == FakeHost::kOpenAt)
            continue;
        EXPECT_EQ(faulted.count(kind), 1u) << FaultyHost::Name(kind) << " never failed";
        if (kind != FakeHost::kClose && kind != FakeHost::kAdviseSequential && kind != FakeHost::kListAttributes) {
            EXPECT_EQ(visible.count(kind), 1u) << "a failing " << FaultyHost::Name(kind) << " never showed";
        }
    }
}

// The answer of a file named in an open directory makes the calls of the
// answer by its path, its open being an open in the directory, and whichever
// of its calls fails, it answers as the lookup by path does when that call
// fails: the same code and text, and no file left open.
TEST(FaultInjection, AnswerInADirectoryFailsAsByPath) {
    TempDir dir;
    const std::string filler(kReadChunkSize + 8000, 'x');
    const char *const names[] = {"serial.dll", "tool.exe", "big.bin", "attributed.bin", "missing"};
    dir.Write("serial.dll", WriteModule({ModuleFormat::kLX, "@#ACME:2.10#@ Serial driver", kLxLibraryType}));
    dir.Write("tool.exe", WriteModule({ModuleFormat::kNE, "Serial tool", WindowTypeFlags(2)}) +
                              "\0@#OTHER:3.1#@ scanned\0VerStamp: LAN 1.0\0"s);
    dir.Write("big.bin", filler + "\0@#OTHER:3.1#@ scanned\0"s + filler + "VerStamp: LAN 1.0\0"s);
    const std::string attributed = dir.Write("attributed.bin", "@#B:zz#q malformed\0"s);
    SetUserAttribute(attributed, ".VERSION", MultiValuedText("@#OLD:1.0#@ attribute"));
    const int directory = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);

    struct Answered {
        uint32_t code = 0;
        std::string text;
        bool operator==(const Answered &) const = default;
    };
    const auto answer = [&](bool inDirectory, const char *name) {
        FILEVERANSWER a;
        std::memset(&a, 0, sizeof a);
        const std::string path = dir / name;
        const uint32_t code = inDirectory ? FileVerGetAnswerFromFileAt(directory, name, &a)
                                          : FileVerGetAnswerFromFile(path.c_str(), &a);
        return Answered{code, a.ulSource != 0 ? std::to_string(a.ulSource) + " " + a.szText : ""};
    };
    const auto byPath = [](std::vector<FaultyHost::Op> trace) {
        std::replace(trace.begin(), trace.end(), FakeHost::kOpenAt, FakeHost::kOpen);
        return trace;
    };
    int openAtFailed = 0;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        FaultyHost host;
        const int descriptors = OpenDescriptors();
        host.FailCall(0, 0);
        const Answered baseline = answer(false, name);
        const std::vector<FaultyHost::Op> trace = host.Trace();
        host.FailCall(0, 0);
        EXPECT_EQ(answer(true, name), baseline);
        EXPECT_EQ(byPath(host.Trace()), trace);
        ASSERT_EQ(host.Trace().at(0), FakeHost::kOpenAt);
        for (const uint32_t code : {uint32_t{EIO}, uint32_t{EACCES}, kHostInterrupted}) {
            for (int k = 1;; ++k) {
                host.FailCall(k, code);
                const Answered expected = answer(false, name);
                if (!host.Reached())
                    break;
                const std::vector<FaultyHost::Op> failedTrace = host.Trace();
                host.FailCall(k, code);
                const Answered got = answer(true, name);
                SCOPED_TRACE("call " + std::to_string(k) + " (" + FaultyHost::Name(host.FailedOp()) +
                             ") failing with " + std::to_string(code));
                ASSERT_TRUE(host.Reached());
                EXPECT_EQ(got, expected);
                EXPECT_EQ(byPath(host.Trace()), failedTrace);
                EXPECT_EQ(host.OpenFiles(), 0u);
                EXPECT_EQ(OpenDescriptors(), descriptors);
                EXPECT_EQ(host.WritableOpens(), std::vector<std::string>{});
                openAtFailed += host.FailedOp() == FakeHost::kOpenAt;
            }
        }
    }
    EXPECT_EQ(openAtFailed, 3 * static_cast<int>(std::size(names)));
    close(directory);
}

}  // namespace
