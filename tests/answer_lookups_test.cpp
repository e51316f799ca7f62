// The answer lookups of a file, beyond what the filever command's tests see
// through `show`: the attributes' place in the ranking, which text gives way
// to which, the codes when nothing parses or a source cannot be read, the
// arguments; and one text judged alone (FileVerJudgeText).
#include "fake_host.h"
#include "filever.h"
#include "module_writer.h"
#include "stream_cases.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace stream_cases;

struct Failure {
    FakeHost::Op op;
    int nth;
    uint32_t code;
};

// A refused list of attribute names leaves each attribute to be asked for
// by name: the first get is ".ENHVERSION", the second ".VERSION".
const Failure kNoList{FakeHost::kListAttributes, 1, EIO};

TEST(AnswerLookups, TheBestTextThatParses) {
    struct Case {
        const char *name;
        string bytes;
        string enh, old;  // attribute texts; none when empty
        std::vector<Failure> failures;
        uint32_t code;
        uint32_t source;  // 0: nothing written
        uint32_t kind;
        string text;
    };
    const string good = "@#B:1.0#@ bytes";
    const Case cases[] = {
        {".ENHVERSION before the bytes", good, "@#E:2.0#@ enh", "", {}, 0, FILEVER_SOURCE_ENHVERSION,
         FILEVER_KIND_SIGNATURE, "@#E:2.0#@ enh"},
        // The classic lookup answers 4 with the attribute's text here.
        {"a malformed .ENHVERSION gives way to the bytes", good, "@#E:zz#q", "", {}, 0, FILEVER_SOURCE_BYTES,
         FILEVER_KIND_SIGNATURE, good},
        {"malformed bytes give way to .VERSION", "@#B:zz#q\0"s, "", "@#O:3.0#@ old", {}, 0,
         FILEVER_SOURCE_VERSION, FILEVER_KIND_SIGNATURE, "@#O:3.0#@ old"},
        // A description that begins like a signature is judged as one: it
        // is no prose, and a text that parses wins over it.
        {"a signature-like description that does not parse", Lx("@#H:zz#q") + good, "", "", {}, 0,
         FILEVER_SOURCE_BYTES, FILEVER_KIND_SIGNATURE, good},
        // A description that parses without looking like a signature ranks
        // behind the attributes, before the "VerStamp:" texts among the
        // bytes (its own bytes among them).
        {"a description that parses, then the VerStamp texts", Lx("VerStamp: 3.0 header") + "\0VerStamp: 9.0\0"s,
         "", "", {}, 0, FILEVER_SOURCE_HEADER, FILEVER_KIND_VERSTAMP, "VerStamp: 3.0 header"},
        {"behind .VERSION", Lx("VerStamp: 3.0 header"), "", "@#O:3.0#@ old", {}, 0, FILEVER_SOURCE_VERSION,
         FILEVER_KIND_SIGNATURE, "@#O:3.0#@ old"},
        // Prose answers when nothing parses, ahead of any malformed text.
        {"prose before malformed texts", Lx("serial driver") + "@#B:zz#q\0"s, "@#E:zz#q", "", {}, 0,
         FILEVER_SOURCE_HEADER, FILEVER_KIND_DESCRIPTION, "serial driver"},
        // Nothing parses: the best of the texts, with its code.
        {"the best malformed text", "@#B:zz#q\0"s, "@#E:1.0#@##2##level", "", {}, FILEVER_ERROR_FORMAT_LEVEL,
         FILEVER_SOURCE_ENHVERSION, FILEVER_KIND_SIGNATURE, "@#E:1.0#@##2##level"},
        {"the first malformed text among the bytes", "@#A:zz#q\0@#L:1.0#@##2##x\0"s, "", "", {},
         FILEVER_ERROR_MALFORMED, FILEVER_SOURCE_BYTES, FILEVER_KIND_SIGNATURE, "@#A:zz#q"},
        {"no text", "nothing", "", "", {}, FILEVER_ERROR_NOT_FOUND, 0, 0, ""},
        // A source that cannot be read hides nothing that another source
        // answers with.
        {"a refused .ENHVERSION, a text among the bytes", good, "", "", {kNoList, {FakeHost::kGetAttribute, 1, EIO}},
         0, FILEVER_SOURCE_BYTES, FILEVER_KIND_SIGNATURE, good},
        // A source that could not be read might have held a text that
        // parses: its failure answers before a text that does not, and no
        // text comes with it.
        {"a refused .VERSION, a malformed text", "@#B:zz#q\0"s, "", "",
         {kNoList, {FakeHost::kGetAttribute, 2, EACCES}}, EACCES, 0, 0, ""},
        // A signature that parses but is not plausible (no vendor, a vendor
        // with control bytes or "@#", no digit behind the ':') is never
        // the answer: a plausible text of any worse rank answers before it.
        {"an unlikely text gives way to a plausible one behind it", "@#:1.0#@ e\0"s + good + "\0"s, "", "", {}, 0,
         FILEVER_SOURCE_BYTES, FILEVER_KIND_SIGNATURE, good},
        {"an unlikely .ENHVERSION gives way to the bytes", good, "@#\x15!\"/[l(:1.0#@ x", "", {}, 0,
         FILEVER_SOURCE_BYTES, FILEVER_KIND_SIGNATURE, good},
        {"unlikely texts give way to a VerStamp text", "@#.@#/@#0:2.0#@\0@#A:x1.0#@ r\0VerStamp: 4.0 v\0"s, "", "",
         {}, 0, FILEVER_SOURCE_VERSTAMP, FILEVER_KIND_VERSTAMP, "VerStamp: 4.0 v"},
        // Nothing plausible: not found, with the best unlikely text, which
        // comes before a malformed one; a source that could not be read
        // comes before both.
        {"an unlikely text alone", "@#:1.0#@ e\0"s, "", "", {}, FILEVER_ERROR_NOT_FOUND, FILEVER_SOURCE_BYTES,
         FILEVER_KIND_UNLIKELY, "@#:1.0#@ e"},
        {"an unlikely text behind a malformed one", "@#A:zz#q\0@#:1.0#@ e\0"s, "", "", {}, FILEVER_ERROR_NOT_FOUND,
         FILEVER_SOURCE_BYTES, FILEVER_KIND_UNLIKELY, "@#:1.0#@ e"},
        {"a refused .VERSION, an unlikely text", "@#:1.0#@ e\0"s, "", "",
         {kNoList, {FakeHost::kGetAttribute, 2, EACCES}}, EACCES, 0, 0, ""},
        // No text: the first failure (the classic lookup answers with the
        // last source's).
        {"both attributes refused, no text", "nothing", "", "",
         {kNoList, {FakeHost::kGetAttribute, 1, EIO}, {FakeHost::kGetAttribute, 2, EACCES}}, EIO, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.ServeFile("f", c.bytes);
        if (!c.enh.empty())
            host.ServeAttribute("f", ".ENHVERSION", MultiValuedText(c.enh));
        if (!c.old.empty())
            host.ServeAttribute("f", ".VERSION", MultiValuedText(c.old));
        for (const Failure &f : c.failures)
            host.FailCall(f.op, f.nth, f.code);
        const Chosen got = AnswerFromFile("f");
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.written, c.source != 0);
        if (c.source == 0)
            continue;
        EXPECT_EQ(got.ulSource, c.source);
        EXPECT_EQ(got.ulKind, c.kind);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.cchText, c.text.size());
        EXPECT_EQ(got.ulCode, c.kind == FILEVER_KIND_UNLIKELY ? 0u : c.code);  // an unlikely text parses
        FILEVERINFO parsed;
        if (c.kind != FILEVER_KIND_DESCRIPTION && FileVerParseVersionString(c.text.c_str(), 1, &parsed) == 0) {
            EXPECT_EQ(got.fvi, string(reinterpret_cast<const char *>(&parsed), sizeof parsed));
        }
        EXPECT_EQ(host.OpenFiles(), 0);
    }
}

// The loose rule of a context takes every text that parses, as a signature;
// a new context, and the classic operations, take the plausible ones only.
// A stream's single pass judges as the file's cascade does.
TEST(AnswerLookups, TheLooseRuleOfAContext) {
    const string bytes = "@#:1.0#@ e\0@#B:1.0#@ bytes\0"s;
    FakeHost host;
    host.ServeFile("f", bytes);
    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    const auto fromFile = [&] {
        FILEVERANSWER a = Unwritten();
        return ChosenOf(FileVerGetAnswerFromFileCtx(&context, "f", &a), a);
    };
    const auto fromStream = [&] {
        MemoryStream stream{bytes, 3};
        FILEVERANSWER a = Unwritten();
        return ChosenOf(FileVerGetAnswerFromStreamCtx(&context, MemoryStream::Read, &stream, &a), a);
    };
    EXPECT_EQ(fromFile().text, "@#B:1.0#@ bytes");
    EXPECT_EQ(fromStream().text, "@#B:1.0#@ bytes");
    ASSERT_EQ(FileVerSetAnswerRule(&context, FILEVER_RULE_LOOSE), 0u);
    for (const Chosen &loose : {fromFile(), fromStream()}) {
        EXPECT_EQ(loose.code, 0u);
        EXPECT_EQ(loose.text, "@#:1.0#@ e");
        EXPECT_EQ(loose.ulKind, FILEVER_KIND_SIGNATURE);
    }
    EXPECT_EQ(AnswerFromFile("f").text, "@#B:1.0#@ bytes");
    ASSERT_EQ(FileVerSetAnswerRule(&context, FILEVER_RULE_PLAUSIBLE), 0u);
    EXPECT_EQ(fromFile().text, "@#B:1.0#@ bytes");
    EXPECT_EQ(FileVerSetAnswerRule(&context, 2), FILEVER_ERROR_INFO_LEVEL);
    EXPECT_EQ(FileVerSetAnswerRule(nullptr, FILEVER_RULE_LOOSE), FILEVER_ERROR_BAD_CONTEXT);
    FILEVERCONTEXT unset{};
    EXPECT_EQ(FileVerSetAnswerRule(&unset, FILEVER_RULE_LOOSE), FILEVER_ERROR_BAD_CONTEXT);
}

// The header's signature decides at once: no attribute is asked for and
// nothing is scanned.
TEST(AnswerLookups, ReadNoFurtherThanTheAnswerNeeds) {
    FakeHost host;
    host.ServeFile("f", Lx("@#H:1.0#@ header") + Filler(1 << 20));
    const Chosen got = AnswerFromFile("f");
    EXPECT_EQ(got.code, 0u);
    EXPECT_EQ(got.ulSource, FILEVER_SOURCE_HEADER);
    EXPECT_EQ(host.Calls(FakeHost::kListAttributes) + host.Calls(FakeHost::kGetAttribute), 0);
    EXPECT_EQ(host.Calls(FakeHost::kRead), 1);
}

TEST(AnswerLookups, Arguments) {
    FakeHost host;
    host.ServeFile("f", "@#A:1.0#@ a");
    FILEVERANSWER a = Unwritten();
    EXPECT_EQ(FileVerGetAnswerFromFile(nullptr, &a), FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerGetAnswerFromFile("", &a), FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerGetAnswerFromFile("missing", &a), FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerGetAnswerFromFile("f", nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(host.Calls(FakeHost::kRead), 0);
    MemoryStream unread{"@#A:1.0#@ a"};
    EXPECT_EQ(FileVerGetAnswerFromStream(nullptr, &unread, &a), FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerGetAnswerFromStream(MemoryStream::Read, &unread, nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(unread.calls, 0u);
    EXPECT_EQ(ChosenOf(0, a).written, false);

    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    FILEVERANSWER inContext = Unwritten();
    EXPECT_EQ(ChosenOf(FileVerGetAnswerFromFileCtx(&context, "f", &inContext), inContext), AnswerFromFile("f"));
    MemoryStream s{"@#A:1.0#@ a"}, t = s;
    inContext = Unwritten();
    EXPECT_EQ(ChosenOf(FileVerGetAnswerFromStreamCtx(&context, MemoryStream::Read, &s, &inContext), inContext),
              AnswerFromStream(t));
    EXPECT_EQ(FileVerGetAnswerFromFileCtx(nullptr, "f", &a), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(FileVerGetAnswerFromStreamCtx(nullptr, MemoryStream::Read, &s, &a), FILEVER_ERROR_BAD_CONTEXT);
}

// A file named relative to an open directory has the answer of its whole
// path, and names that would be refused by path are refused the same; the
// directory stays open, as its owner left it.
TEST(AnswerLookups, InADirectory) {
    TempDir dir;
    dir.Write("signed.dll", Lx("@#H:1.0#@ header"));
    dir.Write("plain", "x\0@#B:2.0#@ bytes\0"s);
    dir.Write("nothing", "nothing to see");
    const std::string sub = dir / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    dir.Write("sub/inner", "@#I:3.0#@ inner");
    const int fd = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto at = [](int directory, const char *name) {
        FILEVERANSWER a = Unwritten();
        const uint32_t code = FileVerGetAnswerFromFileAt(directory, name, &a);
        return ChosenOf(code, a);
    };
    struct Case {
        const char *name;  // relative to the directory
        int directory;     // kDir: the open directory
    };
    constexpr int kDir = -2;
    const std::string absolute = dir / "plain";
    const Case cases[] = {
        {"signed.dll", kDir}, {"plain", kDir}, {"nothing", kDir}, {"sub/inner", kDir}, {"sub/../plain", kDir},
        {"missing", kDir},    {"sub", kDir},   {"", kDir},
        // Not a directory: a relative name is refused, an absolute one is
        // taken as it stands.
        {"plain", -1},        {absolute.c_str(), -1},
    };
    Chosen refused;
    refused.code = FILEVER_ERROR_BAD_PATH;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.directory));
        const std::string path = c.name[0] == '/' ? std::string(c.name) : c.directory == kDir ? dir / c.name : "";
        EXPECT_EQ(at(c.directory == kDir ? fd : c.directory, c.name),
                  path.empty() ? refused : AnswerFromFile(path.c_str()));
    }
    EXPECT_EQ(at(fd, "sub/inner").text, "@#I:3.0#@ inner");
    EXPECT_EQ(at(fd, "signed.dll").ulSource, FILEVER_SOURCE_HEADER);
    EXPECT_EQ(at(fd, nullptr).code, FILEVER_ERROR_BAD_PATH);
    EXPECT_EQ(FileVerGetAnswerFromFileAt(fd, "plain", nullptr), FILEVER_ERROR_BUFFER_SIZE);

    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    FILEVERANSWER inContext = Unwritten();
    EXPECT_EQ(ChosenOf(FileVerGetAnswerFromFileAtCtx(&context, fd, "plain", &inContext), inContext),
              AnswerFromFile(absolute.c_str()));
    EXPECT_EQ(FileVerGetAnswerFromFileAtCtx(nullptr, fd, "plain", &inContext), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    close(fd);
}

// The stream's answer, with a read that fails before it is decided, and
// one that fails behind it.
TEST(AnswerLookups, StreamReadFailures) {
    const string late = Filler(80000) + "@#LATE:1.0#@ x\0"s + Filler(100000);
    MemoryStream before{late, 4096, 70000}, behind{"@#A:1.0#@ a\0"s + late, 4096, 70000};
    const Chosen failed = AnswerFromStream(before);
    EXPECT_EQ(failed.code, static_cast<uint32_t>(EIO));
    EXPECT_FALSE(failed.written);
    const Chosen decided = AnswerFromStream(behind);
    EXPECT_EQ(decided.code, 0u);
    EXPECT_EQ(decided.text, "@#A:1.0#@ a");
    EXPECT_EQ(before.callsAfterOver + behind.callsAfterOver, 0u);
    MemoryStream tooMany{Filler(100000), 1000};
    tooMany.extra = 1;
    EXPECT_EQ(AnswerFromStream(tooMany).code, FILEVER_ERROR_BAD_STREAM);
}

TEST(JudgeText, AsTheAnswerLookupsJudge) {
    struct Case {
        uint32_t source;
        uint64_t offset;
        string text;
        uint32_t code;
        uint32_t kind;
    };
    const Case cases[] = {
        {FILEVER_SOURCE_HEADER, 0, "common serial driver", 0, FILEVER_KIND_DESCRIPTION},
        {FILEVER_SOURCE_HEADER, 0, "@#H:zz#q", FILEVER_ERROR_MALFORMED, FILEVER_KIND_SIGNATURE},
        {FILEVER_SOURCE_HEADER, 0, "1.2 release", 0, FILEVER_KIND_SIGNATURE},
        {FILEVER_SOURCE_HEADER, 0, "VerStamp: 3.0", 0, FILEVER_KIND_VERSTAMP},
        // Only a module description is prose; other sources' texts that do
        // not parse are malformed.
        {FILEVER_SOURCE_VERSION, 0, "common serial driver", FILEVER_ERROR_MALFORMED, FILEVER_KIND_SIGNATURE},
        {FILEVER_SOURCE_BYTES, 77, "@#A:1.0#@##2##x", FILEVER_ERROR_FORMAT_LEVEL, FILEVER_KIND_SIGNATURE},
        {FILEVER_SOURCE_VERSTAMP, 1ull << 40, "VerStamp: 4.2 built 10/05/2000", 0, FILEVER_KIND_VERSTAMP},
        {FILEVER_SOURCE_ENHVERSION, 0, "@#E:2.1#@ " + string(5000, 'd'), 0, FILEVER_KIND_SIGNATURE},
        // Plausible: a vendor of printable ASCII characters without "@#",
        // a ':' and a digit. Texts that parse only by chance are unlikely.
        {FILEVER_SOURCE_BYTES, 0, "@#ACME Corp. (R):3.1#@ x", 0, FILEVER_KIND_SIGNATURE},
        {FILEVER_SOURCE_BYTES, 0, "@#~:9.9#@", 0, FILEVER_KIND_SIGNATURE},
        {FILEVER_SOURCE_BYTES, 0, "@#:1.0#@ no vendor", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_BYTES, 0, "@#\x15!\"/[l(:1.0#@ x", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_BYTES, 0, "@#A\x7f:1.0#@ x", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_BYTES, 0, "@#.@#/@#0@#1:2.0#@", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_BYTES, 0, "@#A:x1.0#@ r", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_BYTES, 0, "@#5:\xc7\xa2\xb9" "e\x10\xe8", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_BYTES, 0, "@#varname#@{}}", 0, FILEVER_KIND_UNLIKELY},
        {FILEVER_SOURCE_HEADER, 0, "@#:1.0#@ h", 0, FILEVER_KIND_UNLIKELY},
        // A malformed text stays malformed.
        {FILEVER_SOURCE_BYTES, 0, "@#:zz#q", FILEVER_ERROR_MALFORMED, FILEVER_KIND_SIGNATURE},
    };
    FILEVERCONTEXT context, loose;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    ASSERT_EQ(FileVerInitContext(&loose), 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const FILEVERTEXT text{c.source, static_cast<uint32_t>(c.text.size()), c.offset, c.text.c_str()};
        FILEVERANSWER a = Unwritten();
        const Chosen got = ChosenOf(FileVerJudgeText(&text, &a), a);
        const string kept = c.text.substr(0, FILEVER_ANSWER_TEXT_SIZE - 1);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.ulCode, c.code);
        EXPECT_EQ(got.ulKind, c.kind);
        EXPECT_EQ(got.ulSource, c.source);
        EXPECT_EQ(got.ullOffset, c.offset);
        EXPECT_EQ(got.text, kept);
        EXPECT_EQ(got.cchText, kept.size());
        FILEVERINFO parsed;
        if (c.kind != FILEVER_KIND_DESCRIPTION && FileVerParseVersionString(kept.c_str(), 1, &parsed) == 0) {
            EXPECT_EQ(got.fvi, string(reinterpret_cast<const char *>(&parsed), sizeof parsed));
        }
        FILEVERANSWER b = Unwritten();
        EXPECT_EQ(ChosenOf(FileVerJudgeTextCtx(&context, &text, &b), b), got);
        ASSERT_EQ(FileVerSetAnswerRule(&loose, FILEVER_RULE_LOOSE), 0u);
        FILEVERANSWER l = Unwritten();
        const Chosen inLoose = ChosenOf(FileVerJudgeTextCtx(&loose, &text, &l), l);
        EXPECT_EQ(inLoose.ulKind, c.kind == FILEVER_KIND_UNLIKELY ? FILEVER_KIND_SIGNATURE : c.kind);
        EXPECT_EQ(inLoose.code, c.code);
    }
    const FILEVERTEXT none{FILEVER_SOURCE_BYTES, 0, 0, nullptr};
    FILEVERANSWER a = Unwritten();
    EXPECT_EQ(FileVerJudgeText(&none, &a), FILEVER_ERROR_MALFORMED);
    EXPECT_EQ(FileVerJudgeText(nullptr, &a), FILEVER_ERROR_BUFFER_SIZE);
    const FILEVERTEXT text{FILEVER_SOURCE_BYTES, 1, 0, "1"};
    EXPECT_EQ(FileVerJudgeText(&text, nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(FileVerJudgeTextCtx(nullptr, &text, &a), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_FALSE(ChosenOf(0, a).written);
}

}  // namespace
