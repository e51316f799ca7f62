// The mistakes a version text is checked for: texts that do not parse, and
// texts that parse into something else than their writer meant, that the
// file scanner does not find, or that the tools show differently.
#ifndef FILEVER_COMMAND_LINT_RULES_H
#define FILEVER_COMMAND_LINT_RULES_H

#include <filever.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FindingKind {
    kRefused,        // not a version text: the parser refuses it
    kNotSignature,   // a version text, but one that no file carries as a signature
    kCut,            // a field longer than the room the record gives it
    kDate,           // the extended form's date field
    kFieldCount,     // not seven fields from the build machine to "@@"
    kPlaceholder,    // a placeholder that the build never expanded
    kControl,        // control bytes in the text
    kVendor,         // an empty vendor, one the scanner does not find
    kRevision,       // a revision that is not what it reads or shows as
    kRevisionParts,  // a revision with parts beyond major.minor
    kWraps,          // a number that the module version word does not hold
    kField,          // a field that reads as something else than written
    kDisagreeing,    // a file's text that disagrees with the one that answers
};

struct Finding {
    FindingKind kind;
    std::string field;                // the field it is about, in words
    std::optional<std::string> part;  // the part of the text it is about
    std::string what;
};

// The findings for a text, in the order of the text's fields; none for a
// clean text.
std::vector<Finding> LintText(std::string_view text);

// The file version that the parser builds for a record, uncut:
// "major.minor", or "major.minor.build" when there is a build, in signed
// decimals.
std::string FullFileVersion(const FILEVERINFO &record);

// "FIELD \"PART\": WHAT", the part's control bytes, 0x7F and backslashes
// written as \xNN.
std::string FindingText(const Finding &finding);

#endif  // FILEVER_COMMAND_LINT_RULES_H
