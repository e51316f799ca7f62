#include "file_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        const int error = errno;
        struct stat link;
        if (error == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return "cannot open: dangling symbolic link";
        return std::string("cannot open: ") + std::strerror(error);
    }
    if (!S_ISREG(st.st_mode))
        return NotRegularReason(st.st_mode);
    // A regular file: the host tells why it does not open, if it still
    // refuses. O_NONBLOCK keeps the open from waiting should the name have
    // become a FIFO meanwhile.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string("cannot open: ") + std::strerror(errno);
    close(fd);
    return "cannot open";
}

std::string NotRegularReason(unsigned mode) {
    return S_ISDIR(mode) ? "cannot open: is a directory" : "cannot open: not a regular file";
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

// The answer of LookUpFile, decided as the texts come.
class FirstThatParses {
public:
    explicit FirstThatParses(FILEVERCONTEXT &context) : context_(context) {}

    static int Take(void *self, const FILEVERTEXT *found) { return static_cast<FirstThatParses *>(self)->Next(*found); }

    FileAnswer Answer(uint32_t code) {
        TrySetAside();
        if (answered_)
            return answer_;
        if (setAside_.hasText)
            return setAside_;  // a description, since it did not parse
        FileAnswer none;
        if (code != FILEVER_OK && code != FILEVER_ERROR_NOT_FOUND) {
            none.code = code;
            none.outcome = LookupOutcome(code, false);
            return none;
        }
        if (firstUnparsable_.hasText)
            return firstUnparsable_;
        none.code = FILEVER_ERROR_NOT_FOUND;
        none.outcome = Outcome::kNothing;
        return none;
    }

private:
    int Next(const FILEVERTEXT &found) {
        // The library keeps a header's description that is no signature as
        // its last resort: behind ".VERSION", before the "VerStamp:" texts.
        if (found.ulSource == FILEVER_SOURCE_HEADER && !LooksLikeSignature(found.pszText)) {
            setAside_ = ParsedText(context_, found);
            return 1;
        }
        if (found.ulSource == FILEVER_SOURCE_VERSTAMP && TrySetAside())
            return 0;
        FileAnswer parsed = ParsedText(context_, found);
        if (parsed.outcome == Outcome::kFound) {
            answer_ = std::move(parsed);
            answered_ = true;
            return 0;
        }
        if (!firstUnparsable_.hasText)
            firstUnparsable_ = std::move(parsed);
        return 1;
    }

    // The set-aside description answers when it parses after all.
    bool TrySetAside() {
        if (answered_ || tried_ || !setAside_.hasText)
            return answered_;
        tried_ = true;
        if (setAside_.kind != TextKind::kDescription) {
            answer_ = setAside_;
            answered_ = true;
        }
        return answered_;
    }

    FILEVERCONTEXT &context_;
    FileAnswer answer_;
    bool answered_ = false;
    FileAnswer firstUnparsable_;
    FileAnswer setAside_;
    bool tried_ = false;
};

}  // namespace

FileAnswer LookUpFile(FILEVERCONTEXT &context, const std::string &path) {
    FirstThatParses decision(context);
    const uint32_t code = FileVerEnumVersionStringsCtx(&context, path.c_str(), FirstThatParses::Take, &decision);
    return decision.Answer(code);
}

uint32_t LookUpAllTexts(FILEVERCONTEXT &context, const std::string &path,
                        const std::function<void(const FileAnswer &text)> &each) {
    struct Handing {
        FILEVERCONTEXT &context;
        const std::function<void(const FileAnswer &text)> &each;
        static int Take(void *self, const FILEVERTEXT *found) {
            auto &h = *static_cast<Handing *>(self);
            h.each(ParsedText(h.context, *found));
            return 1;
        }
    } handing{context, each};
    return FileVerEnumVersionStringsCtx(&context, path.c_str(), Handing::Take, &handing);
}
