// The lookups on a stream of bytes against the file lookups on the same
// bytes, whatever the pieces the stream comes in; the module description
// behind bytes the stream has passed; read functions that fail, tell of too
// many bytes or are asked once too often; and the arguments and contexts.
#include "enumerated_texts.h"
#include "fake_host.h"
#include "filever.h"
#include "memory_stream.h"
#include "module_writer.h"
#include "stream_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace stream_cases;

class Pieces : public testing::TestWithParam<std::size_t> {};

TEST_P(Pieces, StreamsAgreeWithFilesOfTheSameBytes) {
    for (const Contents &c : Samples()) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.ServeFile("f", c.bytes);
        MemoryStream a{c.bytes, GetParam()}, b = a, e = a, n = a;
        const Answer signature = FromFile(FileVerGetVersionStringFromFile, "f");
        EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, a), signature);
        const Chosen answer = AnswerFromFile("f");
        EXPECT_EQ(AnswerFromStream(n), answer);
        if (signature.code == 0) {
            EXPECT_EQ((Answer{answer.code, answer.text}), signature);
        }
        EXPECT_EQ(FromStream(FileVerGetLANVerStringFromStream, b), FromFile(FileVerGetLANVerStringFromFile, "f"));
        const Enumerated stream = EnumerateStream(e);
        const Enumerated file = EnumerateFile("f");
        EXPECT_EQ(stream.code, file.code);
        for (uint32_t source : {FILEVER_SOURCE_HEADER, FILEVER_SOURCE_BYTES, FILEVER_SOURCE_VERSTAMP})
            EXPECT_EQ(stream.Of(source), file.Of(source)) << "source " << source;
        EXPECT_EQ(stream.texts.size(), file.texts.size());
        EXPECT_EQ(a.callsAfterOver + b.callsAfterOver + e.callsAfterOver + n.callsAfterOver, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(StreamLookups, Pieces, testing::Values(1, 3, 4097, 65536, 70001, SIZE_MAX));

// The stream's first 65536 bytes stay at hand, and so does everything from
// the new header on; a name table between the two has been passed by the
// time the new header points to it, and a description that is partly
// passed is none, never a cut one.
TEST(StreamLookups, DescriptionBehindBytesAlreadyPassed) {
    struct Case {
        const char *name;
        std::size_t newHeaderAt;
        std::size_t tableAt;
        bool found;
    };
    const Case cases[] = {
        {"table before the new header, in the first bytes", 0x20000 - 100, 0x8000, true},
        {"table passed", 0x20000 - 100, 0x18000, false},
        {"table right behind a far new header", 0x20000 - 100, 0x20000 + 96, true},
        {"description across the end of the first bytes", 0x20000 - 100, 65536 - 10, false},
    };
    const string description = "@#FAR:1.0#@ description";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        string bytes = Lx("");
        bytes.resize(std::max(c.newHeaderAt, c.tableAt) + 4096, 'z');
        bytes.replace(c.newHeaderAt, 196, Lx("").substr(kModuleNewHeaderAt, 196));
        Put32(bytes, 0x3C, static_cast<uint32_t>(c.newHeaderAt));
        Put32(bytes, c.newHeaderAt + 0x88, static_cast<uint32_t>(c.tableAt));
        bytes[c.tableAt] = static_cast<char>(description.size());
        bytes.replace(c.tableAt + 1, description.size() + 1, description + '\0');
        FakeHost host;
        host.ServeFile("f", bytes);
        for (std::size_t piece : {std::size_t{512}, SIZE_MAX}) {
            MemoryStream s{bytes, piece}, e = s;
            const Answer got = FromStream(FileVerGetVersionStringFromStream, s);
            // The description's bytes are among the stream's bytes too, so
            // the scan finds the same text, at its place among the bytes.
            EXPECT_EQ(got, (Answer{0, description}));
            EXPECT_EQ(EnumerateStream(e).Of(FILEVER_SOURCE_HEADER).size(), c.found ? 1u : 0u);
        }
        EXPECT_EQ(EnumerateFile("f").Of(FILEVER_SOURCE_HEADER).size(), 1u);
    }
}

// A prose description that the stream has passed leaves no last resort.
TEST(StreamLookups, PassedProseIsNoLastResort) {
    string bytes = Lx("");
    bytes.resize(0x21000, 'z');
    bytes.replace(0x20000, 196, Lx("").substr(kModuleNewHeaderAt, 196));
    Put32(bytes, 0x3C, 0x20000);
    Put32(bytes, 0x20000 + 0x88, 0x18000);
    bytes[0x18000] = 5;
    bytes.replace(0x18001, 5, "prose");
    MemoryStream s{bytes}, near = s;
    EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, s).code, FILEVER_ERROR_NOT_FOUND);
    Put32(near.bytes, 0x20000 + 0x88, 0x8000);
    near.bytes[0x8000] = 5;
    near.bytes.replace(0x8001, 5, "prose");
    // Kept, it answers, and does not parse.
    EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, near), (Answer{FILEVER_ERROR_MALFORMED, "prose"}));
}

// A read that fails before the answer is decided ends the lookup with its
// code; once the answer is decided, the stream is read no further.
TEST(StreamLookups, ReadFailures) {
    const string behind = Filler(80000) + "@#LATE:1.0#@ x\0VerStamp: late\0"s + Filler(100000);
    struct Case {
        const char *name;
        string bytes;
        std::size_t failAt;
        Answer signature;
        Answer verStamp;
        std::size_t textsBefore;  // texts the enumeration hands over before the failure
    };
    const Case cases[] = {
        {"plain bytes, failing before any text", Filler(1000) + behind, 70000, {EIO, ""}, {EIO, ""}, 0},
        {"plain bytes, failing behind the texts", "@#A:1.0#@ a\0VerStamp: a\0"s + behind, 70000,
         {0, "@#A:1.0#@ a"}, {0, "VerStamp: a"}, 2},
        // The description is among the bytes too.
        {"a signature description answers at once", Lx("@#IBM:1.0#@ d") + behind, 70000, {0, "@#IBM:1.0#@ d"},
         {EIO, ""}, 2},
        {"the description is still to come", FarDescription("@#FAR:1.0#@", "@#A:1.0#@ a\0"s + behind), 75000,
         {EIO, ""}, {EIO, ""}, 1},
        {"a prose description, then the scan fails", Lx("prose") + behind, 70000, {EIO, ""}, {EIO, ""}, 1},
        {"a code that the library uses too", Filler(1000), 10, {FILEVER_ERROR_FORMAT_LEVEL, ""},
         {FILEVER_ERROR_FORMAT_LEVEL, ""}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t code = c.signature.code == FILEVER_ERROR_FORMAT_LEVEL ? FILEVER_ERROR_FORMAT_LEVEL : EIO;
        MemoryStream s{c.bytes, 4096, c.failAt, code}, l = s, e = s;
        EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, s), c.signature);
        EXPECT_EQ(FromStream(FileVerGetLANVerStringFromStream, l), c.verStamp);
        const Enumerated all = EnumerateStream(e);
        EXPECT_EQ(all.code, code);
        EXPECT_EQ(all.texts.size(), c.textsBefore);
        EXPECT_EQ(s.callsAfterOver + l.callsAfterOver + e.callsAfterOver, 0u);
    }
}

TEST(StreamLookups, ReadingEndsWithTheAnswer) {
    const string big = "@#A:1.0#@ first\0VerStamp: first\0"s + Filler(4 << 20);
    MemoryStream s{big, 4096}, l = s, e = s;
    EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, s).code, 0u);
    EXPECT_EQ(FromStream(FileVerGetLANVerStringFromStream, l).code, 0u);
    EXPECT_EQ(EnumerateStream(e, 1).code, 0u);
    // The scanner decides a text within 4096 bytes of its start.
    for (const MemoryStream *m : {&s, &l, &e})
        EXPECT_LE(m->at, std::size_t{65536 + 8192});
    MemoryStream module{Lx("@#IBM:1.0#@ d") + big, 4096};
    EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, module), (Answer{0, "@#IBM:1.0#@ d"}));
    EXPECT_LE(module.at, std::size_t{65536});
}

TEST(StreamLookups, ReadFunctionTellingOfTooManyBytes) {
    MemoryStream s{Filler(100000), 1000}, l = s, e = s;
    s.extra = l.extra = e.extra = 1;
    EXPECT_EQ(FromStream(FileVerGetVersionStringFromStream, s).code, FILEVER_ERROR_BAD_STREAM);
    EXPECT_EQ(FromStream(FileVerGetLANVerStringFromStream, l).code, FILEVER_ERROR_BAD_STREAM);
    EXPECT_EQ(EnumerateStream(e).code, FILEVER_ERROR_BAD_STREAM);
}

TEST(StreamLookups, ArgumentsBufferProtocolAndContexts) {
    char buffer[64] = "untouched";
    uint32_t size = sizeof buffer;
    int dummy = 0;
    EXPECT_EQ(FileVerGetVersionStringFromStream(nullptr, &dummy, buffer, &size), FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerGetLANVerStringFromStream(nullptr, &dummy, buffer, &size), FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerEnumVersionStringsFromStream(nullptr, &dummy, Collector::Take, &dummy), FILEVER_ERROR_BAD_PATH);
    MemoryStream unread{"@#A:1.0#@ a"};
    EXPECT_EQ(FileVerEnumVersionStringsFromStream(MemoryStream::Read, &unread, nullptr, nullptr),
              FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(unread.calls, 0u);
    EXPECT_STREQ(buffer, "untouched");

    // Size 0 asks for the size; exactly that size receives the text.
    const string text = "@#ACME:1.0#@ d";
    MemoryStream first{text}, second{text};
    size = 0;
    EXPECT_EQ(FileVerGetVersionStringFromStream(MemoryStream::Read, &first, buffer, &size),
              FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(size, text.size() + 1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(FileVerGetVersionStringFromStream(MemoryStream::Read, &second, buffer, &size), 0u);
    EXPECT_EQ(buffer, text);

    // A text that does not parse comes with its code.
    MemoryStream malformed{"@#A:zz#q"};
    size = sizeof buffer;
    EXPECT_EQ(FileVerGetVersionStringFromStream(MemoryStream::Read, &malformed, buffer, &size),
              FILEVER_ERROR_MALFORMED);
    EXPECT_STREQ(buffer, "@#A:zz#q");

    FILEVERCONTEXT context;
    FILEVERCONTEXT *none = nullptr;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    MemoryStream c1{text}, c2{"VerStamp: v"}, c3{text};
    size = sizeof buffer;
    EXPECT_EQ(FileVerGetVersionStringFromStreamCtx(&context, MemoryStream::Read, &c1, buffer, &size), 0u);
    EXPECT_EQ(FileVerGetLANVerStringFromStreamCtx(&context, MemoryStream::Read, &c2, buffer, &size), 0u);
    EXPECT_STREQ(buffer, "VerStamp: v");
    Collector seen;
    EXPECT_EQ(FileVerEnumVersionStringsFromStreamCtx(&context, MemoryStream::Read, &c3, Collector::Take, &seen), 0u);
    EXPECT_EQ(seen.texts.size(), 1u);
    EXPECT_EQ(FileVerGetVersionStringFromStreamCtx(none, MemoryStream::Read, &c1, buffer, &size),
              FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(FileVerGetLANVerStringFromStreamCtx(none, MemoryStream::Read, &c1, buffer, &size),
              FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(FileVerEnumVersionStringsFromStreamCtx(none, MemoryStream::Read, &c1, Collector::Take, &seen),
              FILEVER_ERROR_BAD_CONTEXT);
}

// Inside an enumeration's callback, its context takes no lookup; other
// contexts do, and the enumeration goes on unharmed.
TEST(StreamLookups, ContextBusyWhileEnumerating) {
    struct Inside {
        FILEVERCONTEXT *busy;
        FILEVERCONTEXT *other;
        std::vector<uint32_t> codes;
        static int Take(void *user, const FILEVERTEXT *) {
            auto &in = *static_cast<Inside *>(user);
            char buffer[256];
            uint32_t size = sizeof buffer;
            MemoryStream m{"@#B:2.0#@ b"};
            in.codes.push_back(
                FileVerGetVersionStringFromStreamCtx(in.busy, MemoryStream::Read, &m, buffer, &size));
            in.codes.push_back(FileVerGetLANVerStringFromStreamCtx(in.busy, MemoryStream::Read, &m, buffer, &size));
            in.codes.push_back(FileVerEnumVersionStringsFromStreamCtx(in.busy, MemoryStream::Read, &m, Take, user));
            in.codes.push_back(FileVerGetVersionStringFromStreamCtx(in.other, MemoryStream::Read, &m, buffer, &size));
            return 1;
        }
    };
    FILEVERCONTEXT busy, other;
    ASSERT_EQ(FileVerInitContext(&busy), 0u);
    ASSERT_EQ(FileVerInitContext(&other), 0u);
    Inside in{&busy, &other, {}};
    MemoryStream s{"@#A:1.0#@ a\0VerStamp: a\0"s, 3};
    EXPECT_EQ(FileVerEnumVersionStringsFromStreamCtx(&busy, MemoryStream::Read, &s, Inside::Take, &in), 0u);
    const std::vector<uint32_t> each = {FILEVER_ERROR_BAD_CONTEXT, FILEVER_ERROR_BAD_CONTEXT,
                                        FILEVER_ERROR_BAD_CONTEXT, FILEVER_OK};
    std::vector<uint32_t> want;
    for (int i = 0; i < 2; ++i)
        want.insert(want.end(), each.begin(), each.end());
    EXPECT_EQ(in.codes, want);
}

}  // namespace
