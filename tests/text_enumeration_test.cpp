// Every version text of a file (FileVerEnumVersionStrings): the order of the
// sources, texts hidden behind ones that do not parse, the codes, a callback
// that stops, sources that fail, and a context that is busy enumerating.
#include "enumerated_texts.h"
#include "fake_host.h"
#include "filever.h"
#include "module_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using std::string;
using namespace std::string_literals;

struct Enumerated {
    uint32_t code;
    std::vector<Text> texts;
};

// What the enumeration hands over, in order; with stopAfter, the callback
// ends it at that text. With a context, the Ctx form runs in it.
Enumerated Enumerate(const string &path, std::size_t stopAfter = 0, FILEVERCONTEXT *context = nullptr) {
    Collector collector{{}, stopAfter};
    const uint32_t code = context != nullptr
                              ? FileVerEnumVersionStringsCtx(context, path.c_str(), Collector::Take, &collector)
                              : FileVerEnumVersionStrings(path.c_str(), Collector::Take, &collector);
    return {code, collector.texts};
}

string Program(const string &description) {
    return WriteModule(ModuleSpec{ModuleFormat::kLX, description, WindowTypeFlags(2)});
}

const string kEnh = "@#ENH:2.0#@ from .ENHVERSION";
const string kOld = "@#OLD:1.0#@ from .VERSION";

// A program whose description is plain prose, with both attributes, a
// malformed "@#" text before a good one, and two "VerStamp:" texts.
TEST(TextEnumeration, EveryTextInTheOrderOfTheSources) {
    const string bytes = Program("common library of serial drivers") +
                         "junk @#A:zz#q\0 more @#ACME:1.0#@ good\0"s + "VerStamp: one\0VerStamp: two\0"s;
    const uint64_t malformed = bytes.find("@#A:");
    const uint64_t good = bytes.find("@#ACME");
    const uint64_t one = bytes.find("VerStamp: one");
    const uint64_t two = bytes.find("VerStamp: two");
    FakeHost host;
    host.ServeFile("f", bytes);
    host.ServeAttribute("f", ".ENHVERSION", MultiValuedText(kEnh));
    host.ServeAttribute("f", ".VERSION", MultiValuedText(kOld));
    const std::vector<Text> all = {
        {FILEVER_SOURCE_HEADER, 0, "common library of serial drivers"},
        {FILEVER_SOURCE_ENHVERSION, 0, kEnh},
        {FILEVER_SOURCE_BYTES, malformed, "@#A:zz#q"},
        {FILEVER_SOURCE_BYTES, good, "@#ACME:1.0#@ good"},
        {FILEVER_SOURCE_VERSION, 0, kOld},
        {FILEVER_SOURCE_VERSTAMP, one, "VerStamp: one"},
        {FILEVER_SOURCE_VERSTAMP, two, "VerStamp: two"},
    };
    const Enumerated got = Enumerate("f");
    EXPECT_EQ(got.code, 0u);
    EXPECT_EQ(got.texts, all);
    // One open; the bytes read twice: once for the "@#" texts, with the first
    // "VerStamp:" text on the way, and once behind it for the rest.
    EXPECT_EQ(host.Calls(FakeHost::kOpen), 1);
    EXPECT_EQ(host.Calls(FakeHost::kRead), 2);
    EXPECT_EQ(host.OpenFiles(), 0);

    // A callback that stops gets nothing more, whichever text it stops at;
    // stopping at the first "VerStamp:" text spares the second read.
    for (std::size_t stop = 1; stop <= all.size(); ++stop) {
        SCOPED_TRACE(stop);
        const int readsBefore = host.Calls(FakeHost::kRead);
        const Enumerated stopped = Enumerate("f", stop);
        EXPECT_EQ(stopped.code, 0u);
        EXPECT_EQ(stopped.texts, std::vector<Text>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(stop)));
        EXPECT_EQ(host.Calls(FakeHost::kRead) - readsBefore, stop < 7 ? 1 : 2);
    }
}

TEST(TextEnumeration, TheFirstTextOfEachKindIsTheLookupsAnswer) {
    TempDir dir;
    const string bytes = "x @#A:zz#q\n @#B:1.0#@ b\n VerStamp: s\0 VerStamp: t"s;
    const string path = dir.Write("f", bytes);
    const Enumerated got = Enumerate(path);
    ASSERT_EQ(got.texts.size(), 4u);
    char buffer[512];
    uint32_t size = sizeof buffer;
    // The lookup finds the malformed text first and says so.
    EXPECT_EQ(FileVerGetVersionStringFromFile(path.c_str(), buffer, &size), FILEVER_ERROR_MALFORMED);
    EXPECT_EQ(got.texts[0], (Text{FILEVER_SOURCE_BYTES, 2, buffer}));
    EXPECT_EQ(FileVerGetLANVerStringFromFile(path.c_str(), buffer, &size), 0u);
    EXPECT_EQ(got.texts[1], (Text{FILEVER_SOURCE_BYTES, bytes.find("@#B"), "@#B:1.0#@ b"}));
    EXPECT_EQ(got.texts[2], (Text{FILEVER_SOURCE_VERSTAMP, bytes.find("VerStamp: s"), buffer}));
    EXPECT_EQ(got.texts[3], (Text{FILEVER_SOURCE_VERSTAMP, bytes.find("VerStamp: t"), "VerStamp: t"}));
}

TEST(TextEnumeration, CodesOfWhatIsNoFileOrHoldsNoText) {
    TempDir dir;
    const string empty = dir.Write("empty", "");
    const string none = dir.Write("none", "no text here @#x");
    struct Case {
        const char *what;
        const char *path;
        uint32_t code;
    } cases[] = {
        {"null path", nullptr, FILEVER_ERROR_BAD_PATH},
        {"empty path", "", FILEVER_ERROR_BAD_PATH},
        {"nothing there", "/nonexistent/file", FILEVER_ERROR_BAD_PATH},
        {"a directory", dir.Path().c_str(), FILEVER_ERROR_BAD_PATH},
        {"empty file", empty.c_str(), FILEVER_ERROR_NOT_FOUND},
        {"no text", none.c_str(), FILEVER_ERROR_NOT_FOUND},
    };
    int calls = 0;
    const auto count = [](void *user, const FILEVERTEXT *) {
        ++*static_cast<int *>(user);
        return 1;
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileVerEnumVersionStrings(c.path, count, &calls), c.code) << c.what;
        FILEVERCONTEXT context;
        ASSERT_EQ(FileVerInitContext(&context), 0u);
        EXPECT_EQ(FileVerEnumVersionStringsCtx(&context, c.path, count, &calls), c.code) << c.what;
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(FileVerEnumVersionStrings(none.c_str(), nullptr, nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(FileVerEnumVersionStringsCtx(nullptr, none.c_str(), count, &calls), FILEVER_ERROR_BAD_CONTEXT);
    FILEVERCONTEXT raw;
    std::memset(&raw, 0, sizeof raw);
    EXPECT_EQ(FileVerEnumVersionStringsCtx(&raw, none.c_str(), count, &calls), FILEVER_ERROR_BAD_CONTEXT);
}

// A source that cannot be read hides none of the others; its code comes
// back once they have been asked.
TEST(TextEnumeration, ASourceThatFailsHidesNoOther) {
    const string first = "@#ONE:1.0#@ in the first chunk\n";
    // The read buffer holds 128 KiB: the second text lies in the second read.
    const string bytes = first + string(140000, 'x') + "\n@#TWO:2.0#@ in the second\0VerStamp: v"s;
    {
        FakeHost host;
        host.ServeFile("f", bytes);
        host.ServeAttribute("f", ".VERSION", MultiValuedText(kOld));
        host.FailCall(FakeHost::kRead, 2, EIO);
        const Enumerated got = Enumerate("f");
        EXPECT_EQ(got.code, static_cast<uint32_t>(EIO));
        EXPECT_EQ(got.texts, (std::vector<Text>{{FILEVER_SOURCE_BYTES, 0, first.substr(0, first.size() - 1)},
                                               {FILEVER_SOURCE_VERSION, 0, kOld}}));
        EXPECT_EQ(host.OpenFiles(), 0);
    }
    {
        // Reads of 64 bytes leave the module's headers outside the head, so
        // that each read of the headers can fail: the program's header is
        // then lost, and so said, but not the texts among its bytes. The
        // headers take seven reads: the head, four of the new header (read
        // once), the description's length and its text.
        for (int read = 1; read <= 7; ++read) {
            SCOPED_TRACE("read " + std::to_string(read) + " fails");
            FakeHost host;
            host.ServeFile("f", Program("@#HDR:1.0#@ d") + "\0" + first);
            host.maxDelivery = 64;
            host.FailCall(FakeHost::kRead, read, EIO);
            const Enumerated got = Enumerate("f");
            EXPECT_EQ(got.code, static_cast<uint32_t>(EIO));
            ASSERT_FALSE(got.texts.empty());
            EXPECT_EQ(got.texts.back().text, first.substr(0, first.size() - 1));
        }
    }
    {
        // A refused list of names leaves each attribute to be asked for by
        // name: ".ENHVERSION" first.
        FakeHost host;
        host.ServeFile("f", bytes);
        host.FailCall(FakeHost::kListAttributes, 1, EIO);
        host.FailCall(FakeHost::kGetAttribute, 1, EACCES);
        const Enumerated got = Enumerate("f");
        EXPECT_EQ(got.code, static_cast<uint32_t>(EACCES));
        ASSERT_EQ(got.texts.size(), 3u);
        EXPECT_EQ(got.texts[2].text, "VerStamp: v");
    }
}

// While a context enumerates, its buffers hold the bytes being scanned: a
// lookup or an enumeration in it from the callback is refused, one in
// another context is not, and once the enumeration returns the context
// serves again.
TEST(TextEnumeration, TheEnumeratingContextIsBusy) {
    TempDir dir;
    const string path = dir.Write("f", "@#ACME:1.0#@ d\0VerStamp: v"s);
    struct Probe {
        FILEVERCONTEXT *busy;
        const string *path;
        std::vector<uint32_t> codes;
        static int Take(void *user, const FILEVERTEXT *) {
            auto &p = *static_cast<Probe *>(user);
            char buffer[512];
            uint32_t size = sizeof buffer;
            const auto nothing = [](void *, const FILEVERTEXT *) { return 1; };
            if (p.busy != nullptr) {
                p.codes.push_back(FileVerGetVersionStringFromFileCtx(p.busy, p.path->c_str(), buffer, &size));
                p.codes.push_back(FileVerGetLANVerStringFromFileCtx(p.busy, p.path->c_str(), buffer, &size));
                p.codes.push_back(FileVerEnumVersionStringsCtx(p.busy, p.path->c_str(), nothing, nullptr));
                p.codes.push_back(FileVerGetVersionStringFromFile(p.path->c_str(), buffer, &size));
            } else {
                p.codes.push_back(FileVerGetVersionStringFromFile(p.path->c_str(), buffer, &size));
                p.codes.push_back(FileVerGetLANVerStringFromFile(p.path->c_str(), buffer, &size));
                p.codes.push_back(FileVerEnumVersionStrings(p.path->c_str(), nothing, nullptr));
            }
            return 1;
        }
    };
    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    Probe inContext{&context, &path, {}};
    EXPECT_EQ(FileVerEnumVersionStringsCtx(&context, path.c_str(), Probe::Take, &inContext), 0u);
    // Two texts, four lookups each; the classic context was free.
    EXPECT_EQ(inContext.codes, (std::vector<uint32_t>{162, 162, 162, 0, 162, 162, 162, 0}));
    Probe classic{nullptr, &path, {}};
    EXPECT_EQ(FileVerEnumVersionStrings(path.c_str(), Probe::Take, &classic), 0u);
    EXPECT_EQ(classic.codes, (std::vector<uint32_t>{162, 162, 162, 162, 162, 162}));
    EXPECT_EQ(Enumerate(path, 0, &context).texts.size(), 2u);
    EXPECT_EQ(Enumerate(path).texts.size(), 2u);
}

// A million texts of each kind: each handed over once, in linear time (the
// test's time limit would catch anything worse) and without memory that
// grows with them.
TEST(TextEnumeration, AMillionTexts) {
    TempDir dir;
    string bytes;
    const string signature = "@#V:1.0#@ x\n";
    const string verStamp = "VerStamp: y\0"s;
    constexpr std::size_t kCount = 1000000;
    bytes.reserve(kCount * (signature.size() + verStamp.size()));
    for (std::size_t i = 0; i < kCount; ++i)
        bytes += i % 2 == 0 ? signature + verStamp : verStamp + signature;
    const string path = dir.Write("many", bytes);
    // Per kind: how many, and whether each lay behind the one before.
    struct Kind {
        std::size_t count = 0;
        uint64_t next = 0;
        bool ordered = true;
    };
    struct Counter {
        Kind signatures, verStamps, others;
        static int Take(void *user, const FILEVERTEXT *t) {
            auto &c = *static_cast<Counter *>(user);
            Kind &kind = t->ulSource == FILEVER_SOURCE_BYTES      ? c.signatures
                         : t->ulSource == FILEVER_SOURCE_VERSTAMP ? c.verStamps
                                                                  : c.others;
            kind.ordered = kind.ordered && t->ullOffset >= kind.next;
            kind.next = t->ullOffset + t->cchText;
            ++kind.count;
            return 1;
        }
    } counter;
    EXPECT_EQ(FileVerEnumVersionStrings(path.c_str(), Counter::Take, &counter), 0u);
    EXPECT_EQ(counter.signatures.count, kCount);
    EXPECT_EQ(counter.verStamps.count, kCount);
    EXPECT_EQ(counter.others.count, 0u);
    EXPECT_TRUE(counter.signatures.ordered);
    EXPECT_TRUE(counter.verStamps.ordered);
}

}  // namespace
