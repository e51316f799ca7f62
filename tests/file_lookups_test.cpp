// The source cascade and the public file lookups: which source answers, the
// caller buffer protocol, and the codes of every failure.
#include "context.h"
#include "fake_host.h"
#include "filever.h"
#include "module_writer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>

namespace {

using std::string;

const string kScanned = "@#SCAN:3.4#@ from the bytes";
const string kEnh = "@#ENH:2.0#@ from .ENHVERSION";
const string kOld = "@#OLD:1.0#@ from .VERSION";

struct Lookup {
    uint32_t code;
    string text;
    uint32_t size;
};

Lookup Find(const char *path, uint32_t size = 512) {
    char buffer[4096];
    std::memset(buffer, '?', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    const uint32_t code = FileVerGetVersionStringFromFile(path, buffer, &size);
    return Lookup{code, buffer, size};
}

string Program(const string &description) {
    return WriteModule(ModuleSpec{ModuleFormat::kLX, description, WindowTypeFlags(2)});
}

TEST(SourceCascade, TheFirstSourceWithATextAnswers) {
    struct Case {
        const char *what;
        string bytes;
        bool enh, old;
        Lookup want;
        int lists;  // attribute lists asked for: 0 when the header answers
    };
    const string described = Program("@#HDR:5.6#@ from the header") + kScanned;
    const Case cases[] = {
        // The header answers alone: no attribute read, no scan.
        {"header with a signature", described, true, true, {0, "@#HDR:5.6#@ from the header", 512}, 0},
        {"header beginning with a digit", Program("7.1 build") + kScanned, false, false, {0, "7.1 build", 512}, 0},
        {"NE library", WriteModule({ModuleFormat::kNE, "@#NE:1.1#@x", kNeLibraryFlag}), false, false, {0, "@#NE:1.1#@x", 512}, 0},
        // Another description is set aside for the scanned signature.
        {"header set aside", Program("@ not a signature") + kScanned, true, false, {0, kEnh, 512}, 1},
        {"header set aside, then the bytes", Program("Serial driver") + kScanned, false, true, {0, kScanned, 512}, 1},
        // ... and returned as a last resort; it does not parse.
        {"header kept as the last resort", Program("Serial driver"), false, false, {4, "Serial driver", 512}, 1},
        {"empty description", Program(""), false, false, {3, "", 512}, 1},
        // Files that are not executable start at ".ENHVERSION".
        {"text file with .ENHVERSION", kScanned, true, true, {0, kEnh, 512}, 1},
        {"text file", "xx" + kScanned + "\n", false, true, {0, kScanned, 512}, 1},
        // A device driver is no program: its header is skipped, but the scan
        // finds the description among its bytes.
        {"device driver", WriteModule({ModuleFormat::kLX, "@#DRV:1.0#@", kLxDeviceDriverType}), false, true, {0, "@#DRV:1.0#@", 512}, 1},
        {"only .VERSION", "nothing", false, true, {0, kOld, 512}, 1},
        {"nothing anywhere", "nothing", false, false, {3, "", 512}, 1},
        {"malformed signature found", "@#BAD:1.0#@##1##short", false, false, {4, "@#BAD:1.0#@##1##short", 512}, 1},
        {"foreign format level", "@#L:1.0#@##2##", false, false, {5, "@#L:1.0#@##2##", 512}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.ServeFile("f", c.bytes);
        if (c.enh)
            host.ServeAttribute("f", ".ENHVERSION", MultiValuedText(kEnh));
        if (c.old)
            host.ServeAttribute("f", ".VERSION", MultiValuedText(kOld));
        const Lookup got = Find("f");
        EXPECT_EQ(got.code, c.want.code);
        if (c.want.code == 0 || c.want.code == 4 || c.want.code == 5)
            EXPECT_EQ(got.text, c.want.text);
        else
            EXPECT_EQ(got.text[0], '?') << "buffer touched";
        EXPECT_EQ(got.size, 512u);
        // The file is opened once, and its head read once, for every source.
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 1);
        EXPECT_EQ(host.Calls(FakeHost::kRead), 1);
        EXPECT_EQ(host.Calls(FakeHost::kListAttributes), c.lists);
        EXPECT_EQ(host.OpenFiles(), 0);
    }
}

TEST(SourceCascade, CodeOfTheLastSourceDecidesWhenNothingIsFound) {
    // A refused list of attribute names leaves each attribute to be asked
    // for by name: the first get is ".ENHVERSION", the second ".VERSION".
    {
        FakeHost host;
        host.ServeFile("f", "nothing");
        host.FailCall(FakeHost::kListAttributes, 1, EIO);
        host.FailCall(FakeHost::kGetAttribute, 2, EACCES);  // the ".VERSION" query
        EXPECT_EQ(Find("f").code, static_cast<uint32_t>(EACCES));
    }
    {
        FakeHost host;
        host.ServeFile("f", "nothing");
        host.FailCall(FakeHost::kListAttributes, 1, EIO);
        host.FailCall(FakeHost::kGetAttribute, 1, EIO);  // ".ENHVERSION": discarded
        host.FailCall(FakeHost::kRead, 1, EIO);          // the head, for the type
        host.FailCall(FakeHost::kRead, 2, EIO);          // the scan, reading again: discarded
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_NOT_FOUND);
    }
    for (const char *description : {"7.2 kept", "kept"}) {
        // A kept description wins even when the last source failed.
        FakeHost host;
        host.ServeFile("f", Program(description));
        host.FailCall(FakeHost::kListAttributes, 1, EIO);
        host.FailCall(FakeHost::kGetAttribute, 2, EACCES);
        const Lookup got = Find("f");
        EXPECT_EQ(got.code, description[0] == '7' ? 0u : FILEVER_ERROR_MALFORMED);
        EXPECT_EQ(got.text, description);
    }
    // A file that cannot be opened or described could be read by no source.
    for (FakeHost::Op op : {FakeHost::kOpen, FakeHost::kStatFile}) {
        FakeHost host;
        host.ServeFile("f", "@#ACME:1.0#@d");
        host.FailCall(op, 1, EACCES);
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_BAD_PATH);
        EXPECT_EQ(host.OpenFiles(), 0);
    }
}

TEST(FileLookups, FollowTheCallerBufferProtocol) {
    TempDir dir;
    const string path = dir.Write("f", "junk" + kScanned + string(1, '\0') + "VerStamp: LAN 1.2");
    const auto needed = static_cast<uint32_t>(kScanned.size() + 1);
    for (uint32_t size : {needed, needed + 100}) {
        const Lookup got = Find(path.c_str(), size);
        EXPECT_EQ(got.code, 0u);
        EXPECT_EQ(got.text, kScanned);
        EXPECT_EQ(got.size, size) << "the size is left as the caller set it";
    }
    for (uint32_t size : {needed - 1, 0u}) {
        const Lookup got = Find(path.c_str(), size);
        EXPECT_EQ(got.code, FILEVER_ERROR_BUFFER_SIZE);
        EXPECT_EQ(got.text[0], '?');
        EXPECT_EQ(got.size, needed);
    }
    uint32_t size = 0;
    EXPECT_EQ(FileVerGetVersionStringFromFile(path.c_str(), nullptr, &size), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(FileVerGetVersionStringFromFile(path.c_str(), nullptr, nullptr), FILEVER_ERROR_BUFFER_SIZE);

    char lan[64];
    size = 18;
    EXPECT_EQ(FileVerGetLANVerStringFromFile(path.c_str(), lan, &size), 0u);
    EXPECT_STREQ(lan, "VerStamp: LAN 1.2");
    size = 17;
    EXPECT_EQ(FileVerGetLANVerStringFromFile(path.c_str(), lan, &size), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(size, 18u);
}

TEST(FileLookups, RefuseNamesOfNothingAndReportWhatCannotBeRead) {
    TempDir dir;
    const string missing = dir / "missing";
    for (const char *path : {static_cast<const char *>(nullptr), "", missing.c_str()}) {
        char buffer[8] = "keep";
        uint32_t size = sizeof buffer;
        EXPECT_EQ(FileVerGetVersionStringFromFile(path, buffer, &size), FILEVER_ERROR_BAD_PATH);
        EXPECT_EQ(FileVerGetLANVerStringFromFile(path, buffer, &size), FILEVER_ERROR_BAD_PATH);
        EXPECT_STREQ(buffer, "keep");
        EXPECT_EQ(size, sizeof buffer);
    }
    // A directory exists, but no source can read it.
    EXPECT_EQ(Find(dir.Path().c_str()).code, FILEVER_ERROR_BAD_PATH);
    uint32_t size = 64;
    char buffer[64];
    EXPECT_EQ(FileVerGetLANVerStringFromFile(dir.Path().c_str(), buffer, &size), FILEVER_ERROR_BAD_PATH);

    const string plain = dir.Write("plain", "no version text at all");
    EXPECT_EQ(Find(plain.c_str()).code, FILEVER_ERROR_NOT_FOUND);
    EXPECT_EQ(FileVerGetLANVerStringFromFile(plain.c_str(), buffer, &size), FILEVER_ERROR_NOT_FOUND);

    // The "VerStamp:" text is returned unparsed, well formed or not.
    const string odd = dir.Write("odd", "VerStamp:");
    EXPECT_EQ(FileVerGetLANVerStringFromFile(odd.c_str(), buffer, &size), 0u);
    EXPECT_STREQ(buffer, "VerStamp:");

    FakeHost host;
    host.ServeFile("f", string(kReadChunkSize + 100, 'x') + "VerStamp: late");
    host.FailCall(FakeHost::kRead, 2, EACCES);
    EXPECT_EQ(FileVerGetLANVerStringFromFile("f", buffer, &size), static_cast<uint32_t>(EACCES));
    EXPECT_EQ(host.OpenFiles(), 0);
}

TEST(FileLookups, SignatureOfTheLibraryItself) {
    // Both forms carry the library's signature, the static archive in a
    // member that nothing refers to, so that a program linked with it is
    // not stamped with the library's.
    const Lookup shared = Find(FILEVER_SHARED_PATH);
    EXPECT_EQ(shared.code, 0u);
    EXPECT_EQ(shared.text.rfind("@#filever:", 0), 0u) << shared.text;
    const Lookup archive = Find(FILEVER_STATIC_PATH);
    EXPECT_EQ(archive.code, 0u);
    EXPECT_EQ(archive.text, shared.text);
}

// The answer lookup: a source that could not be read might have held a text
// that parses, so its failure answers before a text that does not parse,
// and the answer record is not written; with no failure that text answers.
TEST(FileLookups, AnswerGivesASourcesFailureBeforeATextThatDoesNotParse) {
    const string malformed = "@#ACME:1.0# malformed";
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "the .VERSION query refused" : "every source read");
        FakeHost host;
        host.ServeFile("f", malformed + "\n");
        host.ServeAttribute("f", ".VERSION", "x");
        if (refused)
            host.FailCall(FakeHost::kGetAttribute, 1, EIO);
        FILEVERANSWER answer;
        answer.ulSource = 0;
        const uint32_t code = FileVerGetAnswerFromFile("f", &answer);
        if (refused) {
            EXPECT_EQ(code, static_cast<uint32_t>(EIO));
            EXPECT_EQ(answer.ulSource, 0u) << "written although the code comes without a text";
        } else {
            EXPECT_EQ(code, FILEVER_ERROR_MALFORMED);
            EXPECT_EQ(answer.ulSource, FILEVER_SOURCE_BYTES);
            EXPECT_EQ(string(answer.szText), malformed);
        }
    }
}

// A signature lookup whose text among the bytes does not parse reads on for
// the first "VerStamp:" text alone, so that the "VerStamp:" lookup that
// follows on the same file (as the tool's second stage does) reads nothing
// again, whether the file has such a text or not.
TEST(FileLookups, VerStampLookupAfterAMalformedSignatureReadsNothingAgain) {
    const string lan = "VerStamp: LAN 1.2";
    const string filler(2 * kReadChunkSize, 'x');
    for (const string &tail : {lan + string(1, '\0'), string("no such text")}) {
        SCOPED_TRACE(tail);
        FakeHost host;
        host.ServeFile("f", "@#ACME:1.0# malformed\n" + filler + tail);
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_MALFORMED);
        const int reads = host.Calls(FakeHost::kRead);
        char buffer[64] = "?";
        uint32_t size = sizeof buffer;
        const uint32_t code = FileVerGetLANVerStringFromFile("f", buffer, &size);
        if (tail == lan + string(1, '\0')) {
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(string(buffer), lan);
        } else {
            EXPECT_EQ(code, FILEVER_ERROR_NOT_FOUND);
        }
        EXPECT_EQ(host.Calls(FakeHost::kRead), reads);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 1);
    }
    // A text that parses ends the reading at once, as ever.
    FakeHost host;
    host.ServeFile("f", "@#A:1.0#@ fine\n" + filler + lan + string(1, '\0'));
    EXPECT_EQ(Find("f").code, 0u);
    EXPECT_LT(host.Calls(FakeHost::kRead), 2);
}

// A signature lookup that finds no room for its text answers the call with
// the size it asked for from what it kept, on the same unchanged file: no
// second open, no second scan. A changed file, or another one, is read
// again.
TEST(FileLookups, SignatureAskedForAgainWithTheSizeNeededIsNotReadAgain) {
    const string text = "@#ACME:1.0#@" + string(600, 'd');
    const string bytes = string(3 * kReadChunkSize, 'x') + text + string(1, '\0');
    const auto ask = [](uint32_t room, uint32_t *size) {
        std::vector<char> buffer(room + 1, '\0');
        *size = room;
        const uint32_t code = FileVerGetVersionStringFromFile("f", buffer.data(), size);
        return std::make_pair(code, string(buffer.data()));
    };
    FakeHost host;
    host.ServeFile("f", bytes);
    uint32_t size = 0;
    EXPECT_EQ(ask(16, &size).first, FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(size, text.size() + 1);
    const int reads = host.Calls(FakeHost::kRead);
    EXPECT_EQ(ask(100, &size).first, FILEVER_ERROR_BUFFER_SIZE) << "still short of room";
    EXPECT_EQ(ask(size, &size), std::make_pair(0u, text));
    EXPECT_EQ(host.Calls(FakeHost::kRead), reads);
    EXPECT_EQ(host.Calls(FakeHost::kOpen), 1);
    // The answer was taken: the next call reads the file.
    EXPECT_EQ(ask(size, &size), std::make_pair(0u, text));
    EXPECT_EQ(host.Calls(FakeHost::kOpen), 2);
    EXPECT_EQ(ask(0, &size).first, FILEVER_ERROR_BUFFER_SIZE);
    host.ServeFile("f", "@#OTHER:2.0#@ changed\n");
    EXPECT_EQ(ask(4096, &size), std::make_pair(0u, string("@#OTHER:2.0#@ changed")));
    EXPECT_EQ(host.Calls(FakeHost::kOpen), 4);
}

// A signature lookup whose scan read the whole file answers the "VerStamp:"
// lookup that follows on the same unchanged file, without reading it again.
TEST(FileLookups, VerStampAnswerOfTheSignatureScanIsKeptForTheSameFile) {
    const string lan = "VerStamp: LAN 1.2";
    struct Lan {
        uint32_t code;
        string text;
    };
    const auto askLan = [](const char *path) {
        char buffer[64] = "?";
        uint32_t size = sizeof buffer;
        const uint32_t code = FileVerGetLANVerStringFromFile(path, buffer, &size);
        return Lan{code, code == 0 ? buffer : ""};
    };
    const string bytes = "junk " + lan + string(1, '\0') + string(kReadChunkSize, 'x');
    {
        FakeHost host;
        host.ServeFile("f", bytes);
        host.ServeFile("g", "no text");
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_NOT_FOUND);
        const int reads = host.Calls(FakeHost::kRead);
        const Lan kept = askLan("f");
        EXPECT_EQ(kept.code, 0u);
        EXPECT_EQ(kept.text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kRead), reads);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 1);
        // Asked again, by the caller buffer protocol's second call, too.
        EXPECT_EQ(askLan("f").text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kRead), reads);
        // A file without a text keeps that answer as well.
        EXPECT_EQ(Find("g").code, FILEVER_ERROR_NOT_FOUND);
        EXPECT_EQ(askLan("g").code, FILEVER_ERROR_NOT_FOUND);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 2);
        // One file at most: "f" is read again.
        EXPECT_EQ(askLan("f").text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 3);
    }
    {
        // A changed file is read again, and a signature found before the
        // file's end ends the scan early, so nothing is kept.
        FakeHost host;
        host.ServeFile("f", bytes);
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_NOT_FOUND);
        host.ServeFile("f", "other " + lan + " now");
        EXPECT_EQ(askLan("f").text, lan + " now");
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 2);
        host.ServeFile("f", "@#ACME:1.0#@d\n" + string(2 * kReadChunkSize, 'x') + lan);
        EXPECT_EQ(Find("f").code, 0u);
        EXPECT_EQ(askLan("f").text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 4);
        // A text accepted only at the file's end (here one that then does
        // not parse) leaves the whole file read, and its VerStamp answer is
        // kept.
        host.ServeFile("f", "@#ACME:1.0#" + string(200, 'x') + lan);
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_MALFORMED);
        EXPECT_EQ(askLan("f").text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 5);
    }
    {
        // Times not older than the scan's start: the file may have changed
        // while it was read, so it is read again.
        FakeHost host;
        host.fileTimesNs = INT64_MAX;
        host.ServeFile("f", bytes);
        EXPECT_EQ(Find("f").code, FILEVER_ERROR_NOT_FOUND);
        EXPECT_EQ(askLan("f").text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 2);
    }
    {
        // A real file, through the Linux table, once the host's clock has
        // passed its times.
        TempDir dir;
        const string path = dir.Write("f", bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        FakeHost host;
        EXPECT_EQ(Find(path.c_str()).code, FILEVER_ERROR_NOT_FOUND);
        EXPECT_EQ(askLan(path.c_str()).text, lan);
        EXPECT_EQ(host.Calls(FakeHost::kOpen), 1);
    }
}

}  // namespace
