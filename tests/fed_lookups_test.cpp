// The lookups on bytes fed in pieces (FileVerFeed...) against the stream
// lookups on the same bytes, whatever the pieces; when they say they are
// done; and their protocol: what is refused before a lookup is begun,
// before it is decided and after it has ended, what ends a lookup, the
// callback's context rule, and two contexts fed side by side.
#include "enumerated_texts.h"
#include "fake_host.h"
#include "filever.h"
#include "memory_stream.h"
#include "stream_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every answer the fed lookups give.
constexpr uint32_t kAllAnswers = FILEVER_FEED_SIGNATURE | FILEVER_FEED_VERSTAMP | FILEVER_FEED_ANSWER;

using namespace stream_cases;

// The answers of a fed lookup, asked for as a caller does once it is
// decided.
struct FedAnswers {
    Answer signature;
    Answer verStamp;
    Chosen answer;
    bool operator==(const FedAnswers &) const = default;
};

std::ostream &operator<<(std::ostream &out, const FedAnswers &a) {
    return out << a.signature << " " << a.verStamp << " " << a.answer;
}

FedAnswers AskFed(FILEVERCONTEXT &context) {
    FedAnswers got;
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    got.signature.code = FileVerFeedGetVersionString(&context, buffer, &size);
    got.signature.text = buffer;
    char lan[4096] = {};
    size = sizeof lan;
    got.verStamp.code = FileVerFeedGetLANVerString(&context, lan, &size);
    got.verStamp.text = lan;
    FILEVERANSWER a = Unwritten();
    got.answer = ChosenOf(FileVerFeedGetAnswer(&context, &a), a);
    return got;
}

// The same answers from the stream lookups, each reading the bytes in
// pieces of at most `piece`; `readTo` is how far the farthest of them read,
// or the length + 1 when one of them read to the end of the stream.
FedAnswers AskStreams(const string &bytes, std::size_t piece, std::size_t *readTo) {
    MemoryStream s{bytes, piece}, l = s, n = s;
    const FedAnswers got{FromStream(FileVerGetVersionStringFromStream, s),
                         FromStream(FileVerGetLANVerStringFromStream, l), AnswerFromStream(n)};
    *readTo = 0;
    for (const MemoryStream *m : {&s, &l, &n})
        *readTo = std::max(*readTo, m->over ? bytes.size() + 1 : m->at);
    return got;
}

// A fed lookup in a context of its own. Each piece is a copy on the heap,
// freed as soon as the call that feeds it returns: a lookup that kept a
// pointer into a piece reads freed memory.
class Feeder {
public:
    Feeder(const string &bytes, std::size_t piece, Collector *collector = nullptr)
        : bytes_(bytes), piece_(std::max<std::size_t>(1, std::min(piece, bytes.size()))) {
        EXPECT_EQ(FileVerInitContext(&context_), 0u);
        EXPECT_EQ(FileVerFeedBegin(&context_, kAllAnswers, collector != nullptr ? Collector::Take : nullptr, collector), 0u);
    }

    // Feeds the next piece; false when the bytes have all been fed.
    bool Step() {
        if (fed_ == bytes_.size())
            return false;
        const std::size_t n = std::min(piece_, bytes_.size() - fed_);
        auto copy = std::make_unique<unsigned char[]>(n);
        std::memcpy(copy.get(), bytes_.data() + fed_, n);
        uint32_t done = 7;
        EXPECT_EQ(FileVerFeedBytes(&context_, copy.get(), static_cast<uint32_t>(n), &done), 0u);
        EXPECT_TRUE(done == 0 || done == 1) << done;
        fed_ += n;
        if (done == 1 && doneAfter_ > bytes_.size())
            doneAfter_ = fed_;
        return true;
    }

    // Feeds until done (or every piece, when `all`), ends and asks.
    FedAnswers Run(bool all = false) {
        while ((all || !Done()) && Step()) {
        }
        EXPECT_EQ(FileVerFeedEnd(&context_), 0u);
        return AskFed(context_);
    }

    bool Done() const { return doneAfter_ <= bytes_.size(); }
    // The bytes fed when *pfDone first became 1; the length + 1 when it
    // never did before the end.
    std::size_t DoneAfter() const { return doneAfter_; }
    std::size_t Piece() const { return piece_; }
    FILEVERCONTEXT &Context() { return context_; }

private:
    const string bytes_;
    const std::size_t piece_;
    std::size_t fed_ = 0;
    std::size_t doneAfter_ = SIZE_MAX;
    FILEVERCONTEXT context_;
};

class FedPieces : public testing::TestWithParam<std::size_t> {};

// The answers and texts of the stream lookups on the same bytes, and so
// (StreamLookups) those of the file lookups; done no later than the stream
// lookups stop reading, and never while a callback wants texts.
TEST_P(FedPieces, AgreeWithTheStreamLookups) {
    for (const Contents &c : Samples()) {
        SCOPED_TRACE(c.name);
        std::size_t readTo = 0;
        const FedAnswers streams = AskStreams(c.bytes, GetParam(), &readTo);

        auto fed = std::make_unique<Feeder>(c.bytes, GetParam());
        EXPECT_EQ(fed->Run(), streams);
        // Done once the piece that holds the last byte the stream lookups
        // needed is fed.
        if (readTo <= c.bytes.size()) {
            EXPECT_LE(fed->DoneAfter(), std::min(c.bytes.size(), readTo + fed->Piece() - 1));
        }

        MemoryStream e{c.bytes, GetParam()};
        const Enumerated enumerated = EnumerateStream(e);
        Collector collector;
        fed = std::make_unique<Feeder>(c.bytes, GetParam(), &collector);
        EXPECT_EQ(fed->Run(), streams);
        // Each kind in the order of its offsets; how the kinds interleave
        // depends on where the pieces end.
        for (uint32_t source : {FILEVER_SOURCE_HEADER, FILEVER_SOURCE_BYTES, FILEVER_SOURCE_VERSTAMP})
            EXPECT_EQ((Enumerated{0, collector.texts}.Of(source)), enumerated.Of(source)) << "source " << source;
        EXPECT_EQ(collector.texts.size(), enumerated.texts.size());
        EXPECT_GT(fed->DoneAfter(), c.bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(FedLookups, FedPieces, testing::Values(1, 3, 4097, 65536, 70001, SIZE_MAX));

// A signature and a "VerStamp:" text at the start of 4 MiB: done within the
// first pieces, and the answers may be asked for before the end. A callback
// keeps the lookup going until it ends the handing over.
TEST(FedLookups, DoneWithTheAnswers) {
    const string big = "@#A:1.0#@ first\0VerStamp: first\0"s + Filler(4 << 20);
    const FedAnswers want{{0, "@#A:1.0#@ first"}, {0, "VerStamp: first"}, [] {
                              MemoryStream s{"@#A:1.0#@ first"};
                              return AnswerFromStream(s);
                          }()};
    Feeder fed(big, 4096);
    while (!fed.Done() && fed.Step()) {
    }
    EXPECT_LE(fed.DoneAfter(), std::size_t{65536 + 8192});
    EXPECT_EQ(AskFed(fed.Context()), want);
    EXPECT_EQ(FileVerFeedEnd(&fed.Context()), 0u);
    EXPECT_EQ(AskFed(fed.Context()), want);

    for (std::size_t stopAfter : {std::size_t{1}, std::size_t{2}}) {
        Collector stops{{}, stopAfter};
        Feeder fedTo(big, 4096, &stops);
        while (!fedTo.Done() && fedTo.Step()) {
        }
        EXPECT_LE(fedTo.DoneAfter(), std::size_t{65536 + 8192});
        EXPECT_EQ(stops.texts.size(), stopAfter);
        EXPECT_EQ(fedTo.Run(), want);
    }
    Collector all;
    Feeder fedAll(Filler(300000, "@#A:1.0#@ a\0"s), 4096, &all);
    EXPECT_EQ(fedAll.Run(true).signature.code, 0u);
    EXPECT_FALSE(fedAll.Done());
    EXPECT_EQ(all.texts.size(), 6u);
}

TEST(FedLookups, RefusedOutsideALookup) {
    FILEVERCONTEXT fresh, unset, *none = nullptr;
    ASSERT_EQ(FileVerInitContext(&fresh), 0u);
    std::memset(&unset, 0, sizeof unset);
    char buffer[64] = "untouched";
    uint32_t size = sizeof buffer, done = 7;
    FILEVERANSWER a = Unwritten();
    for (FILEVERCONTEXT *c : {&fresh, &unset, none}) {
        EXPECT_EQ(FileVerFeedBytes(c, "@#A:1.0#@", 9, &done), FILEVER_ERROR_BAD_CONTEXT);
        EXPECT_EQ(FileVerFeedEnd(c), FILEVER_ERROR_BAD_CONTEXT);
        EXPECT_EQ(FileVerFeedGetVersionString(c, buffer, &size), FILEVER_ERROR_BAD_CONTEXT);
        EXPECT_EQ(FileVerFeedGetLANVerString(c, buffer, &size), FILEVER_ERROR_BAD_CONTEXT);
        EXPECT_EQ(FileVerFeedGetAnswer(c, &a), FILEVER_ERROR_BAD_CONTEXT);
    }
    EXPECT_EQ(FileVerFeedBegin(&unset, kAllAnswers, nullptr, nullptr), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(FileVerFeedBegin(none, kAllAnswers, nullptr, nullptr), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(done, 7u);
    EXPECT_FALSE(ChosenOf(0, a).written);
}

// Asked for before the answers are decided, refused; fed after the end,
// refused, the answers kept; a null piece is no piece.
TEST(FedLookups, TheOrderOfTheCalls) {
    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    ASSERT_EQ(FileVerFeedBegin(&context, kAllAnswers, nullptr, nullptr), 0u);
    const string text = "junk @#A:1.0#@ a\0"s;
    uint32_t done = 7;
    ASSERT_EQ(FileVerFeedBytes(&context, text.data(), static_cast<uint32_t>(text.size()), &done), 0u);
    EXPECT_EQ(done, 0u);  // a "VerStamp:" text may still come
    const FedAnswers undecided{{FILEVER_ERROR_BAD_CONTEXT, ""}, {FILEVER_ERROR_BAD_CONTEXT, ""},
                               ChosenOf(FILEVER_ERROR_BAD_CONTEXT, Unwritten())};
    EXPECT_EQ(AskFed(context), undecided);

    EXPECT_EQ(FileVerFeedBytes(&context, nullptr, 1, &done), FILEVER_ERROR_BAD_STREAM);
    EXPECT_EQ(FileVerFeedBytes(&context, nullptr, 0, nullptr), 0u);
    ASSERT_EQ(FileVerFeedBytes(&context, "xx", 2, nullptr), 0u);
    ASSERT_EQ(FileVerFeedEnd(&context), 0u);
    FILEVERANSWER a = Unwritten();
    const FedAnswers ended{{0, "@#A:1.0#@ a"}, {FILEVER_ERROR_NOT_FOUND, ""},
                           ChosenOf(FileVerFeedGetAnswer(&context, &a), a)};
    EXPECT_EQ(ended.answer.ullOffset, 5u);
    EXPECT_EQ(AskFed(context), ended);
    EXPECT_EQ(FileVerFeedBytes(&context, "@#B:2.0#@ b", 11, &done), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(FileVerFeedEnd(&context), FILEVER_ERROR_BAD_CONTEXT);
    EXPECT_EQ(AskFed(context), ended);

    // Only the answers asked for are given, and one asked for alone is done
    // as soon as it is decided: here the signature, once the bytes that
    // decide it and the header have passed.
    const string more = text + string(5000, 'x');
    ASSERT_EQ(FileVerFeedBegin(&context, FILEVER_FEED_SIGNATURE, nullptr, nullptr), 0u);
    ASSERT_EQ(FileVerFeedBytes(&context, more.data(), static_cast<uint32_t>(more.size()), &done), 0u);
    EXPECT_EQ(done, 1u);
    const FedAnswers signatureOnly{{0, "@#A:1.0#@ a"}, {FILEVER_ERROR_BAD_CONTEXT, ""},
                                   ChosenOf(FILEVER_ERROR_BAD_CONTEXT, Unwritten())};
    EXPECT_EQ(AskFed(context), signatureOnly);
    ASSERT_EQ(FileVerFeedBegin(&context, kAllAnswers, nullptr, nullptr), 0u);
    ASSERT_EQ(FileVerFeedBytes(&context, text.data(), static_cast<uint32_t>(text.size()), &done), 0u);
    ASSERT_EQ(FileVerFeedEnd(&context), 0u);

    // The caller buffer protocol, and no record.
    char buffer[64] = "untouched";
    uint32_t size = 0;
    EXPECT_EQ(FileVerFeedGetVersionString(&context, buffer, &size), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(size, 12u);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(FileVerFeedGetAnswer(&context, nullptr), FILEVER_ERROR_BUFFER_SIZE);
}

// A lookup begun again drops the old one: its bytes, texts and callback.
TEST(FedLookups, BeginningAgainDropsTheOldLookup) {
    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    Collector old, fresh;
    ASSERT_EQ(FileVerFeedBegin(&context, kAllAnswers, Collector::Take, &old), 0u);
    const string first = "@#OLD:1.0#@ old\0"s + Filler(10000);
    ASSERT_EQ(FileVerFeedBytes(&context, first.data(), static_cast<uint32_t>(first.size()), nullptr), 0u);
    ASSERT_EQ(old.texts.size(), 1u);
    ASSERT_EQ(FileVerFeedBegin(&context, kAllAnswers, Collector::Take, &fresh), 0u);
    const string second = "VerStamp: new\0"s;
    ASSERT_EQ(FileVerFeedBytes(&context, second.data(), static_cast<uint32_t>(second.size()), nullptr), 0u);
    ASSERT_EQ(FileVerFeedEnd(&context), 0u);
    EXPECT_EQ(old.texts.size(), 1u);
    EXPECT_EQ(fresh.texts, (std::vector<Text>{{FILEVER_SOURCE_VERSTAMP, 0, "VerStamp: new"}}));
    const FedAnswers got = AskFed(context);
    EXPECT_EQ(got.signature, (Answer{FILEVER_ERROR_NOT_FOUND, ""}));
    EXPECT_EQ(got.verStamp, (Answer{0, "VerStamp: new"}));
    EXPECT_EQ(got.answer.text, "VerStamp: new");
}

// Any lookup in the context takes its buffers, and ends a begun fed lookup;
// a parse does not.
TEST(FedLookups, AnotherLookupInTheContextEndsIt) {
    FakeHost host;
    host.ServeFile("f", "@#F:1.0#@ file\0VerStamp: 1.0\0"s);
    using Use = std::function<uint32_t(FILEVERCONTEXT *)>;
    const auto stream = [](auto lookup) {
        return [lookup](FILEVERCONTEXT *c) {
            MemoryStream m{"@#S:1.0#@ stream\0VerStamp: 1.0\0"s};
            return lookup(c, m);
        };
    };
    char buffer[4096];
    uint32_t size = sizeof buffer;
    FILEVERANSWER a;
    Collector seen;
    const struct {
        const char *name;
        Use use;
    } lookups[] = {
        {"file", [&](FILEVERCONTEXT *c) { return FileVerGetVersionStringFromFileCtx(c, "f", buffer, &size); }},
        {"VerStamp of a file", [&](FILEVERCONTEXT *c) { return FileVerGetLANVerStringFromFileCtx(c, "f", buffer, &size); }},
        {"answer of a file", [&](FILEVERCONTEXT *c) { return FileVerGetAnswerFromFileCtx(c, "f", &a); }},
        {"texts of a file", [&](FILEVERCONTEXT *c) { return FileVerEnumVersionStringsCtx(c, "f", Collector::Take, &seen); }},
        {"stream", stream([&](FILEVERCONTEXT *c, MemoryStream &m) {
             return FileVerGetVersionStringFromStreamCtx(c, MemoryStream::Read, &m, buffer, &size);
         })},
        {"VerStamp of a stream", stream([&](FILEVERCONTEXT *c, MemoryStream &m) {
             return FileVerGetLANVerStringFromStreamCtx(c, MemoryStream::Read, &m, buffer, &size);
         })},
        {"answer of a stream", stream([&](FILEVERCONTEXT *c, MemoryStream &m) {
             return FileVerGetAnswerFromStreamCtx(c, MemoryStream::Read, &m, &a);
         })},
        {"texts of a stream", stream([&](FILEVERCONTEXT *c, MemoryStream &m) {
             return FileVerEnumVersionStringsFromStreamCtx(c, MemoryStream::Read, &m, Collector::Take, &seen);
         })},
        {"initialised again", [](FILEVERCONTEXT *c) { return FileVerInitContext(c); }},
    };
    const string piece = "@#P:1.0#@ piece";
    for (const auto &l : lookups) {
        SCOPED_TRACE(l.name);
        FILEVERCONTEXT context;
        ASSERT_EQ(FileVerInitContext(&context), 0u);
        ASSERT_EQ(FileVerFeedBegin(&context, kAllAnswers, nullptr, nullptr), 0u);
        ASSERT_EQ(FileVerFeedBytes(&context, piece.data(), static_cast<uint32_t>(piece.size()), nullptr), 0u);
        EXPECT_EQ(l.use(&context), 0u);
        EXPECT_EQ(FileVerFeedBytes(&context, piece.data(), 1, nullptr), FILEVER_ERROR_BAD_CONTEXT);
        EXPECT_EQ(FileVerFeedEnd(&context), FILEVER_ERROR_BAD_CONTEXT);
        EXPECT_EQ(FileVerFeedGetVersionString(&context, buffer, &size), FILEVER_ERROR_BAD_CONTEXT);
    }
    FILEVERCONTEXT context;
    ASSERT_EQ(FileVerInitContext(&context), 0u);
    ASSERT_EQ(FileVerFeedBegin(&context, kAllAnswers, nullptr, nullptr), 0u);
    ASSERT_EQ(FileVerFeedBytes(&context, piece.data(), static_cast<uint32_t>(piece.size()), nullptr), 0u);
    FILEVERINFO info;
    uint32_t bits = 0;
    EXPECT_EQ(FileVerParseVersionStringCtx(&context, "@#B:2.0#@ b", FILEVER_INFO_LEVEL, &info), 0u);
    EXPECT_EQ(FileVerCompareVersionsCtx(&context, "1.0", "2.0", &bits), 0u);
    EXPECT_EQ(FileVerFeedEnd(&context), 0u);
    EXPECT_EQ(AskFed(context).signature, (Answer{0, piece}));
}

// Inside the callback its context takes no lookup and no step of the fed
// lookup; another context does, and the fed lookup goes on unharmed.
TEST(FedLookups, ContextBusyInTheCallback) {
    FakeHost host;
    host.ServeFile("f", "@#F:1.0#@ file");
    struct Inside {
        FILEVERCONTEXT busy, other;
        std::vector<uint32_t> codes;
        std::size_t texts = 0;
        static int Take(void *user, const FILEVERTEXT *) {
            auto &in = *static_cast<Inside *>(user);
            ++in.texts;
            char buffer[256];
            uint32_t size = sizeof buffer;
            FILEVERANSWER a;
            MemoryStream m{"@#B:2.0#@ b"}, o = m;
            in.codes = {FileVerFeedBegin(&in.busy, kAllAnswers, nullptr, nullptr),
                        FileVerFeedBytes(&in.busy, "x", 1, nullptr),
                        FileVerFeedEnd(&in.busy),
                        FileVerFeedGetVersionString(&in.busy, buffer, &size),
                        FileVerFeedGetLANVerString(&in.busy, buffer, &size),
                        FileVerFeedGetAnswer(&in.busy, &a),
                        FileVerGetVersionStringFromFileCtx(&in.busy, "f", buffer, &size),
                        FileVerGetAnswerFromFileCtx(&in.busy, "f", &a),
                        FileVerEnumVersionStringsCtx(&in.busy, "f", Take, user),
                        FileVerGetAnswerFromStreamCtx(&in.busy, MemoryStream::Read, &m, &a),
                        FileVerEnumVersionStringsFromStreamCtx(&in.busy, MemoryStream::Read, &m, Take, user),
                        FileVerGetAnswerFromStreamCtx(&in.other, MemoryStream::Read, &o, &a)};
            return 1;
        }
    };
    Inside in;
    ASSERT_EQ(FileVerInitContext(&in.busy), 0u);
    ASSERT_EQ(FileVerInitContext(&in.other), 0u);
    ASSERT_EQ(FileVerFeedBegin(&in.busy, kAllAnswers, Inside::Take, &in), 0u);
    const string bytes = "@#A:1.0#@ a\0VerStamp: a\0"s;
    for (char b : bytes)
        ASSERT_EQ(FileVerFeedBytes(&in.busy, &b, 1, nullptr), 0u);
    ASSERT_EQ(FileVerFeedEnd(&in.busy), 0u);
    EXPECT_EQ(in.texts, 2u);
    std::vector<uint32_t> want(11, FILEVER_ERROR_BAD_CONTEXT);
    want.push_back(FILEVER_OK);
    EXPECT_EQ(in.codes, want);
    const FedAnswers got = AskFed(in.busy);
    EXPECT_EQ(got.signature, (Answer{0, "@#A:1.0#@ a"}));
    EXPECT_EQ(got.verStamp, (Answer{0, "VerStamp: a"}));

    // The same inside the callback of a stream enumeration through a read
    // function, the texts decided before the stream ends: the fed steps must
    // not reach the pass it is reading.
    in.texts = 0;
    in.codes.clear();
    MemoryStream stream{bytes + string(10000, 'x'), 4096};
    EXPECT_EQ(FileVerEnumVersionStringsFromStreamCtx(&in.busy, MemoryStream::Read, &stream, Inside::Take, &in), 0u);
    EXPECT_EQ(in.texts, 2u);
    EXPECT_EQ(in.codes, want);
}

// Two contexts fed in turns, piece by piece, each with its own bytes.
TEST(FedLookups, ContextsFedInTurns) {
    const std::vector<Contents> samples = Samples();
    const Contents &one = samples.front();
    const Contents &two = samples.back();
    Collector c1, c2;
    Feeder first(one.bytes, 1000, &c1), second(two.bytes, 777, &c2);
    for (bool more = true; more;) {
        more = first.Step();
        more = second.Step() || more;
    }
    std::size_t readTo = 0;
    MemoryStream e1{one.bytes}, e2{two.bytes};
    EXPECT_EQ(first.Run(), AskStreams(one.bytes, SIZE_MAX, &readTo));
    EXPECT_EQ(second.Run(), AskStreams(two.bytes, SIZE_MAX, &readTo));
    const Enumerated t1 = EnumerateStream(e1), t2 = EnumerateStream(e2);
    for (uint32_t source : {FILEVER_SOURCE_HEADER, FILEVER_SOURCE_BYTES, FILEVER_SOURCE_VERSTAMP}) {
        EXPECT_EQ((Enumerated{0, c1.texts}.Of(source)), t1.Of(source));
        EXPECT_EQ((Enumerated{0, c2.texts}.Of(source)), t2.Of(source));
    }
}

}  // namespace
