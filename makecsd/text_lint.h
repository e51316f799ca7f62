// The mistakes a version text is checked for: texts that do not parse, and
// texts that parse into something else than their writer meant, that the
// file scanner does not find, or that the tools show differently
// (FileVerLintVersionString; FileVerMakeVersionString checks the texts it
// makes with them).
#ifndef FILEVER_TEXT_LINT_H
#define FILEVER_TEXT_LINT_H

#include "filever.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text_lint {

struct Finding {
    uint32_t kind;                    // FILEVER_LINT_*
    const char *field;                // the field it is about, in words
    std::optional<std::string> part;  // the part of the text it is about
    std::string what;
};

// The findings for a text, in the order of the text's fields; none for a
// clean text.
std::vector<Finding> LintText(std::string_view text);

// A finding in one line, as FindingLine writes it: the text a callback is
// handed, and the why of a text that the make operation refuses.
std::string LineOf(const Finding &finding);

// Hands a finding to a callback of the interface, its texts NUL-terminated
// for the call; returns what the callback returns.
int HandOver(const Finding &finding, PFNFILEVERLINT pfnFinding, void *pUser);

}  // namespace text_lint

#endif  // FILEVER_TEXT_LINT_H
