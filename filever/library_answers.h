// A file's version text through the library's public lookups, and the words
// for the result codes that come back.
//
// The lookups return the library's own codes and, in the same number space,
// the host's errno values: 4 and 5 are the library's "malformed" and
// "unsupported format level" only when a text came with them, and are EINTR
// and EIO otherwise. HostErrorOf tells which a code is.
#ifndef FILEVER_COMMAND_LIBRARY_ANSWERS_H
#define FILEVER_COMMAND_LIBRARY_ANSWERS_H

#include "command_host.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What a result code says about a file or a text.
enum class Outcome {
    kFound,       // a text that parses
    kNothing,     // no text of the kind looked for
    kUnparsable,  // a text that does not parse (4, 5)
    kUnlikely,    // a signature that parses, but is not plausible: no answer
    kUnreadable,  // the file could not be read: 161 or a host errno value
    kInternal,    // a code that the buffer protocol keeps away (111, 124), or a
                  // fault of the command's own call (162, 163)
};

// The answer of one lookup under the buffer protocol.
struct TextLookup {
    uint32_t code = FILEVER_OK;
    bool textFound = false;  // the buffer came back holding a text
    std::string text;
};

// The library context of the command's main thread; each worker thread has
// one of its own.
FILEVERCONTEXT &MainContext();

// FileVerGetVersionStringFromFileCtx with a 512-byte buffer, asked once more
// with the size it stores when that is too small.
TextLookup LookUpSignature(FILEVERCONTEXT &context, const std::string &path);

// What the code of a lookup means; textFound tells a library 4 or 5 from a
// host's EINTR or EIO.
Outcome LookupOutcome(uint32_t code, bool textFound);

// The host's errno value that a code of the outcome is, or 0 for a code of
// the library's own. Only an unreadable file's code can be the host's, and
// it is unless it is FILEVER_ERROR_BAD_PATH: the host's numbers stay far
// below 161.
int HostErrorOf(Outcome outcome, uint32_t code);

// What the code of a parse of a text (FileVerParseVersionString and the
// operations that parse) means.
Outcome ParseOutcome(uint32_t code);

// The exit status for an outcome: 0, 1 or 3.
int StatusFor(Outcome outcome);

// The reason for an outcome, in words: for a file's codes, path names the
// file, whose state explains a 161. noText is the reason for kNothing.
std::string ReasonFor(Outcome outcome, uint32_t code, const std::string &path, const char *noText);

inline constexpr char kNoVersionText[] = "no version signature or VerStamp text";
inline constexpr char kNoSignature[] = "no version signature";

// Why a file could not be opened, from what stat tells about its name:
// "cannot open: " and the host's reason, "is a directory" or "not a regular
// file".
std::string WhyNotOpened(const std::string &path);

// The reason WhyNotOpened gives for a name that is there but no regular
// file, from its kind: "cannot open: is a directory" or "cannot open: not a
// regular file".
std::string NotRegularReason(NameKind kind);

// The kind of text in a file's answer, for the show command.
enum class TextKind {
    kNone,
    kSignature,    // a version signature or bare number, or a text meant as one
    kVerStamp,     // a "VerStamp:" text
    kDescription,  // an executable's module description that is no version text
    kUnlikely,     // a signature that parses, but is not plausible (FILEVER_KIND_UNLIKELY)
};

// A file's answer for the show command, or one of its texts.
struct FileAnswer {
    uint32_t code = FILEVER_OK;  // the final result code
    Outcome outcome = Outcome::kFound;  // a module description counts as found
    TextKind kind = TextKind::kNone;
    bool hasText = false;
    std::string text;  // the text found, parsed or not
    FILEVERINFO record{};  // meaningful when outcome is kFound, but for a description
    uint32_t source = 0;   // FILEVER_SOURCE_* of the text; 0 without one
    uint64_t offset = 0;   // for FILEVER_SOURCE_BYTES and _VERSTAMP: where the text begins
};

// The file's answer, as the library's FileVerGetAnswerFromFileCtx chooses
// it by the context's answer rule: the library's own answer (what
// FileVerGetVersionStringFromFile finds) when it parses and is plausible;
// else the best of the other texts that does; else a module description in
// prose, as kDescription; else, as no answer, the best unlikely text
// (kUnlikely), or the best text that does not parse (kUnparsable).
FileAnswer LookUpFile(FILEVERCONTEXT &context, const std::string &path);

// The same answer for a file named in an open directory (its handle), as
// FileVerGetAnswerFromFileAtCtx gives it.
FileAnswer LookUpFileAt(FILEVERCONTEXT &context, CommandHandle directory, const char *name);

// The answer for a stream of bytes, such as an archive's member: the answer
// that LookUpFile gives for a file of the same bytes without attributes. A
// failure of read comes back as the answer's code.
FileAnswer LookUpStream(FILEVERCONTEXT &context, PFNFILEVERREAD read, void *stream);

// A lookup of bytes pushed to it as they come, such as an archive's member
// while it is read: the answer that LookUpStream gives for the same bytes,
// or every text, each parsed and handed to each as the pass decides it, in
// the order of their one pass. One lookup of a context at a time.
class FedLookup {
public:
    explicit FedLookup(FILEVERCONTEXT &context) : context_(context) {}
    FedLookup(const FedLookup &) = delete;
    FedLookup &operator=(const FedLookup &) = delete;

    // Begins a lookup, of the answer (each null) or of every text.
    void Begin(std::function<void(const FileAnswer &text)> each);
    // The value of an attribute of the bytes (FILEVER_SOURCE_ENHVERSION or
    // FILEVER_SOURCE_VERSION), before the bytes: ranked as a file's.
    void Attribute(uint32_t source, const void *value, std::size_t size);
    // The next bytes; false once the lookup wants no more.
    bool Feed(const unsigned char *data, std::size_t size);
    // The bytes ended (or stopped coming): the answer of those fed, or for
    // every text 0 when one was handed over, else FILEVER_ERROR_NOT_FOUND,
    // as the answer's code.
    FileAnswer End();

private:
    static int Take(void *self, const FILEVERTEXT *found);

    FILEVERCONTEXT &context_;
    std::function<void(const FileAnswer &text)> each_;
    std::size_t handed_ = 0;
    bool done_ = false;
};

// Every text of the file, each parsed and handed to each in the
// enumeration's order, one at a time. Returns the enumeration's code: 0,
// FILEVER_ERROR_NOT_FOUND, or a code that says why the file, or one of its
// sources, could not be read.
uint32_t LookUpAllTexts(FILEVERCONTEXT &context, const std::string &path,
                        const std::function<void(const FileAnswer &text)> &each);

#endif  // FILEVER_COMMAND_LIBRARY_ANSWERS_H
