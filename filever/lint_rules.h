// The findings of a version text, as the library's lint gives them
// (FileVerLintVersionString), for the lint and make commands, and the one
// kind of finding that lint adds about a file's texts.
#ifndef FILEVER_COMMAND_LINT_RULES_H
#define FILEVER_COMMAND_LINT_RULES_H

#include <filever.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FindingKind : uint32_t {
    kRefused = FILEVER_LINT_REFUSED,
    kNotSignature = FILEVER_LINT_NOT_SIGNATURE,
    kCut = FILEVER_LINT_CUT,
    kDate = FILEVER_LINT_DATE,
    kFieldCount = FILEVER_LINT_FIELD_COUNT,
    kPlaceholder = FILEVER_LINT_PLACEHOLDER,
    kControl = FILEVER_LINT_CONTROL,
    kVendor = FILEVER_LINT_VENDOR,
    kRevision = FILEVER_LINT_REVISION,
    kRevisionParts = FILEVER_LINT_REVISION_PARTS,
    kWraps = FILEVER_LINT_WRAPS,
    kField = FILEVER_LINT_FIELD,
    kDisagreeing = 0x100,  // a file's text that disagrees with the one that answers
};

struct Finding {
    FindingKind kind;
    std::string field;                // the field it is about, in words
    std::optional<std::string> part;  // the part of the text it is about
    std::string what;
};

// The findings of the library's lint for a text (up to a NUL), in the order
// of the text's fields; none for a clean text.
std::vector<Finding> LintText(std::string_view text);

// The library's finding as the command keeps it.
Finding FindingOf(const FILEVERFINDING &finding);

// "FIELD \"PART\": WHAT", as the library writes a finding's text.
std::string FindingText(const Finding &finding);

#endif  // FILEVER_COMMAND_LINT_RULES_H
