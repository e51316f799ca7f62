// A file's version text through the library's public lookups, and the words
// for the result codes that come back.
//
// The lookups return the library's own codes and, in the same number space,
// the host's errno values: 4 and 5 are the library's "malformed" and
// "unsupported format level" only when a text came with them, and are EINTR
// and EIO otherwise.
#ifndef FILEVER_COMMAND_FILE_LOOKUP_H
#define FILEVER_COMMAND_FILE_LOOKUP_H

#include <filever.h>

#include <cstdint>
#include <string>

// What a result code says about a file or a text.
enum class Outcome {
    kFound,       // a text that parses
    kNothing,     // no text of the kind looked for
    kUnparsable,  // a text that does not parse (4, 5)
    kUnreadable,  // the file could not be read: 161 or a host errno value
    kInternal,    // a code that the buffer protocol keeps away (111, 124)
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

// FileVerGetLANVerStringFromFileCtx, the same way.
TextLookup LookUpVerStamp(FILEVERCONTEXT &context, const std::string &path);

// What the code of a lookup means; textFound tells a library 4 or 5 from a
// host's EINTR or EIO.
Outcome LookupOutcome(uint32_t code, bool textFound);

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
// file, from its mode: "cannot open: is a directory" or "cannot open: not a
// regular file".
std::string NotRegularReason(unsigned mode);

// The kind of text in a file's answer, for the show command.
enum class TextKind { kNone, kSignature, kVerStamp };

// A file's answer for the show command: its signature, or else its VerStamp
// text, parsed.
struct FileAnswer {
    uint32_t code = FILEVER_OK;  // the final result code
    Outcome outcome = Outcome::kFound;
    TextKind kind = TextKind::kNone;
    bool hasText = false;
    std::string text;  // the text found, parsed or not
    FILEVERINFO record{};  // meaningful when outcome is kFound
};

// Asks for the file's signature; when there is none or it does not parse,
// for its VerStamp text. With no VerStamp text either, the answer is the
// signature lookup's. Both lookups are made in the context given.
FileAnswer LookUpFile(FILEVERCONTEXT &context, const std::string &path);

#endif  // FILEVER_COMMAND_FILE_LOOKUP_H
