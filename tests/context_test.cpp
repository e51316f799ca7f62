// Contexts of the caller's: every Ctx operation refuses what is no context,
// each context keeps its own state, and many contexts work at the same time
// on different threads with the answers of the classic operations, looking
// up files and taking bytes fed in pieces.
#include "context.h"
#include "fake_host.h"
#include "filever.h"
#include "memory_stream.h"
#include "module_writer.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the version library's context operations against its classic, context-free ones by
// putting the same questions to both and comparing the answers as text. Ask hides the two-step
// buffer protocol behind a Lookup, and Operations gathers the calls of one family, so the code
// that asks cannot tell which family it uses. The threaded tests compute the wanted answers on the
// main thread before starting workers. Each worker then only reads them, owns its context and
// writes to its own list of mismatches, so no locks are needed. The main thread looks at those
// lists only after joining every worker.
constexpr uint32_t kAllAnswers = FILEVER_FEED_SIGNATURE | FILEVER_FEED_VERSTAMP | FILEVER_FEED_ANSWER;

using std::string;
using namespace std::string_literals;

// Plain new leaves the storage unset, so the initialisation must work whatever the bytes held
// before. EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
// result.
std::unique_ptr<FILEVERCONTEXT> NewContext() {
    std::unique_ptr<FILEVERCONTEXT> context(new FILEVERCONTEXT);
    EXPECT_EQ(FileVerInitContext(context.get()), FILEVER_OK);
    return context;
}

// A lookup's answer under the caller buffer protocol: asked first with a
// buffer too small for most texts, then with the size the library asks for.
struct Text {
    uint32_t code = 0;
    string text;
    bool operator==(const Text &) const = default;
};

using Lookup = std::function<uint32_t(const char *, char *, uint32_t *)>;

// Makes at most two calls. A text of 17 characters cannot fit the first 8 bytes with its
// terminator, so the second call gets a buffer of the size the first one reported.
Text Ask(const Lookup &lookup, const string &path) {
    std::vector<char> buffer(8, '\0');
    auto size = static_cast<uint32_t>(buffer.size());
    Text answer;
    answer.code = lookup(path.c_str(), buffer.data(), &size);
    // Retries only if the library raised the size above 8. Otherwise a second call would just
    // repeat the first, and the error code stands as the answer.
    if (answer.code == FILEVER_ERROR_BUFFER_SIZE && size > buffer.size()) {
        buffer.assign(size, '\0');
        answer.code = lookup(path.c_str(), buffer.data(), &size);
    }
    // The length is bounded by the buffer, so a text left without a terminator is not read past
    // its end. The buffer starts as zeros, so a lookup that writes nothing gives an empty text.
    answer.text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return answer;
}

// A null context selects the classic call here, so this wrapper cannot show how the Ctx call
// treats null. The lambda keeps the bare pointer, and the context must outlive the Lookup.
Lookup SignatureIn(FILEVERCONTEXT *context) {
    return [context](const char *path, char *buffer, uint32_t *size) {
        return context == nullptr ? FileVerGetVersionStringFromFile(path, buffer, size)
                                  : FileVerGetVersionStringFromFileCtx(context, path, buffer, size);
    };
}

// Follows the same rule as SignatureIn: null means the classic call, and the context is borrowed.
Lookup VerStampIn(FILEVERCONTEXT *context) {
    return [context](const char *path, char *buffer, uint32_t *size) {
        return context == nullptr ? FileVerGetLANVerStringFromFile(path, buffer, size)
                                  : FileVerGetLANVerStringFromFileCtx(context, path, buffer, size);
    };
}

// Runs one table of calls first against three things that are no context, then against a ready
// one. The second half shows that the arguments are good, so the refusals can only come from the
// context.
TEST(Contexts, EveryOperationRefusesWhatIsNoContext) {
    EXPECT_EQ(FileVerInitContext(nullptr), FILEVER_ERROR_BAD_CONTEXT);

    // Each operation with arguments that an initialised context answers;
    // the marks in the caller's storage must stay as they are.
    struct Storage {
        char buffer[512];
        uint32_t size;
        uint32_t word;
        FILEVERINFO info;
        MODULEVERINFO module;
    };
    const string file = string(FILEVER_SOURCE_DIR) + "/samples/serial.dll";
    const char *text = "@#ACME:1.2#@ d";
    // Every entry has the same shape, so one loop can drive them all. The lambdas refer to file
    // and text above, which must stay alive while the table is used.
    const std::pair<const char *, std::function<uint32_t(FILEVERCONTEXT *, Storage &)>> operations[] = {
        {"signature", [&](FILEVERCONTEXT *c, Storage &s) {
             return FileVerGetVersionStringFromFileCtx(c, file.c_str(), s.buffer, &s.size);
         }},
        {"verstamp", [&](FILEVERCONTEXT *c, Storage &s) {
             return FileVerGetLANVerStringFromFileCtx(c, file.c_str(), s.buffer, &s.size);
         }},
        {"parse", [&](FILEVERCONTEXT *c, Storage &s) {
             return FileVerParseVersionStringCtx(c, text, FILEVER_INFO_LEVEL, &s.info);
         }},
        {"compare", [&](FILEVERCONTEXT *c, Storage &s) { return FileVerCompareVersionsCtx(c, text, text, &s.word); }},
        {"prerequisite", [&](FILEVERCONTEXT *c, Storage &s) {
             return BaseModuleDependencyCheckPrerequisiteCtx(c, text, text, &s.word);
         }},
        {"pack", [&](FILEVERCONTEXT *c, Storage &s) { return FileVerCreateModuleVersionCtx(c, text, &s.word); }},
        {"unpack", [&](FILEVERCONTEXT *c, Storage &s) {
             return FileVerParseModuleVersionCtx(c, 0x80010020u, FILEVER_INFO_LEVEL, &s.module);
         }},
    };
    std::unique_ptr<FILEVERCONTEXT> zeroed(new FILEVERCONTEXT{});
    std::unique_ptr<FILEVERCONTEXT> garbage(new FILEVERCONTEXT);
    // Gives the storage a known non-zero pattern, a case apart from the all-zero one. Reading it
    // unset would make the test depend on what the heap held.
    std::memset(garbage.get(), 0xA5, sizeof *garbage);
    const std::unique_ptr<FILEVERCONTEXT> ready = NewContext();
    for (const auto &[name, operation] : operations) {
        SCOPED_TRACE(name);
        // The cast gives the list a single element type; a bare nullptr beside two pointers would
        // not deduce.
        for (FILEVERCONTEXT *context : {static_cast<FILEVERCONTEXT *>(nullptr), zeroed.get(), garbage.get()}) {
            Storage storage;
            // Fills every byte, so a refused call that clears or writes a field shows up in the
            // comparison with the copy below.
            std::memset(&storage, 0x5A, sizeof storage);
            // The true size is given, so a refusal cannot be mistaken for a complaint about a
            // small buffer.
            storage.size = sizeof storage.buffer;
            Storage before = storage;
            EXPECT_EQ(operation(context, storage), FILEVER_ERROR_BAD_CONTEXT);
            EXPECT_EQ(std::memcmp(&storage, &before, sizeof storage), 0) << "the caller's storage was touched";
        }
        Storage storage{};
        storage.size = sizeof storage.buffer;
        // The sample has a signature but no "VerStamp:" text, so for that one lookup "not found"
        // is the proper answer of a working context.
        EXPECT_EQ(operation(ready.get(), storage), string(name) == "verstamp" ? FILEVER_ERROR_NOT_FOUND : FILEVER_OK);
    }
}

// The "VerStamp:" answer kept by a signature lookup belongs to the context
// the lookup ran in: two contexts keep answers for two files side by side,
// and each sees a file change.
TEST(Contexts, EachKeepsItsOwnAnswer) {
    const string lan = "VerStamp: LAN 1.2";
    // The text ends at the zero byte, and a whole read chunk of filler follows, so the file is
    // longer than one chunk.
    const string bytes = "junk " + lan + string(1, '\0') + string(kReadChunkSize, 'x');
    FakeHost host;
    host.ServeFile("f", bytes);
    host.ServeFile("g", "no text at all");
    const std::unique_ptr<FILEVERCONTEXT> a = NewContext();
    const std::unique_ptr<FILEVERCONTEXT> b = NewContext();
    // The file has no signature, yet this search leaves the "VerStamp:" text it passed in the
    // context. "Not found" also means that Ask makes one call, hence one open.
    EXPECT_EQ(Ask(SignatureIn(a.get()), "f").code, FILEVER_ERROR_NOT_FOUND);
    EXPECT_EQ(Ask(SignatureIn(b.get()), "g").code, FILEVER_ERROR_NOT_FOUND);
    EXPECT_EQ(Ask(VerStampIn(a.get()), "f"), (Text{0, lan}));
    EXPECT_EQ(Ask(VerStampIn(b.get()), "g").code, FILEVER_ERROR_NOT_FOUND);
    // Four lookups, but only the two signature searches opened a file. Asking a for its
    // 17-character text even took two calls, and b's "not found" was kept as well.
    EXPECT_EQ(host.Calls(FakeHost::kOpen), 2) << "each context answers from what it kept";

    // The same file in both contexts, then changed: neither gives the old
    // answer.
    EXPECT_EQ(Ask(SignatureIn(b.get()), "f").code, FILEVER_ERROR_NOT_FOUND);
    host.ServeFile("f", "other " + lan + " now");
    // The answer starts at "VerStamp:", so "other " is dropped, and with no zero byte in the new
    // contents it runs to the end of the file.
    EXPECT_EQ(Ask(VerStampIn(a.get()), "f"), (Text{0, lan + " now"}));
    EXPECT_EQ(Ask(VerStampIn(b.get()), "f"), (Text{0, lan + " now"}));

    // Initialised again, a context has kept nothing.
    EXPECT_EQ(Ask(SignatureIn(a.get()), "g").code, FILEVER_ERROR_NOT_FOUND);
    // Counted after a has kept its result for "g". Without the initialisation below, the next
    // lookup could be answered from that, and the count would not rise.
    const int opens = host.Calls(FakeHost::kOpen);
    EXPECT_EQ(FileVerInitContext(a.get()), FILEVER_OK);
    EXPECT_EQ(Ask(VerStampIn(a.get()), "g").code, FILEVER_ERROR_NOT_FOUND);
    EXPECT_EQ(host.Calls(FakeHost::kOpen), opens + 1);
}

// Files of every kind a lookup tells apart, and texts of every kind the
// parser and the comparison tell apart.
struct Corpus {
    std::vector<string> paths;
    std::vector<string> texts;
};

// The paths name files inside dir, so the directory must outlive the corpus. Their order matters:
// the threaded test expects the first path to be "plain".
Corpus MakeCorpus(const TempDir &dir) {
    Corpus corpus;
    // Makes a signature of 1513 characters, far beyond Ask's first buffer but within the 4096
    // bytes of the feed and stream helpers.
    const string longDescription(1500, 'd');
    // Texts with zero bytes inside use the s suffix, since a plain literal would be cut at the
    // first one. In "large" the "VerStamp:" text begins 17 bytes past three full chunks, and the
    // signature follows 5000 bytes after it.
    const std::pair<const char *, string> files[] = {
        {"plain", "junk @#ACME:1.2#@ plain signature\n"},
        {"extended", "x\0@#IBM:14.56#@##1##Thu Dec 31 07:00:00 2026 BUILD:F1:EN:US:27:U:FP3@@ ext\0"s},
        {"verstamp", "\0VerStamp: Unit 3.4 built today\0"s},
        {"both", "VerStamp: first 1.0\0 @#B:2.0#@ second\n"s},
        {"none", "nothing here\n"},
        {"malformed", "@#ACME:x.y#@ bad\n"},
        {"level", "@#ACME:1.0#@##2##level two@@ d\n"},
        {"long", "@#LONG:9.99#@" + longDescription + "\n"},
        {"large", string(3 * kReadChunkSize + 17, 'z') + "VerStamp: late 7.7\0"s + string(5000, 'q') +
                      "@#LATE:5.5#@ at the end"},
        {"module", WriteModule({ModuleFormat::kLX, "@#MOD:4.1#@ from the header", WindowTypeFlags(2)})},
        {"described", WriteModule({ModuleFormat::kNE, "Serial driver", kNeLibraryFlag}) + "@#BYTES:1.0#@ d\n"},
        {"empty", ""},
    };
    for (const auto &[name, bytes] : files)
        corpus.paths.push_back(dir.Write(name, bytes));
    // An attribute where the file system keeps them; without, the file
    // answers from its bytes all the same.
    const string attributed = dir.Write("attributed", "@#BYTES:1.0#@ d\n");
    (void)SetUserAttribute(attributed, ".ENHVERSION", MultiValuedText("@#ENH:2.0#@ from the attribute"));
    corpus.paths.push_back(attributed);
    // A directory and a path that does not exist take the lookups through their failures, whose
    // codes are compared like any other answer.
    corpus.paths.push_back(dir.Path());
    corpus.paths.push_back(dir / "missing");
    corpus.paths.push_back(string(FILEVER_SOURCE_DIR) + "/samples/serial.dll");
    corpus.texts = {"@#ACME:1.2#@ d",     "@#acme:1.2.3#@ d", "@#ACME:1.10#@ d", "@#OTHER:2.0#@ d",
                    "1.2",                "3",                "@#ACME:x#@",      "",
                    "VerStamp: Unit 3.4", "@#A:1.0#@##1##Thu Dec 31 07:00:00 2026 M:F:EN:US:9:U:FP1@@ d",
                    "@#A:1.0#@##2##x@@d"};
    return corpus;
}

// Everything a thread asks, as one line per answer, made with the lookups
// and operations given.
struct Operations {
    Lookup signature;
    Lookup verStamp;
    std::function<uint32_t(const char *, uint32_t, FILEVERINFO *)> parse;
    std::function<uint32_t(const char *, const char *, uint32_t *)> compare;
    std::function<uint32_t(const char *, const char *, uint32_t *)> prerequisite;
    std::function<uint32_t(const char *, uint32_t *)> pack;
    std::function<uint32_t(uint32_t, uint32_t, MODULEVERINFO *)> unpack;
};

Operations ClassicOperations() {
    // The order must match the fields of Operations. Signature and verStamp share a type, as do
    // compare and prerequisite, so a swap would still compile.
    return {SignatureIn(nullptr), VerStampIn(nullptr),     FileVerParseVersionString,
            FileVerCompareVersions, BaseModuleDependencyCheckPrerequisite, FileVerCreateModuleVersion,
            FileVerParseModuleVersion};
}

// The bound calls hold the bare context pointer, so the context must outlive the result.
Operations OperationsIn(FILEVERCONTEXT *c) {
    using std::placeholders::_1, std::placeholders::_2, std::placeholders::_3;
    return {SignatureIn(c),
            VerStampIn(c),
            std::bind(FileVerParseVersionStringCtx, c, _1, _2, _3),
            std::bind(FileVerCompareVersionsCtx, c, _1, _2, _3),
            std::bind(BaseModuleDependencyCheckPrerequisiteCtx, c, _1, _2, _3),
            std::bind(FileVerCreateModuleVersionCtx, c, _1, _2),
            std::bind(FileVerParseModuleVersionCtx, c, _1, _2, _3)};
}

// Compares the structure by its values, reading each text only up to its terminator, so leftover
// bytes behind it do not count. The bars keep neighbouring fields apart: "ab" then "" differs from
// "a" then "b".
string Record(const FILEVERINFO &info) {
    return std::to_string(info.ulFormatLevel) + " " + std::to_string(info.flFlags) + " " +
           std::to_string(info.ulMajor) + "." + std::to_string(info.ulMinor) + "." + std::to_string(info.ulBuild) +
           " " + info.szVendor + "|" + info.szDateTime + "|" + info.szBuildMachine + "|" + info.szASDFeatureID + "|" +
           info.szLanguageCode + "|" + info.szCountryCode + "|" + info.szFixPakVersion + "|" + info.szFileVersion +
           "|" + info.szDescription;
}

std::vector<string> AnswersOfFile(const Operations &ops, const string &path) {
    const Text signature = Ask(ops.signature, path);
    const Text verStamp = Ask(ops.verStamp, path);
    // Left unset on purpose of the check below: Record reads it only when the parse returned 0.
    FILEVERINFO info;
    const uint32_t parsed = ops.parse(signature.text.c_str(), FILEVER_INFO_LEVEL, &info);
    return {path + " signature " + std::to_string(signature.code) + " " + signature.text,
            path + " verstamp " + std::to_string(verStamp.code) + " " + verStamp.text,
            path + " parsed " + std::to_string(parsed) + " " + (parsed == 0 ? Record(info) : "")};
}

// Gives one line for packing and one for each comparison, so 11 texts make 12 lines. Over all
// values of i, each pair is asked in both orders, and each text meets itself.
std::vector<string> AnswersOfText(const Operations &ops, const std::vector<string> &texts, std::size_t i) {
    const char *first = texts[i].c_str();
    std::vector<string> lines;
    // Starts at zero because the word is unpacked and printed even when packing fails.
    uint32_t word = 0;
    const uint32_t packed = ops.pack(first, &word);
    MODULEVERINFO module{};
    const uint32_t unpacked = ops.unpack(word, FILEVER_INFO_LEVEL, &module);
    lines.push_back(texts[i] + " pack " + std::to_string(packed) + " " + std::to_string(word) + " " +
                    std::to_string(unpacked) + " " + std::to_string(module.ulMajor) + "." +
                    std::to_string(module.ulMinor) + "." + std::to_string(module.ulBuild));
    for (const string &second : texts) {
        // Zeroed for each pair, so a failing call that writes nothing prints 0 and not the result
        // of the pair before.
        uint32_t compared = 0, lower = 0;
        const uint32_t rc = ops.compare(first, second.c_str(), &compared);
        const uint32_t rcLower = ops.prerequisite(first, second.c_str(), &lower);
        lines.push_back(texts[i] + " vs " + second + ": " + std::to_string(rc) + " " + std::to_string(compared) + " " +
                        std::to_string(rcLower) + " " + std::to_string(lower));
    }
    return lines;
}

// Many threads, each on a context of its own, look up every file of the
// corpus and parse, compare and pack every text, in orders of their own, and
// get what the classic operations answer on one thread. Each thread also
// initialises its context again now and then.
TEST(Contexts, ManyThreadsEachOnItsOwnContext) {
    TempDir dir;
    const Corpus corpus = MakeCorpus(dir);
    const Operations classic = ClassicOperations();
    std::vector<std::vector<string>> fileAnswers, textAnswers;
    for (const string &path : corpus.paths)
        fileAnswers.push_back(AnswersOfFile(classic, path));
    for (std::size_t i = 0; i < corpus.texts.size(); ++i)
        textAnswers.push_back(AnswersOfText(classic, corpus.texts, i));
    // Ties the reference to a known answer; otherwise two families wrong in the same way would
    // agree. The "junk " in front and the newline behind are not part of the signature.
    ASSERT_EQ(fileAnswers[0][0], corpus.paths[0] + " signature 0 @#ACME:1.2#@ plain signature");

    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    // Sized before the threads start, so the outer vector never moves while they hold references
    // into it.
    std::vector<std::vector<string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number t is copied because the loop changes it while the threads run; everything
        // else is shared by reference.
        threads.emplace_back([&, t] {
            // Declared before ops, so it is destroyed after the calls bound to it.
            const std::unique_ptr<FILEVERCONTEXT> context = NewContext();
            const Operations ops = OperationsIn(context.get());
            std::vector<string> &wrong = mismatches[static_cast<std::size_t>(t)];
            const auto check = [&wrong](const std::vector<string> &got, const std::vector<string> &want) {
                if (got != want)
                    wrong.push_back(got.empty() ? "?" : got.front());
            };
            for (int round = 0; round < kRounds; ++round) {
                // Falls in round 3 of 0 to 5, so each thread compares answers both before and
                // after its context starts afresh.
                if (round == kRounds / 2 && FileVerInitContext(context.get()) != FILEVER_OK)
                    wrong.push_back("initialised again");
                const std::size_t files = corpus.paths.size(), texts = corpus.texts.size();
                for (std::size_t k = 0; k < files; ++k) {
                    // Steps of 5 reach all 16 paths once a round because 5 and 16 share no factor;
                    // thread 1 starts round 0 with 1, 6, 11, 0. If the number of paths became a
                    // multiple of 5, some would be passed over.
                    const std::size_t i = (k * 5 + static_cast<std::size_t>(t + round)) % files;
                    check(AnswersOfFile(ops, corpus.paths[i]), fileAnswers[i]);
                    if (k % 3 == 0) {
                        // Takes six of the 11 texts a round, shifted by thread: thread 0 takes 0,
                        // 3, 6, 9, 1, 4 and thread 1 takes 1, 4, 7, 10, 2, 5. The eight threads
                        // together cover them all.
                        const std::size_t j = (k + static_cast<std::size_t>(t)) % texts;
                        check(AnswersOfText(ops, corpus.texts, j), textAnswers[j]);
                    }
                }
            }
        });
    }
    // Joining makes the workers' writes visible here and keeps the shared vectors alive until the
    // last worker is done.
    for (std::thread &thread : threads)
        thread.join();
    // gtest evaluates the streamed message only on failure, so front() is not called on an empty
    // list.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(mismatches[static_cast<std::size_t>(t)].empty())
            << "thread " << t << " differs first on: " << mismatches[static_cast<std::size_t>(t)].front();
}

// The fed answers of bytes: signature, "VerStamp:" text and answer text,
// each with its code.
std::vector<string> FedAnswers(FILEVERCONTEXT *context, const string &bytes, std::size_t piece) {
    std::vector<string> got;
    // The order is begin, bytes, end, then the getters. The caller reuses one context for many
    // files, so each begin must drop the previous feed. A failed step returns a single word, which
    // cannot equal the three wanted lines.
    if (FileVerFeedBegin(context, kAllAnswers, nullptr, nullptr) != FILEVER_OK)
        return {"begin"};
    uint32_t done = 0;
    // Feeding stops as soon as the library sets done, and the answers must still match those from
    // the whole stream. Empty contents skip the loop and go straight to the end call.
    for (std::size_t at = 0; at < bytes.size() && done == 0; at += piece) {
        // The last piece may be shorter: 10 bytes in pieces of 4 go in as 4, 4 and 2.
        const auto n = static_cast<uint32_t>(std::min(piece, bytes.size() - at));
        if (FileVerFeedBytes(context, bytes.data() + at, n, &done) != FILEVER_OK)
            return {"feed"};
    }
    if (FileVerFeedEnd(context) != FILEVER_OK)
        return {"end"};
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    // The buffer's text is appended only after the call has filled it, since the left operand is
    // complete before the joining runs.
    got.push_back(std::to_string(FileVerFeedGetVersionString(context, buffer, &size)) + " " + buffer);
    char lan[4096] = {};
    // The size is passed by pointer and may have been changed by the call before, so it is set
    // again.
    size = sizeof lan;
    got.push_back(std::to_string(FileVerFeedGetLANVerString(context, lan, &size)) + " " + lan);
    auto answer = std::make_unique<FILEVERANSWER>();
    answer->szText[0] = '\0';
    got.push_back(std::to_string(FileVerFeedGetAnswer(context, answer.get())) + " " + answer->szText);
    return got;
}

// Builds its three lines in the same order and form as FedAnswers, so the two results can be
// compared directly.
std::vector<string> StreamAnswers(const string &bytes) {
    std::vector<string> got;
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    // The copies are made before the first read, so each lookup starts at the beginning with a
    // position of its own.
    MemoryStream s{bytes}, l = s, n = s;
    got.push_back(std::to_string(FileVerGetVersionStringFromStream(MemoryStream::Read, &s, buffer, &size)) + " " +
                  buffer);
    char lan[4096] = {};
    size = sizeof lan;
    got.push_back(std::to_string(FileVerGetLANVerStringFromStream(MemoryStream::Read, &l, lan, &size)) + " " + lan);
    auto answer = std::make_unique<FILEVERANSWER>();
    answer->szText[0] = '\0';
    got.push_back(std::to_string(FileVerGetAnswerFromStream(MemoryStream::Read, &n, answer.get())) + " " +
                  answer->szText);
    return got;
}

// Threads, each on a context of its own, feed the bytes of every file of the
// corpus in pieces of their own sizes, and get what the stream lookups
// answer on one thread.
TEST(Contexts, ThreadsFeedingTheirOwnContexts) {
    TempDir dir;
    const Corpus corpus = MakeCorpus(dir);
    std::vector<string> contents;
    std::vector<std::vector<string>> want;
    for (const string &path : corpus.paths) {
        // Drops the directory and the path that does not exist, as neither has bytes to feed.
        // Contents and want grow together, so their indexes keep matching.
        if (!std::filesystem::is_regular_file(path))
            continue;
        // Binary mode keeps line ends as they are on platforms that would translate them.
        std::ifstream in(path, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Only the bytes go in, so the attribute set on "attributed" plays no part in this answer.
        want.push_back(StreamAnswers(contents.back()));
    }
    constexpr int kThreads = 6;
    std::vector<std::vector<string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::unique_ptr<FILEVERCONTEXT> context = NewContext();
            // Gives pieces of 1, 998, 1995 and so on up to 4986 bytes. Thread 0 thus splits every
            // text between all its bytes.
            const std::size_t piece = 1 + static_cast<std::size_t>(t) * 997;
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < contents.size(); ++i) {
                    if (FedAnswers(context.get(), contents[i], piece) != want[i])
                        mismatches[static_cast<std::size_t>(t)].push_back(want[i].front().substr(0, 60));
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(mismatches[static_cast<std::size_t>(t)].empty())
            << "thread " << t << " differs first on: " << mismatches[static_cast<std::size_t>(t)].front();
}

}  // namespace
