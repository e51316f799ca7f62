#include "file_lookup.h"

#include "command_host.h"

#include <cerrno>
#include <cstring>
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
        return Outcome::kInternal;
    default:
        return Outcome::kUnreadable;
    }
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
    case Outcome::kUnreadable:
        if (code == FILEVER_ERROR_BAD_PATH)
            return WhyNotOpened(path);
        return std::strerror(static_cast<int>(code));
    case Outcome::kInternal:
        break;
    }
    return "internal error (code " + std::to_string(code) + ")";
}

namespace {

// What the library's cascade takes as a signature when an executable's
// header holds it: a text that begins with a digit or with "@#".
bool LooksLikeSignature(const char *text) {
    return (text[0] >= '0' && text[0] <= '9') || (text[0] == '@' && text[1] == '#');
}

// One text of the enumeration, parsed.
FileAnswer ParsedText(FILEVERCONTEXT &context, const FILEVERTEXT &found) {
    FileAnswer answer;
    answer.hasText = true;
    answer.text.assign(found.pszText, found.cchText);
    answer.source = found.ulSource;
    answer.offset = found.ullOffset;
    answer.code = FileVerParseVersionStringCtx(&context, found.pszText, FILEVER_INFO_LEVEL, &answer.record);
    answer.outcome = ParseOutcome(answer.code);
    // Only "VerStamp:" texts parse into VerStamp records, and they always
    // parse.
    answer.kind = (answer.record.flFlags & FV_VERSTAMP_FORMAT) != 0 ? TextKind::kVerStamp : TextKind::kSignature;
    if (answer.outcome != Outcome::kFound && found.ulSource == FILEVER_SOURCE_HEADER &&
        !LooksLikeSignature(found.pszText)) {
        // Prose: it says what the module is, and that is an answer too.
        answer.kind = TextKind::kDescription;
        answer.outcome = Outcome::kFound;
        answer.code = FILEVER_OK;
    }
    return answer;
}

// The order in which an enumeration hands the texts over.
enum class TextOrder {
    // FileVerEnumVersionStringsCtx: source by source, in the cascade's
    // order, the texts of one source in the order of their offsets.
    kCascade,
    // The stream enumeration's single pass: the "@#" and "VerStamp:" texts
    // interleaved as the pass finds them, each kind in the order of its
    // offsets, and the header's description whenever the pass has read it.
    kSinglePass,
};

// Where a text stands in the choice of an answer, the best first. Of two
// texts of one rank the one with the lower offset is the better, and that
// is the one that comes first in either order.
enum Rank : int {
    kRankHeaderSignature,  // a description that looks like a signature: the library's own answer
    kRankEnhVersion,
    kRankBytes,
    kRankVersion,
    kRankHeaderText,  // a description that is no signature but parses: tried behind ".VERSION"
    kRankVerStamp,
    kRankDescription,  // a description in prose: the answer only when no other text parses
};

// The best rank that a text can come to, before it is parsed.
int LeastRank(uint32_t source, const char *text) {
    switch (source) {
    case FILEVER_SOURCE_HEADER:
        return LooksLikeSignature(text) ? kRankHeaderSignature : kRankHeaderText;
    case FILEVER_SOURCE_ENHVERSION:
        return kRankEnhVersion;
    case FILEVER_SOURCE_BYTES:
        return kRankBytes;
    case FILEVER_SOURCE_VERSION:
        return kRankVersion;
    default:
        return kRankVerStamp;
    }
}

// The answer of LookUpFile and LookUpStream, decided as the texts come: the
// best text that parses, by rank; else the best that does not. The
// enumeration is ended once no text still to come can be better.
class BestText {
public:
    BestText(FILEVERCONTEXT &context, TextOrder order) : context_(context), order_(order) {}

    static int Take(void *self, const FILEVERTEXT *found) { return static_cast<BestText *>(self)->Next(*found); }

    FileAnswer Answer(uint32_t code) const {
        if (answered_)
            return answer_;
        FileAnswer none;
        if (code != FILEVER_OK && code != FILEVER_ERROR_NOT_FOUND) {
            none.code = code;
            none.outcome = LookupOutcome(code, false);
            return none;
        }
        if (unparsable_.hasText)
            return unparsable_;
        none.code = FILEVER_ERROR_NOT_FOUND;
        none.outcome = Outcome::kNothing;
        return none;
    }

private:
    int Next(const FILEVERTEXT &found) {
        lastSource_ = found.ulSource;
        headerSeen_ = headerSeen_ || found.ulSource == FILEVER_SOURCE_HEADER;
        // A text that cannot beat the answer is not even parsed.
        if (!answered_ || LeastRank(found.ulSource, found.pszText) < answerRank_)
            Consider(found);
        return answered_ && answerRank_ <= BestRankToCome() ? 0 : 1;
    }

    void Consider(const FILEVERTEXT &found) {
        FileAnswer parsed = ParsedText(context_, found);
        const int rank =
            parsed.kind == TextKind::kDescription ? kRankDescription : LeastRank(found.ulSource, found.pszText);
        if (parsed.outcome == Outcome::kFound) {
            if (!answered_ || rank < answerRank_) {
                answer_ = std::move(parsed);
                answerRank_ = rank;
                answered_ = true;
            }
        } else if (!unparsable_.hasText || rank < unparsableRank_) {
            unparsable_ = std::move(parsed);
            unparsableRank_ = rank;
        }
    }

    // The best rank of the texts that may still come: in the cascade, those
    // of the last source's rank and after it (the header's description
    // comes first, or not at all); in the single pass, more "@#" texts and,
    // until it has come, the header's description.
    int BestRankToCome() const {
        if (order_ == TextOrder::kSinglePass)
            return headerSeen_ ? kRankBytes : kRankHeaderSignature;
        switch (lastSource_) {
        case 0:
            return kRankHeaderSignature;
        case FILEVER_SOURCE_HEADER:
            return kRankEnhVersion;
        default:
            return LeastRank(lastSource_, "");
        }
    }

    FILEVERCONTEXT &context_;
    const TextOrder order_;
    uint32_t lastSource_ = 0;
    bool headerSeen_ = false;
    FileAnswer answer_;
    int answerRank_ = 0;
    bool answered_ = false;
    FileAnswer unparsable_;
    int unparsableRank_ = 0;
};

// Hands each text of an enumeration on, parsed.
struct Handing {
    FILEVERCONTEXT &context;
    const std::function<void(const FileAnswer &text)> &each;
    static int Take(void *self, const FILEVERTEXT *found) {
        auto &h = *static_cast<Handing *>(self);
        h.each(ParsedText(h.context, *found));
        return 1;
    }
};

}  // namespace

FileAnswer LookUpFile(FILEVERCONTEXT &context, const std::string &path) {
    BestText best(context, TextOrder::kCascade);
    const uint32_t code = FileVerEnumVersionStringsCtx(&context, path.c_str(), BestText::Take, &best);
    return best.Answer(code);
}

FileAnswer LookUpStream(FILEVERCONTEXT &context, PFNFILEVERREAD read, void *stream) {
    BestText best(context, TextOrder::kSinglePass);
    const uint32_t code = FileVerEnumVersionStringsFromStreamCtx(&context, read, stream, BestText::Take, &best);
    return best.Answer(code);
}

uint32_t LookUpAllTexts(FILEVERCONTEXT &context, const std::string &path,
                        const std::function<void(const FileAnswer &text)> &each) {
    Handing handing{context, each};
    return FileVerEnumVersionStringsCtx(&context, path.c_str(), Handing::Take, &handing);
}

uint32_t LookUpAllStreamTexts(FILEVERCONTEXT &context, PFNFILEVERREAD read, void *stream,
                              const std::function<void(const FileAnswer &text)> &each) {
    Handing handing{context, each};
    return FileVerEnumVersionStringsFromStreamCtx(&context, read, stream, Handing::Take, &handing);
}
