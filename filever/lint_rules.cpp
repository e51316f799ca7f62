/*
 * Turns the library's C callbacks into owned C++ values: LintText gathers a copy of each finding
 * reported to it, and FindingText later writes one out as a line.
 */
#include "lint_rules.h"

#include "field_text.h"

Finding FindingOf(const FILEVERFINDING &finding) {
    return {static_cast<FindingKind>(finding.ulKind), finding.pszField,
            finding.pszPart != nullptr ? std::optional<std::string>(finding.pszPart) : std::nullopt, finding.pszWhat};
}

std::vector<Finding> LintText(std::string_view text) {
    std::vector<Finding> findings;
    // Without a NUL, find gives npos and the whole text is kept; the copy also supplies the
    // terminator that the C call needs.
    const std::string terminated(text.substr(0, text.find('\0')));
    FileVerLintVersionString(
        terminated.c_str(),
        [](void *user, const FILEVERFINDING *finding) {
            static_cast<std::vector<Finding> *>(user)->push_back(FindingOf(*finding));
            return 1;
        },
        &findings);
    return findings;
}

std::string FindingText(const Finding &finding) {
    const std::optional<std::string_view> part = finding.part;
    return FindingLine(finding.field, part ? &*part : nullptr, finding.what);
}
