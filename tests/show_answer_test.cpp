// The show command's answer for a file (LookUpFile) against the library's
// own lookup: whenever FileVerGetVersionStringFromFile finds a text that
// parses and is plausible, show answers with that same text (with the loose
// rule, whenever it parses). And its answer for a stream of
// a file's bytes (LookUpStream), whose one pass meets the texts in another
// order, is the one for the file without attributes.
#include "library_answers.h"
#include "memory_stream.h"
#include "module_writer.h"
#include "same_answer.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

struct FileCase {
    const char *name;
    std::string bytes;
    uint32_t library;  // the code of FileVerGetVersionStringFromFile
    std::optional<std::string> enhVersion{}, version{};  // the texts of the attributes
};

std::string Described(const FileAnswer &a) {
    return "{code " + std::to_string(a.code) + ", kind " + std::to_string(static_cast<int>(a.kind)) + ", source " +
           std::to_string(a.source) + ", offset " + std::to_string(a.offset) + ", \"" + a.text.substr(0, 60) + "\"}";
}

std::string Lx(const std::string &description, uint32_t flags = kLxLibraryType, const std::string &gap = "") {
    return WriteModule({ModuleFormat::kLX, description, flags}, gap);
}

// Writes the file; the stream of its bytes must answer as the file does
// before it has attributes. Then the attributes are set, and show must
// answer with the library's text when it parses.
void ExpectShowAnswersAsTheLibrary(const TempDir &dir, const FileCase &c) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes);
    FILEVERCONTEXT &context = MainContext();
    MemoryStream stream{c.bytes};
    const FileAnswer streamed = LookUpStream(context, MemoryStream::Read, &stream);
    const FileAnswer bare = LookUpFile(context, path);
    EXPECT_TRUE(SameAnswer(streamed, bare)) << "stream " << Described(streamed) << "\nfile " << Described(bare);

    const std::pair<const char *, const std::optional<std::string> &> attributes[] = {
        {".ENHVERSION", c.enhVersion}, {".VERSION", c.version}};
    for (const auto &[name, text] : attributes) {
        if (text) {
            ASSERT_TRUE(SetUserAttribute(path, name, MultiValuedText(*text))) << name << ": " << std::strerror(errno);
        }
    }

    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    ASSERT_EQ(FileVerGetVersionStringFromFile(path.c_str(), buffer, &size), c.library) << buffer;
    if (c.library != FILEVER_OK)
        return;
    // An implausible text is no answer of show's; a context of the loose
    // rule takes it, as show --loose does.
    const FILEVERTEXT text{FILEVER_SOURCE_BYTES, static_cast<uint32_t>(std::strlen(buffer)), 0, buffer};
    FILEVERANSWER judged;
    FileVerJudgeText(&text, &judged);
    const FileAnswer shown = LookUpFile(context, path);
    if (judged.ulKind == FILEVER_KIND_UNLIKELY) {
        EXPECT_FALSE(shown.outcome == Outcome::kFound && shown.text == buffer) << Described(shown);
        FILEVERCONTEXT loose;
        ASSERT_EQ(FileVerInitContext(&loose), 0u);
        ASSERT_EQ(FileVerSetAnswerRule(&loose, FILEVER_RULE_LOOSE), 0u);
        const FileAnswer loosely = LookUpFile(loose, path);
        EXPECT_EQ(loosely.outcome, Outcome::kFound) << Described(loosely);
        EXPECT_EQ(loosely.text, buffer) << Described(loosely);
        return;
    }
    EXPECT_EQ(shown.outcome, Outcome::kFound) << Described(shown);
    EXPECT_EQ(shown.text, buffer) << Described(shown);
}

TEST(ShowAnswer, IsTheLibrarysWhenItParses) {
    // Candidates that the library's search passes over: no ':' among the
    // first bytes, a vendor that is too long or not ASCII, no '#' behind
    // the revision.
    const std::string passedOver =
        "@#no colon here\0@#"s + std::string(40, 'V') + ":1.0#@ long\0@#Caf\xe9:1.0#@ x\0@#A:1.0 no mark\0"s;
    const std::string texts = "\0@#A:zz#q\0 junk @#ACME:1.0#@ good\0VerStamp: 5.0 among the bytes\0"s;
    const FileCase cases[] = {
        {"signature", "head\0@#OTHER:3.1#@ scanned\0tail"s, FILEVER_OK},
        {"unlikely signature, then a plausible one", "\0@#:1.0#@ junk\0@#OTHER:3.1#@ scanned\0"s, FILEVER_OK},
        {"unlikely signature alone", "\0@#\x15x:2.0#@ junk\0"s, FILEVER_OK},
        {"passed over, then good", passedOver + "@#ACME:2.0#@ good\0"s, FILEVER_OK},
        {"malformed first", texts, FILEVER_ERROR_MALFORMED},
        {"VerStamp only", "data\0VerStamp: LAN 5.20 built 10/05/2000 -- On BLD01\0"s, FILEVER_ERROR_NOT_FOUND},
        {"signature behind a VerStamp", "\0VerStamp: 4.0 first\0@#ACME:1.5#@ behind\0"s, FILEVER_OK},
        {"NE signature", WriteModule({ModuleFormat::kNE, "@#ACME:2.10#@ Serial port driver", kNeLibraryFlag}) + texts,
         FILEVER_OK},
        {"LX extended",
         Lx("@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver"),
         FILEVER_OK},
        {"LX number", Lx("1.2 release") + texts, FILEVER_OK},
        {"LX malformed signature", Lx("@#A:zz#q") + "\0@#ACME:1.0#@ good\0"s, FILEVER_ERROR_MALFORMED},
        {"LX prose, signature among the bytes", Lx("common library of serial drivers") + texts.substr(10),
         FILEVER_OK},
        {"LX prose alone", Lx("common library of serial drivers"), FILEVER_ERROR_MALFORMED},
        // A description that is a VerStamp text parses, and is the answer
        // when no other source has a text.
        {"LX VerStamp description", Lx("VerStamp: 4.2 requester") + "\0VerStamp: 5.0 bytes\0"s, FILEVER_OK},
        {"LX device driver", Lx("@#DEV:1.0#@ not read", kLxDeviceDriverType) + texts.substr(10), FILEVER_OK},
        // The description lies far behind a text among the bytes, which the
        // stream's one pass meets first.
        {"LX description far behind",
         Lx("@#FAR:2.1#@ far behind", kLxLibraryType, "\0@#NEAR:1.0#@ x\0"s + std::string(300000, 'z')), FILEVER_OK},
    };
    TempDir dir;
    for (const FileCase &c : cases)
        ExpectShowAnswersAsTheLibrary(dir, c);
}

TEST(ShowAnswer, IsTheLibrarysWithAttributes) {
    TempDir dir;
    const std::string probe = dir.Write("probe", "");
    if (!SetUserAttribute(probe, "probe", "1"))
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no user. attributes: " << std::strerror(errno);
    const std::string signature = "\0@#BYTES:2.0#@ among the bytes\0VerStamp: 7.0 bytes\0"s;
    const FileCase cases[] = {
        {"before the bytes", signature, FILEVER_OK, "@#ENH:1.0#@ attribute"},
        {"malformed before the bytes", signature, FILEVER_ERROR_MALFORMED, "@#E:zz#q"},
        {"empty", signature, FILEVER_OK, ""},
        {"behind the bytes", signature, FILEVER_OK, std::nullopt, "@#OLD:1.0#@ attribute"},
        {"alone", "no text\n", FILEVER_OK, std::nullopt, "@#OLD:1.0#@ attribute"},
        {"VerStamp attribute", "\0VerStamp: 7.0 bytes\0"s, FILEVER_OK, std::nullopt, "VerStamp: 6.1 attribute"},
        {"both", "no text\n", FILEVER_OK, "7", "@#OLD:1.0#@ attribute"},
        {"LX signature before them", Lx("@#HDR:1.0#@ header"), FILEVER_OK, "@#ENH:1.0#@ x", "@#OLD:1.0#@ y"},
        {"LX prose and one behind the bytes", Lx("common library of serial drivers"), FILEVER_OK, std::nullopt,
         "@#OLD:1.0#@ attribute"},
    };
    for (const FileCase &c : cases)
        ExpectShowAnswersAsTheLibrary(dir, c);
}

}  // namespace
