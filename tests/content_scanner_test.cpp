// The content scanner against the one-buffer reference scan, on generated
// files with chunk boundaries everywhere; the rules' cases as a table; read
// failures, files that change while they are read, and names that are not
// readable regular files.
#include "content_scanner.h"
#include "context.h"
#include "exe_header.h"
#include "fake_host.h"
#include "file_scan.h"
#include "lookup_helpers.h"
#include "module_writer.h"
#include "scan_kernels.h"
#include "scan_reference.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using std::string;
using namespace std::string_literals;

// Feeds the bytes to the scanner in chunks whose sizes come from next(),
// until a Feed returns true (which it returns) or the bytes end.
template <typename NextSize>
bool FeedInChunks(ContentScanner &scanner, const string &file, NextSize &next) {
    bool ended = false;
    for (std::size_t pos = 0; !ended && pos < file.size();) {
        const std::size_t n = std::min(file.size() - pos, next());
        ended = scanner.Feed(reinterpret_cast<const unsigned char *>(file.data()) + pos, n);
        pos += n;
    }
    return ended;
}

// Feeds the bytes through the core in chunks whose sizes come from next().
// With `side`, a signature scan also looks for the first "VerStamp:" text;
// when it takes the whole file (no Feed accepts a signature), *side receives
// that answer, and the side buffer must hold the text and zeros, or be
// untouched when there is none.
template <typename NextSize>
ScanResult ScanInChunks(const string &file, uint32_t mode, NextSize next, ScanResult *side = nullptr) {
    std::vector<char> result(4096, 'x');
    std::vector<char> sideResult(4096, 'y');
    ContentScanner scanner(mode, result.data(), side != nullptr ? sideResult.data() : nullptr);
    bool done = FeedInChunks(scanner, file, next);
    const bool wholeFile = !done;
    if (!done)
        done = scanner.Finish();
    const auto read = [](const std::vector<char> &buffer, bool found, char untouched) {
        ScanResult out;
        out.found = found;
        if (!found) {
            if (std::count(buffer.begin(), buffer.end(), untouched) != std::ptrdiff_t(buffer.size()))
                ADD_FAILURE() << "a buffer was written although nothing was found";
            return out;
        }
        out.text = string(buffer.data());
        // The text, then zeros to the end of the 4096 bytes.
        for (std::size_t i = out.text.size(); i < buffer.size(); ++i)
            if (buffer[i] != 0)
                ADD_FAILURE() << "byte " << i << " behind the text is not zero";
        return out;
    };
    if (side != nullptr && wholeFile)
        *side = read(sideResult, scanner.VerStampFound(), 'y');
    return read(result, done, 'x');
}

ScanResult ScanFixed(const string &file, uint32_t mode, std::size_t chunk) {
    return ScanInChunks(file, mode, [chunk] { return chunk; });
}

// Generated files: the pieces that the scan rules look at, in random mixes,
// with runs long enough to cross the 4096-byte length rule.
class FileGenerator {
public:
    explicit FileGenerator(uint32_t seed) : rng_(seed) {}

    string Make(std::size_t targetSize) {
        string out;
        while (out.size() < targetSize)
            AppendPiece(out);
        return out;
    }

private:
    std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    string Letters(std::size_t n) {
        string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(static_cast<char>('a' + Pick(26)));
        return s;
    }

    void AppendPiece(string &out) {
        static const char *const kPieces[] = {"@#", "@", "#", ":", "#@", "\r", "\n", "\r\n", "V", "Ver",
                                              "Stamp:", "VerStamp:", "1.0", "ACME", "\x80", "\xff", "@#@#"};
        switch (Pick(12)) {
        case 0:
        case 1:
        case 2:
            out += kPieces[Pick(std::size(kPieces))];
            break;
        case 3:
            out.push_back('\0');
            break;
        case 4:
            out += Letters(1 + Pick(12));
            break;
        case 5:  // a signature, its vendor sometimes too long
            out += "@#" + Letters(Pick(45)) + ":" + std::to_string(Pick(100)) + "." + std::to_string(Pick(100)) +
                   (Pick(4) == 0 ? "" : "#@") + Letters(Pick(30));
            break;
        case 6:
            out += "VerStamp: " + Letters(Pick(40));
            break;
        case 7:  // a run without NUL, CR or LF around the 4096-byte length rule
            if (Pick(3) == 0)
                out += Letters(3900 + Pick(400));
            break;
        case 8:  // a run without NUL, with one CR or LF somewhere in it
            if (Pick(4) == 0) {
                string run = Letters(4000 + Pick(1500));
                run[Pick(run.size())] = Pick(2) == 0 ? '\r' : '\n';
                out += run;
            }
            break;
        case 9:
            out.push_back(static_cast<char>(0x80 + Pick(128)));
            break;
        case 10:  // a vendor with a NUL, CR or LF inside
            out += "@#A"s + "\0\r\n"[Pick(3)] + "B:1#@d";
            break;
        default:
            out.push_back(static_cast<char>(Pick(256)));
            break;
        }
    }

    std::mt19937 rng_;
};

void ExpectSame(const ScanResult &want, const ScanResult &got, const string &what) {
    EXPECT_EQ(want.found, got.found) << what;
    EXPECT_EQ(want.text, got.text) << what;
}

// A signature scan with the side look for "VerStamp:": its signature answer,
// and, when it took the whole file, its side answer, against the reference's.
struct Answers {
    ScanResult signature;
    ScanResult verStamp;
};
Answers Reference(const string &file) { return {ReferenceScan(file, 0), ReferenceScan(file, 1)}; }

void ExpectSameWithSide(const string &file, const Answers &want, const std::function<std::size_t()> &next,
                        const string &what) {
    ScanResult side;
    side.text = "not set";
    const ScanResult got = ScanInChunks(file, 0, next, &side);
    ExpectSame(want.signature, got, what + " (signature beside the side look)");
    const bool sideGiven = side.text != "not set";
    if (!got.found) {
        EXPECT_TRUE(sideGiven) << what;
    }
    if (sideGiven)
        ExpectSame(want.verStamp, side, what + " (side look)");
}

// Each test runs on each scan path the processor has.
class ScanPathTest : public testing::TestWithParam<ScanPath> {
protected:
    void SetUp() override {
        if (!ScanPathAvailable(GetParam()))
            GTEST_SKIP() << "the processor lacks this path";
        ASSERT_TRUE(SetScanPath(GetParam()));
        ASSERT_EQ(GetParam(), CurrentScanPath());
    }
    void TearDown() override { SetScanPath(previous_); }

private:
    const ScanPath previous_ = CurrentScanPath();
};

std::string PathName(const testing::TestParamInfo<ScanPath> &info) {
    switch (info.param) {
    case ScanPath::kWide: return "Wide";
    case ScanPath::kPortable: return "Portable";
    case ScanPath::kBaseline: break;
    }
    return "Baseline";
}

const auto kAllPaths = testing::Values(ScanPath::kBaseline, ScanPath::kWide, ScanPath::kPortable);
class ContentScannerTest : public ScanPathTest {};
class FileScanTest : public ScanPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, ContentScannerTest, kAllPaths, PathName);
INSTANTIATE_TEST_SUITE_P(Paths, FileScanTest, kAllPaths, PathName);

// FILEVER_SCAN_BASELINE=1 keeps the baseline path; otherwise the wide one is
// the default wherever it runs. A path the processor lacks cannot be set.
TEST(ScanPathChoiceTest, EnvironmentForcesTheBaseline) {
    const char *saved = std::getenv("FILEVER_SCAN_BASELINE");
    const string before = saved != nullptr ? saved : "";
    const ScanPath best = ScanPathAvailable(ScanPath::kWide) ? ScanPath::kWide : ScanPath::kBaseline;
    setenv("FILEVER_SCAN_BASELINE", "1", 1);
    EXPECT_EQ(ScanPath::kBaseline, DefaultScanPath());
    setenv("FILEVER_SCAN_BASELINE", "0", 1);
    EXPECT_EQ(best, DefaultScanPath());
    unsetenv("FILEVER_SCAN_BASELINE");
    EXPECT_EQ(best, DefaultScanPath());
    if (saved != nullptr)
        setenv("FILEVER_SCAN_BASELINE", before.c_str(), 1);

    EXPECT_TRUE(ScanPathAvailable(ScanPath::kBaseline));
    const ScanPath current = CurrentScanPath();
    EXPECT_EQ(ScanPathAvailable(ScanPath::kWide), SetScanPath(ScanPath::kWide));
    EXPECT_EQ(best, CurrentScanPath());
    SetScanPath(current);
}

// The portable path runs on every processor, so that no portable run of the
// scanner tests is skipped; once set, it is the path in use.
TEST(ScanPathChoiceTest, PortableAlwaysAvailable) {
    EXPECT_TRUE(ScanPathAvailable(ScanPath::kPortable));
    const ScanPath current = CurrentScanPath();
    EXPECT_TRUE(SetScanPath(ScanPath::kPortable));
    EXPECT_EQ(ScanPath::kPortable, CurrentScanPath());
    SetScanPath(current);
}

// The bytes with every '#' that does not follow an '@' made '$': candidates
// stay, but few can close, so that many files hold no signature.
string WithFewClosings(string file) {
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i] == '#' && (i == 0 || file[i - 1] != '@'))
            file[i] = '$';
    return file;
}

// ---- Against the reference ----------------------------------------------

TEST_P(ContentScannerTest, MatchesTheReferenceOnGeneratedFiles) {
    std::mt19937 sizes(7);
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        FileGenerator gen(seed);
        const string file = gen.Make(1 + seed % 13 * 900);
        for (uint32_t mode : {0u, 1u}) {
            const ScanResult want = ReferenceScan(file, mode);
            const string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode);
            ExpectSame(want, ScanFixed(file, mode, 32768), what + " in one chunk");
            ExpectSame(want, ScanInChunks(file, mode, [&] { return std::size_t{1} + sizes() % 64; }),
                       what + " in chunks of 1 to 64");
            ExpectSame(want, ScanInChunks(file, mode, [&] { return std::size_t{1} + sizes() % 9000; }),
                       what + " in chunks of 1 to 9000");
            if (seed % 25 == 0)
                ExpectSame(want, ScanFixed(file, mode, 1), what + " byte by byte");
        }
        const string what = "seed " + std::to_string(seed);
        for (const string &bytes : {file, WithFewClosings(file)}) {
            const Answers want = Reference(bytes);
            ExpectSameWithSide(bytes, want, [] { return std::size_t{32768}; }, what + " in one chunk");
            ExpectSameWithSide(bytes, want, [&] { return std::size_t{1} + sizes() % 64; },
                               what + " in chunks of 1 to 64");
        }
        if (HasFailure())
            return;
    }
}

// Every split of a signature by a chunk boundary, and of the runs around it.
TEST_P(ContentScannerTest, EveryBoundaryPositionGivesTheSameAnswer) {
    const string files[] = {
        "xx@#ACME:1.0#@desc\0tail"s,
        "@#ACME:1@0#@desc @#B:2#@e\r\n"s,
        "@#" + string(37, 'v') + ":1#@d @#" + string(38, 'v') + ":2#@e"s,
        "VerStamp: one\0VerStamp: two"s,
        "@#A:" + string(4090, 'x') + "\r@#B\rC:1#@d" + string(200, 'y') + "\0"s,
        string(5000, 'z') + "@#A:1" + string(300, 'q') + "#"s,
        // No signature closes; the side look finds the second "VerStamp:".
        "@#A:1 VerStam VerStamp: one\0@#B:2 VerStamp: two"s,
        "@#A:" + string(4200, 'a') + "VerStamp: long " + string(4200, 'b') + "@#B:1\n"s,
        "Ve@#A:1\r\nVeVerStamp@#:VerStamp:" + string(30, '\x80') + "\0"s,
        // A signature accepted only at the end of the file, with the first
        // "VerStamp:" behind it: the side look still takes the whole file.
        "@#A:1#" + string(200, 'x') + "VerStamp: late"s,
        "@#A:1#" + string(200, 'x') + "VerStamp: late\0" + string(200, 'y') + "@#B:2#@ second"s,
        "@#A:1" + string(300, 'x') + "#@ waits " + string(5000, 'w') + "VerStamp: later\0"s,
    };
    // An input the fuzzer found: signatures behind the first "VerStamp:",
    // which the side look must not judge once a signature at the end was
    // accepted. The fuzzer's two control bytes come first.
    std::ifstream found(FILEVER_SOURCE_DIR "/fuzz/corpus/fuzz_scan/side_look_behind_a_signature_at_the_end",
                        std::ios::binary);
    const string fuzzed((std::istreambuf_iterator<char>(found)), std::istreambuf_iterator<char>());
    ASSERT_GT(fuzzed.size(), 2u);
    std::vector<string> all(std::begin(files), std::end(files));
    all.push_back(fuzzed.substr(2));
    for (const string &file : all) {
        const Answers both = Reference(file);
        for (uint32_t mode : {0u, 1u}) {
            const ScanResult want = mode == 0 ? both.signature : both.verStamp;
            for (std::size_t split = 1; split < file.size(); ++split) {
                bool first = true;
                const ScanResult got = ScanInChunks(file, mode, [&] {
                    const std::size_t n = first ? split : file.size();
                    first = false;
                    return n;
                });
                ExpectSame(want, got, "split at " + std::to_string(split));
                if (mode == 0) {
                    first = true;
                    ExpectSameWithSide(file, both, [&] {
                        const std::size_t n = first ? split : file.size();
                        first = false;
                        return n;
                    }, "split at " + std::to_string(split));
                }
                if (HasFailure())
                    return;
            }
            // Tiny reads put a boundary at every position, several times.
            for (std::size_t chunk : {1, 2, 3}) {
                for (std::size_t offset = 1; offset <= chunk; ++offset) {
                    bool first = true;
                    const auto next = [&] {
                        const std::size_t n = first ? offset : chunk;
                        first = false;
                        return n;
                    };
                    const string what = "chunks of " + std::to_string(chunk) + " after " + std::to_string(offset);
                    ExpectSame(want, ScanInChunks(file, mode, next), what);
                    if (mode == 0) {
                        first = true;
                        ExpectSameWithSide(file, both, next, what);
                    }
                }
            }
        }
    }
}

// ---- Enumeration -------------------------------------------------------------

// Every text of the mode through the core in chunks from next(), the scan
// going on behind each; `stopAfter` texts end it, when not 0. With `side`, a
// signature enumeration looks for the first "VerStamp:" text on the way.
template <typename NextSize>
std::vector<FoundText> EnumerateInChunks(const string &file, uint32_t mode, NextSize next, std::size_t stopAfter = 0,
                                         ScanResult *side = nullptr) {
    struct Sink {
        std::vector<FoundText> texts;
        std::size_t stopAfter;
        static bool Take(void *user, uint64_t position, const char *text, std::size_t length) {
            auto &sink = *static_cast<Sink *>(user);
            if (std::strlen(text) != length)
                ADD_FAILURE() << "the length given is not the text's";
            sink.texts.push_back({position, string(text, length)});
            return sink.texts.size() != sink.stopAfter;
        }
    } sink{{}, stopAfter};
    std::vector<char> result(4096, 'x');
    std::vector<char> sideResult(4096, 'y');
    ContentScanner scanner(mode, result.data(), side != nullptr ? sideResult.data() : nullptr);
    scanner.EnumerateTo(Sink::Take, &sink);
    bool stopped = FeedInChunks(scanner, file, next);
    if (!stopped)
        stopped = scanner.Finish();
    EXPECT_EQ(stopAfter != 0 && sink.texts.size() == stopAfter, stopped);
    if (side != nullptr && !stopped) {
        side->found = scanner.VerStampFound();
        side->text = side->found ? string(sideResult.data()) : "";
        if (side->found) {
            EXPECT_EQ(0, file.compare(scanner.VerStampPosition(), side->text.size(), side->text));
        }
    }
    return sink.texts;
}

// Both kinds of text from one signature scanner, its side look handing
// every "VerStamp:" text to a sink of its own.
template <typename NextSize>
std::pair<std::vector<FoundText>, std::vector<FoundText>> EnumerateBothInChunks(const string &file, NextSize next) {
    std::vector<FoundText> kinds[2];
    const auto take = [](void *user, uint64_t position, const char *text, std::size_t length) {
        static_cast<std::vector<FoundText> *>(user)->push_back({position, string(text, length)});
        return true;
    };
    std::vector<char> result(4096), side(4096);
    ContentScanner scanner(0, result.data(), side.data());
    scanner.EnumerateTo(take, &kinds[0]);
    scanner.EnumerateVerStampsTo(take, &kinds[1]);
    if (!FeedInChunks(scanner, file, next)) {
        EXPECT_FALSE(scanner.Finish());
    }
    return {kinds[0], kinds[1]};
}

string Describe(const std::vector<FoundText> &texts) {
    string out;
    for (const FoundText &t : texts)
        out += std::to_string(t.position) + ":" + t.text.substr(0, 40) + " | ";
    return out;
}

// The enumeration's first text is the search's answer, and what follows is
// the reference's, wherever the chunk boundaries fall; the side look sees the
// whole file; a sink that stops gets nothing more.
TEST_P(ContentScannerTest, EnumerationMatchesTheReferenceOnGeneratedFiles) {
    std::mt19937 sizes(11);
    for (uint32_t seed = 1; seed <= 800; ++seed) {
        const string generated = FileGenerator(seed * 31).Make(1 + seed % 11 * 1300);
        for (const string &file : {generated, WithFewClosings(generated)}) {
            for (uint32_t mode : {0u, 1u}) {
                const std::vector<FoundText> want = ReferenceEnumeration(file, mode);
                const ScanResult first = ReferenceScan(file, mode);
                ASSERT_EQ(first.found, !want.empty());
                if (first.found) {
                    ASSERT_EQ(first.text, want.front().text);
                }
                const string what = "seed " + std::to_string(seed) + " mode " + std::to_string(mode);
                const auto check = [&](const std::vector<FoundText> &got, const string &how) {
                    EXPECT_EQ(want, got) << what << how << "\nwant " << Describe(want) << "\ngot  " << Describe(got);
                };
                check(EnumerateInChunks(file, mode, [] { return std::size_t{32768}; }), " in one chunk");
                check(EnumerateInChunks(file, mode, [&] { return std::size_t{1} + sizes() % 64; }), " in chunks of 1 to 64");
                check(EnumerateInChunks(file, mode, [&] { return std::size_t{1} + sizes() % 9000; }),
                      " in chunks of 1 to 9000");
                if (seed % 40 == 0)
                    check(EnumerateInChunks(file, mode, [] { return std::size_t{1}; }), " byte by byte");
                if (mode == 0) {
                    ScanResult side;
                    EnumerateInChunks(file, 0, [&] { return std::size_t{1} + sizes() % 300; }, 0, &side);
                    ExpectSame(ReferenceScan(file, 1), side, what + " (side look)");
                    // One scanner handing both kinds: each the reference's.
                    const auto [signatures, verStamps] =
                        EnumerateBothInChunks(file, [&] { return std::size_t{1} + sizes() % 5000; });
                    check(signatures, " with the side look handing every VerStamp text");
                    EXPECT_EQ(ReferenceEnumeration(file, 1), verStamps) << what << " (every VerStamp text)";
                }
                if (want.size() >= 2) {
                    const std::vector<FoundText> two(want.begin(), want.begin() + 2);
                    EXPECT_EQ(two, EnumerateInChunks(file, mode, [&] { return std::size_t{1} + sizes() % 64; }, 2))
                        << what << " stopped after two";
                }
            }
            if (HasFailure())
                return;
        }
    }
}

// The cases that decide where the scan goes on.
TEST_P(ContentScannerTest, EnumerationGoesOnBehindEachText) {
    const struct {
        const char *name;
        string file;
        uint32_t mode;
        std::vector<FoundText> texts;
    } cases[] = {
        {"a malformed candidate before a good one", "junk @#A:zz#q\0 more @#ACME:1.0#@ good\0"s, 0,
         {{5, "@#A:zz#q"}, {20, "@#ACME:1.0#@ good"}}},
        {"one per line", "@#A:1#@a\n@#B:2#@b\r\n@#C:3#@c", 0, {{0, "@#A:1#@a"}, {9, "@#B:2#@b"}, {19, "@#C:3#@c"}}},
        {"a candidate inside a text is none", "@#A:1#@ see @#B:2#@ b\n@#C:3#@", 0, {{0, "@#A:1#@ see @#B:2#@ b"}, {22, "@#C:3#@"}}},
        {"a text cut at 4095 bytes, a candidate that ends behind the cut",
         "@#A:1#@" + string(4081, 'd') + "@#B:2#@b\n@#C:3#@"s, 0,
         {{0, "@#A:1#@" + string(4081, 'd') + "@#B:2#@"}, {4097, "@#C:3#@"}}},
        // Candidates before a vendor's ':' share its closing; here it lies
        // behind the chunks at hand, so they wait for it together.
        {"candidates waiting for one closing", "@#\0@#\0\x19@#A:1.0"s + string(5000, '\0') + "#@x\0"s, 0,
         {{0, "@#"}, {3, "@#"}, {7, "@#A:1.0"}}},
        {"candidates waiting for a closing that fails", "@#\0@#A:1.0"s + string(5000, '\0') + "@#B:2.0#@b\0"s, 0,
         {{5010, "@#B:2.0#@b"}}},
        {"VerStamp texts one after another", "VerStamp: a\0VerStamp: b VerStamp: c\0x"s, 1,
         {{0, "VerStamp: a"}, {12, "VerStamp: b VerStamp: c"}}},
        {"a VerStamp text cut at 4095 bytes", "VerStamp:" + string(4090, 'q') + "VerStamp: z"s, 1,
         {{0, "VerStamp:" + string(4086, 'q')}, {4099, "VerStamp: z"}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.texts, ReferenceEnumeration(c.file, c.mode)) << "reference: " << c.name;
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{32768}})
            EXPECT_EQ(c.texts, EnumerateInChunks(c.file, c.mode, [chunk] { return chunk; }))
                << c.name << " in chunks of " << chunk;
    }
}

// ---- The rules' cases -----------------------------------------------------

struct Case {
    const char *name;
    string file;
    uint32_t mode;
    bool found;
    string text;
};

TEST_P(ContentScannerTest, CasesOfTheRules) {
    const string longNoNul = string(4200, 'x');
    const Case cases[] = {
        {"empty file", "", 0, false, ""},
        {"a lone @", "@", 0, false, ""},
        {"closing # as the last byte", "@#ACME:1#", 0, true, "@#ACME:1#"},
        {"no closing #", "@#ACME:1", 0, false, ""},
        {"ends at the colon", "@#ACME:", 0, false, ""},
        {"no terminator at all", "@#ACME:1#@d", 0, true, "@#ACME:1#@d"},
        {"vendor of 37 bytes", "@#" + string(37, 'V') + ":1#@d", 0, true, "@#" + string(37, 'V') + ":1#@d"},
        {"vendor of 38 bytes, then another", "@#" + string(38, 'V') + ":1#@d @#B:2#@e", 0, true, "@#B:2#@e"},
        {"empty vendor", "@#:1#@d", 0, true, "@#:1#@d"},
        {"vendor byte of 0x80", "@#AC\x80:1#@d", 0, false, ""},
        {"doubled marker", "@#@#ACME:1#@d", 0, true, "@#@#ACME:1#@d"},
        {"NUL inside the vendor", "@#A\0B:1#@d"s, 0, true, "@#A"},
        {"'@' in the revision", "@#ACME:1@0#@desc", 0, false, ""},
        {"no '@' after the '#'", "@#ACME:1.0#desc", 0, true, "@#ACME:1.0#desc"},
        {"text ends at CR", "@#ACME:1.0#@ desc\r\nmore", 0, true, "@#ACME:1.0#@ desc"},
        {"CR inside the revision", "@#ACME:1.\r0#@desc", 0, true, "@#ACME:1."},
        {"4096 bytes to the NUL", "@#A:1#@" + string(4089, 'd') + "\0"s, 0, true, "@#A:1#@" + string(4088, 'd')},
        {"4097 bytes to the NUL", "@#A:1#@" + string(4090, 'd') + "\0"s, 0, false, ""},
        {"CR 50 bytes in saves it", "@#A:1#@" + string(43, 'd') + "\r" + longNoNul, 0, true,
         "@#A:1#@" + string(43, 'd')},
        {"CR 5000 bytes in does not", "@#A:1#@" + string(4993, 'd') + "\r" + longNoNul, 0, false, ""},
        {"first of two in file order", "@#A:1#@a\n@#B:2#@b", 0, true, "@#A:1#@a"},
        {"signature search ignores VerStamp", "VerStamp: x", 0, false, ""},
        {"VerStamp search ignores signatures", "@#A:1#@a", 1, false, ""},
        {"lower-case marker", "verstamp: x", 1, false, ""},
        {"VerStamp to the NUL, CR and LF kept", "VerStamp: a\r\nb\0c"s, 1, true, "VerStamp: a\r\nb"},
        {"VerStamp without NUL for 5000 bytes", "VerStamp:" + string(4991, 'q'), 1, true,
         "VerStamp:" + string(4086, 'q')},
        // A long candidate turns the first CR into a NUL, and a later
        // candidate's text ends there.
        // Behind a long candidate, one whose terminator lies exactly 4096
        // bytes away still passes; 4097 bytes away it fails.
        {"4096 bytes before a marked terminator", "@#A:" + string(6000, 'x') + "@#B:1#@" + string(4089, 'd') + "\n",
         0, true, "@#B:1#@" + string(4088, 'd')},
        {"4097 bytes before a marked terminator", "@#A:" + string(6000, 'x') + "@#B:1#@" + string(4090, 'd') + "\n",
         0, false, ""},
        {"CR turned into NUL by an earlier candidate", "@#A:" + string(5000, 'x') + "@#B\rC:1#@d\0"s, 0, true,
         "@#B"},
    };
    for (const Case &c : cases) {
        const ScanResult ref = ReferenceScan(c.file, c.mode);
        EXPECT_EQ(c.found, ref.found) << "reference: " << c.name;
        EXPECT_EQ(c.text, ref.text) << "reference: " << c.name;
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{32768}}) {
            const ScanResult got = ScanFixed(c.file, c.mode, chunk);
            EXPECT_EQ(c.found, got.found) << c.name << " in chunks of " << chunk;
            EXPECT_EQ(c.text, got.text) << c.name << " in chunks of " << chunk;
        }
    }
}

// ---- Reading files ----------------------------------------------------------

struct FileScan {
    uint32_t rc;
    uint32_t found;
    string text;
};

// The library's own search, or its core with reads of another size.
FileScan SearchFile(const string &path, uint32_t mode, std::size_t chunk = 0) {
    char *room = ClassicContext().cVersionBuf;
    std::memset(room, 'x', kVersionBufSize);
    const SourceText got = SearchFileContent(ClassicContext(), path.c_str(), mode, chunk == 0 ? kReadChunkSize : chunk, room);
    EXPECT_EQ(string(got.text), string(room, strnlen(room, kVersionBufSize)));
    return {got.code, got.Found() ? 1u : 0u, string(got.text)};
}

// A text split anywhere by the library's reads is found whole.
TEST_P(FileScanTest, TextSplitByTheReadsAnywhereIsFoundWhole) {
    TempDir dir;
    const struct {
        uint32_t mode;
        string text;
    } texts[] = {{0, "@#ACME:1.0#@desc"}, {1, "VerStamp: Network requester 5.20"}};
    for (const auto &t : texts) {
        for (std::size_t split = 1; split < t.text.size(); ++split) {
            const string path = dir.Write("split", string(kReadChunkSize - split, 'x') + t.text + "\0tail"s);
            const FileScan scan = SearchFile(path, t.mode);
            EXPECT_EQ(0u, scan.rc);
            EXPECT_EQ(1u, scan.found) << "split after " << split << " bytes";
            EXPECT_EQ(t.text, scan.text) << "split after " << split << " bytes";
        }
    }
}

TEST_P(FileScanTest, MatchesTheReferenceThroughRealReads) {
    TempDir dir;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const string file = FileGenerator(seed * 7919).Make(seed * 1000);
        const string path = dir.Write("generated", file);
        for (uint32_t mode : {0u, 1u}) {
            const ScanResult want = ReferenceScan(file, mode);
            for (std::size_t chunk : {std::size_t{1}, std::size_t{13}, std::size_t{4096}, std::size_t{32768}}) {
                const FileScan got = SearchFile(path, mode, chunk);
                EXPECT_EQ(0u, got.rc);
                EXPECT_EQ(want.found ? 1u : 0u, got.found) << "seed " << seed << " chunk " << chunk;
                EXPECT_EQ(want.found ? want.text : "", got.text) << "seed " << seed << " chunk " << chunk;
            }
        }
    }
}

// Every text of a file through the library's own reads, its second pass for
// "VerStamp:" texts beginning wherever the first text of the kind ends.
TEST_P(FileScanTest, EnumerationMatchesTheReferenceThroughRealReads) {
    TempDir dir;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        const string file = FileGenerator(seed * 104729).Make(200000 + seed * 23000);
        const string path = dir.Write("generated", file);
        std::vector<FoundText> got[2];
        const auto take = [](void *user, const FILEVERTEXT *t) {
            auto *kinds = static_cast<std::vector<FoundText> *>(user);
            kinds[t->ulSource == FILEVER_SOURCE_VERSTAMP ? 1 : 0].push_back({t->ullOffset, t->pszText});
            return 1;
        };
        const uint32_t code = FileVerEnumVersionStrings(path.c_str(), take, got);
        const std::vector<FoundText> want[2] = {ReferenceEnumeration(file, 0), ReferenceEnumeration(file, 1)};
        EXPECT_EQ(code, want[0].empty() && want[1].empty() ? FILEVER_ERROR_NOT_FOUND : 0u) << "seed " << seed;
        EXPECT_EQ(want[0], got[0]) << "seed " << seed << " signatures";
        EXPECT_EQ(want[1], got[1]) << "seed " << seed << " VerStamp texts";
    }
}

// A failing read ends the search with the host's code, nothing found, and the
// file closed; a failing open reads and closes nothing.
TEST_P(FileScanTest, HostFailuresAreReported) {
    const string second = string(kReadChunkSize, 'x') + "@#ACME:1#@d\n";  // the text in the second chunk
    const string waiting = "@#ACME:1\n" + string(kReadChunkSize + 7232, 'x') + "#";  // decided in the second chunk
    const struct {
        const char *name;
        string bytes;
        FakeHost::Op op;
        int nth;
        uint32_t rc;
    } cases[] = {
        {"first read", second, FakeHost::kRead, 1, EIO},
        {"second read", second, FakeHost::kRead, 2, EIO},
        {"second read of a waiting candidate", waiting, FakeHost::kRead, 2, EACCES},
        {"open", second, FakeHost::kOpen, 1, FILEVER_ERROR_BAD_PATH},
    };
    for (const auto &c : cases) {
        FakeHost host;
        host.ServeFile("served", c.bytes);
        host.FailCall(c.op, c.nth, c.op == FakeHost::kOpen ? EACCES : c.rc);
        const FileScan got = SearchFile("served", 0);
        EXPECT_EQ(c.rc, got.rc) << c.name;
        EXPECT_EQ(0u, got.found) << c.name;
        EXPECT_EQ("", got.text) << c.name;
        EXPECT_EQ(0, host.OpenFiles()) << c.name;
        if (c.op == FakeHost::kOpen) {
            EXPECT_EQ(0, host.Calls(FakeHost::kRead)) << c.name;
            EXPECT_EQ(0, host.Calls(FakeHost::kClose)) << c.name;
        }
    }
    // Without a fault both files hold a text.
    for (const string &bytes : {second, waiting}) {
        FakeHost host;
        host.ServeFile("served", bytes);
        EXPECT_EQ(1u, SearchFile("served", 0).found);
        EXPECT_EQ(0, host.OpenFiles());
    }
}

// A table whose reads claim more bytes than were asked for.
uint32_t (*g_honestRead)(HostHandle, uint64_t, void *, uint32_t, uint32_t *) = nullptr;
uint32_t OverclaimingRead(HostHandle handle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) {
    const uint32_t rc = g_honestRead(handle, offset, buffer, count, delivered);
    if (rc == 0 && *delivered != 0)
        *delivered += 1000;
    return rc;
}

TEST_P(FileScanTest, HostClaimingMoreThanAskedIsNotBelieved) {
    FakeHost host;
    const string file = string(40000, 'x') + "@#ACME:1#@d\n";
    host.ServeFile("f", file);
    host.ServeFile("m", WriteModule({ModuleFormat::kLX, "@#M:1.0#@d", 0}));
    HostOps ops = Host();
    g_honestRead = ops.read;
    ops.read = OverclaimingRead;
    const HostOps *previous = SetHostOps(&ops);
    // Neither the scanner nor the header reads go past their buffers.
    const FileScan got = SearchFile("f", kSearchSignature, 32768);
    char room[kVersionBufSize];
    const SourceText exehdr = OnLookupFile("m", GetVersionStringFromExehdr, room);
    SetHostOps(previous);
    EXPECT_EQ(got.rc, 0u);
    EXPECT_EQ(got.found, 1u);
    EXPECT_EQ(got.text, "@#ACME:1#@d");
    EXPECT_EQ(exehdr.code, 0u);
    EXPECT_EQ(exehdr.text, "@#M:1.0#@d");
}

// A file that grows or shrinks while it is read gives the answer for the
// bytes the reads delivered; the reads end at the size the file had when it
// was opened.
TEST_P(FileScanTest, FileChangingWhileReadGivesTheAnswerForTheBytesDelivered) {
    const struct {
        const char *name;
        string start;
        std::function<void(string &, uint64_t)> change;
        const char *text;  // the text found, or null
    } cases[] = {
        {"grows by a text", string(40000, 'x'),
         [](string &bytes, uint64_t offset) {
             if (offset == 32768)
                 bytes += "@#ACME:2#@grown\n";
         },
         "@#ACME:2#@grown"},
        {"grows by a text far behind its size when opened", string(40000, 'x'),
         [](string &bytes, uint64_t offset) {
             if (offset == 32768)
                 bytes += string(100000, 'x') + "@#ACME:2#@grown\n";
         },
         nullptr},
        {"changes a text inside its size when opened", string(40000, 'x') + "@#ACME:1#@old\n",
         [](string &bytes, uint64_t offset) {
             if (offset == 32768)
                 bytes.replace(40000, 14, "@#ACME:2#@new\n");
         },
         "@#ACME:2#@new"},
        {"shrinks below the read position", string(32760, 'x') + "@#ACME:1" + string(100, 'y') + "#@d\n",
         [](string &bytes, uint64_t offset) {
             if (offset != 0)
                 bytes.resize(1000);
         },
         nullptr},
        {"shrinks and regrows with other bytes", string(32768, 'y') + "@#A:1#@old\n",
         [](string &bytes, uint64_t offset) {
             if (offset == 32768)
                 bytes = string(32768, 'z') + "@#B:2#@new\n";
         },
         "@#B:2#@new"},
    };
    for (const auto &c : cases) {
        FakeHost host;
        host.ServeFile("changing", c.start);
        host.beforeRead = c.change;
        const FileScan got = SearchFile("changing", 0, 32768);
        const ScanResult want = ReferenceScan(host.Delivered(), 0);
        EXPECT_EQ(0u, got.rc) << c.name;
        EXPECT_EQ(want.found ? 1u : 0u, got.found) << c.name;
        EXPECT_EQ(want.text, got.text) << c.name;
        EXPECT_EQ(c.text != nullptr ? c.text : "", got.text) << c.name;
        EXPECT_EQ(0, host.OpenFiles()) << c.name;
    }
}

// Names that are not readable regular files are refused when opened, at once
// and without being read; the search then reports it cannot open the file.
TEST(FileOpenTest, NamesThatAreNotReadableRegularFilesAreRefused) {
    TempDir dir;
    const string regular = dir.Write("regular", "@#ACME:1#@d\n");
    const string fifo = dir / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const string socketPath = dir / "socket";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr));
    const string dangling = dir / "dangling";
    ASSERT_EQ(0, symlink("nowhere", dangling.c_str()));
    const string loop = dir / "loop";
    ASSERT_EQ(0, symlink("loop", loop.c_str()));
    const string linked = dir / "linked";
    ASSERT_EQ(0, symlink("regular", linked.c_str()));

    const struct {
        string path;
        uint32_t code;
    } cases[] = {
        {dir.Path(), EISDIR}, {fifo, ENXIO},         {"/dev/zero", ENXIO}, {socketPath, ENXIO},
        {dangling, ENOENT},   {loop, ELOOP},         {dir / "missing", ENOENT},
    };
    alarm(10);  // an open that blocks (the FIFO) ends the test run instead of hanging it
    for (const auto &c : cases) {
        LookupFile file(ClassicContext().cBuf());
        EXPECT_EQ(c.code, file.Open(c.path.c_str())) << c.path;
        const FileScan got = SearchFile(c.path, 0);
        EXPECT_EQ(FILEVER_ERROR_BAD_PATH, got.rc) << c.path;
        EXPECT_EQ(0u, got.found) << c.path;
        EXPECT_EQ("", got.text) << c.path;
    }
    alarm(0);
    struct stat st {};
    EXPECT_NE(0, stat((dir / "missing").c_str(), &st)) << "an open must never create a file";
    EXPECT_NE(0, stat(dangling.c_str(), &st)) << "nor the target of a dangling link";
    close(sock);

    // A symlink to a regular file is followed.
    const FileScan viaLink = SearchFile(linked, 0);
    EXPECT_EQ(1u, viaLink.found);
    EXPECT_EQ("@#ACME:1#@d", viaLink.text);
}

// A file its reader may not read. As root every file is readable, so the
// open is tried by a child that has given up root for an ordinary user.
TEST(FileOpenTest, FileWithoutReadPermissionIsRefused) {
    TempDir dir;
    const string path = dir.Write("secret", "@#ACME:1#@d\n");
    ASSERT_EQ(0, chmod(path.c_str(), 0));
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    if (geteuid() != 0) {
        HostHandle handle = -1;
        EXPECT_EQ(static_cast<uint32_t>(EACCES), kLinuxHostOps.open(path.c_str(), &handle));
        EXPECT_EQ(FILEVER_ERROR_BAD_PATH, SearchFile(path, 0).rc);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        HostHandle handle = -1;
        const uint32_t code = kLinuxHostOps.open(path.c_str(), &handle);
        char room[kVersionBufSize];
        const SourceText got = SearchFileContent(ClassicContext(), path.c_str(), 0, kReadChunkSize, room);
        _exit(code == EACCES && got.code == FILEVER_ERROR_BAD_PATH && !got.Found() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100)
        GTEST_SKIP() << "running as root and cannot become an ordinary user to lose the right to read";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the open was not refused with EACCES";
}

}  // namespace
