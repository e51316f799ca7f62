#include "library_answers.h"

#include "command_host.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using LookupOperation = uint32_t (*)(FILEVERCONTEXT *, const char *, char *, uint32_t *);

// The first buffer is as large as most texts need; a longer text costs one
// more call with the size the library asks for.
constexpr uint32_t kFirstBufferSize = 512;

// One call with a buffer of `size` bytes, cleared first: a text in it after
// the call is the text the lookup found.
TextLookup AskOnce(LookupOperation lookup, FILEVERCONTEXT &context, const std::string &path, uint32_t &size) {
    std::vector<char> buffer(size, '\0');
    TextLookup answer;
    answer.code = lookup(&context, path.c_str(), buffer.data(), &size);
    if (answer.code != FILEVER_ERROR_BUFFER_SIZE && !buffer.empty() && buffer[0] != '\0') {
        answer.textFound = true;
        answer.text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
    return answer;
}

TextLookup Ask(LookupOperation lookup, FILEVERCONTEXT &context, const std::string &path) {
    uint32_t size = kFirstBufferSize;
    TextLookup answer = AskOnce(lookup, context, path, size);
    if (answer.code == FILEVER_ERROR_BUFFER_SIZE)
        answer = AskOnce(lookup, context, path, size);
    return answer;
}

// The main thread's context, made on first use; it lives as long as the
// process.
FILEVERCONTEXT g_mainContext;

}  // namespace

FILEVERCONTEXT &MainContext() {
    static const bool initialised = FileVerInitContext(&g_mainContext) == FILEVER_OK;
    (void)initialised;
    return g_mainContext;
}

TextLookup LookUpSignature(FILEVERCONTEXT &context, const std::string &path) {
    return Ask(FileVerGetVersionStringFromFileCtx, context, path);
}

Outcome LookupOutcome(uint32_t code, bool textFound) {
    switch (code) {
    case FILEVER_OK:
        return Outcome::kFound;
    case FILEVER_ERROR_NOT_FOUND:
        return Outcome::kNothing;
    case FILEVER_ERROR_MALFORMED:
    case FILEVER_ERROR_FORMAT_LEVEL:
        return textFound ? Outcome::kUnparsable : Outcome::kUnreadable;
    case FILEVER_ERROR_BUFFER_SIZE:
    case FILEVER_ERROR_INFO_LEVEL:
    case FILEVER_ERROR_BAD_CONTEXT:
    case FILEVER_ERROR_BAD_STREAM:
        return Outcome::kInternal;
    default:
        return Outcome::kUnreadable;
    }
}

int HostErrorOf(Outcome outcome, uint32_t code) {
    return outcome == Outcome::kUnreadable && code != FILEVER_ERROR_BAD_PATH ? static_cast<int>(code) : 0;
}

Outcome ParseOutcome(uint32_t code) {
    switch (code) {
    case FILEVER_OK:
        return Outcome::kFound;
    case FILEVER_ERROR_MALFORMED:
    case FILEVER_ERROR_FORMAT_LEVEL:
        return Outcome::kUnparsable;
    default:
        return Outcome::kInternal;
    }
}

int StatusFor(Outcome outcome) {
    switch (outcome) {
    case Outcome::kFound:
        return 0;
    case Outcome::kNothing:
    case Outcome::kUnparsable:
    case Outcome::kUnlikely:
        return 1;
    case Outcome::kUnreadable:
    case Outcome::kInternal:
        break;
    }
    return 3;
}

std::string WhyNotOpened(const std::string &path) {
    NameInfo info;
    if (const int error = DescribeName(path, true, &info); error != 0) {
        NameInfo link;
        if (error == ENOENT && DescribeName(path, false, &link) == 0 && link.kind == NameKind::kSymlink)
            return "cannot open: dangling symbolic link";
        return std::string("cannot open: ") + std::strerror(error);
    }
    if (info.kind != NameKind::kRegular)
        return NotRegularReason(info.kind);
    // A regular file: the host tells why it does not open, if it still
    // refuses. The open does not wait should the name have become a FIFO
    // meanwhile.
    CommandFile file;
    if (const int error = file.OpenFile(path); error != 0)
        return std::string("cannot open: ") + std::strerror(error);
    return "cannot open";
}

std::string NotRegularReason(NameKind kind) {
    return kind == NameKind::kDirectory ? "cannot open: is a directory" : "cannot open: not a regular file";
}

std::string ReasonFor(Outcome outcome, uint32_t code, const std::string &path, const char *noText) {
    switch (outcome) {
    case Outcome::kFound:
        return "";
    case Outcome::kNothing:
        return noText;
    case Outcome::kUnparsable:
        return code == FILEVER_ERROR_FORMAT_LEVEL ? "extended signature of an unsupported format level"
                                                  : "malformed version text";
    case Outcome::kUnlikely:
        return "unlikely version text: it parses, but is no plausible signature";
    case Outcome::kUnreadable:
        if (const int error = HostErrorOf(outcome, code); error != 0)
            return std::strerror(error);
        return WhyNotOpened(path);
    case Outcome::kInternal:
        break;
    }
    return "internal error (code " + std::to_string(code) + ")";
}

namespace {

// A text as the library judged it, in the command's terms.
FileAnswer FromJudged(const FILEVERANSWER &judged) {
    FileAnswer answer;
    answer.hasText = true;
    answer.text.assign(judged.szText, judged.cchText);
    answer.source = judged.ulSource;
    answer.offset = judged.ullOffset;
    answer.code = judged.ulCode;
    answer.record = judged.fvi;
    switch (judged.ulKind) {
    case FILEVER_KIND_VERSTAMP:
        answer.kind = TextKind::kVerStamp;
        break;
    case FILEVER_KIND_DESCRIPTION:
        answer.kind = TextKind::kDescription;
        break;
    case FILEVER_KIND_UNLIKELY:
        answer.kind = TextKind::kUnlikely;
        break;
    default:
        answer.kind = TextKind::kSignature;
        break;
    }
    answer.outcome = answer.kind == TextKind::kUnlikely ? Outcome::kUnlikely : ParseOutcome(answer.code);
    return answer;
}

// The answer of one of the library's answer lookups, which ask(&record)
// runs: the text it chose (the record's source is set then), or the code of
// a lookup that found none.
template <typename Ask>
FileAnswer AnswerOf(Ask ask) {
    FILEVERANSWER chosen;
    chosen.ulSource = 0;
    const uint32_t code = ask(&chosen);
    if (chosen.ulSource != 0)
        return FromJudged(chosen);
    FileAnswer none;
    none.code = code;
    none.outcome = LookupOutcome(code, false);
    return none;
}

// Hands a text that a pass found on to each, judged, and counts it in
// handed; returns the 1 that lets the pass go on.
int HandJudged(FILEVERCONTEXT &context, const FILEVERTEXT *found,
               const std::function<void(const FileAnswer &text)> &each, std::size_t &handed) {
    FILEVERANSWER judged;
    FileVerJudgeTextCtx(&context, found, &judged);
    ++handed;
    each(FromJudged(judged));
    return 1;
}

// Hands each text of an enumeration on, judged.
struct Handing {
    FILEVERCONTEXT &context;
    const std::function<void(const FileAnswer &text)> &each;
    std::size_t handed = 0;
    static int Take(void *self, const FILEVERTEXT *found) {
        auto &h = *static_cast<Handing *>(self);
        return HandJudged(h.context, found, h.each, h.handed);
    }
};

}  // namespace

FileAnswer LookUpFile(FILEVERCONTEXT &context, const std::string &path) {
    return AnswerOf([&](FILEVERANSWER *chosen) { return FileVerGetAnswerFromFileCtx(&context, path.c_str(), chosen); });
}

FileAnswer LookUpFileAt(FILEVERCONTEXT &context, CommandHandle directory, const char *name) {
    return AnswerOf(
        [&](FILEVERANSWER *chosen) { return FileVerGetAnswerFromFileAtCtx(&context, directory, name, chosen); });
}

FileAnswer LookUpStream(FILEVERCONTEXT &context, PFNFILEVERREAD read, void *stream) {
    return AnswerOf(
        [&](FILEVERANSWER *chosen) { return FileVerGetAnswerFromStreamCtx(&context, read, stream, chosen); });
}

uint32_t LookUpAllTexts(FILEVERCONTEXT &context, const std::string &path,
                        const std::function<void(const FileAnswer &text)> &each) {
    Handing handing{context, each};
    return FileVerEnumVersionStringsCtx(&context, path.c_str(), Handing::Take, &handing);
}

void FedLookup::Begin(std::function<void(const FileAnswer &text)> each) {
    each_ = std::move(each);
    handed_ = 0;
    done_ = false;
    if (each_)
        FileVerFeedBegin(&context_, 0, Take, this);
    else
        FileVerFeedBegin(&context_, FILEVER_FEED_ANSWER, nullptr, nullptr);
}

void FedLookup::Attribute(uint32_t source, const void *value, std::size_t size) {
    // A value is far smaller than 4 GiB; a larger one holds no text.
    if (size <= UINT32_MAX)
        FileVerFeedAttribute(&context_, source, value, static_cast<uint32_t>(size));
}

int FedLookup::Take(void *self, const FILEVERTEXT *found) {
    auto &lookup = *static_cast<FedLookup *>(self);
    return HandJudged(lookup.context_, found, lookup.each_, lookup.handed_);
}

bool FedLookup::Feed(const unsigned char *data, std::size_t size) {
    // A block is far smaller than 4 GiB; a larger one is fed in parts.
    for (std::size_t at = 0; at < size && !done_;) {
        const auto part = static_cast<uint32_t>(std::min<std::size_t>(size - at, UINT32_MAX));
        uint32_t done = 0;
        FileVerFeedBytes(&context_, data + at, part, &done);
        done_ = done != 0;
        at += part;
    }
    return !done_;
}

FileAnswer FedLookup::End() {
    if (!done_)
        FileVerFeedEnd(&context_);
    if (each_) {
        FileAnswer texts;
        texts.code = handed_ != 0 ? FILEVER_OK : FILEVER_ERROR_NOT_FOUND;
        texts.outcome = LookupOutcome(texts.code, false);
        return texts;
    }
    return AnswerOf([&](FILEVERANSWER *chosen) { return FileVerFeedGetAnswer(&context_, chosen); });
}
