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

TextLookup LookUpVerStamp(FILEVERCONTEXT &context, const std::string &path) {
    return Ask(FileVerGetLANVerStringFromFileCtx, context, path);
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

// Parses a text that a lookup found into the answer.
void ParseInto(FILEVERCONTEXT &context, FileAnswer &answer, TextKind kind, const std::string &text) {
    answer.kind = kind;
    answer.hasText = true;
    answer.text = text;
    answer.code = FileVerParseVersionStringCtx(&context, text.c_str(), FILEVER_INFO_LEVEL, &answer.record);
    answer.outcome = ParseOutcome(answer.code);
}

void TakeLookup(FileAnswer &answer, TextKind kind, const TextLookup &lookup) {
    answer.code = lookup.code;
    answer.outcome = LookupOutcome(lookup.code, lookup.textFound);
    answer.kind = answer.outcome == Outcome::kUnparsable ? kind : TextKind::kNone;
    answer.hasText = answer.outcome == Outcome::kUnparsable;
    answer.text = answer.hasText ? lookup.text : std::string();
}

}  // namespace

FileAnswer LookUpFile(FILEVERCONTEXT &context, const std::string &path) {
    FileAnswer answer;
    const TextLookup signature = LookUpSignature(context, path);
    const Outcome outcome = LookupOutcome(signature.code, signature.textFound);
    if (outcome == Outcome::kFound) {
        ParseInto(context, answer, TextKind::kSignature, signature.text);
        return answer;
    }
    TakeLookup(answer, TextKind::kSignature, signature);
    if (outcome != Outcome::kNothing && outcome != Outcome::kUnparsable)
        return answer;
    const TextLookup verStamp = LookUpVerStamp(context, path);
    const Outcome verStampOutcome = LookupOutcome(verStamp.code, verStamp.textFound);
    if (verStampOutcome == Outcome::kFound)
        ParseInto(context, answer, TextKind::kVerStamp, verStamp.text);
    else if (verStampOutcome != Outcome::kNothing)
        // The file could be read for its signature but not to its end.
        TakeLookup(answer, TextKind::kVerStamp, verStamp);
    return answer;
}
