// diff --html: the comparison of two releases as one page to look at, with
// nothing from outside it: the two sides, the counts per kind, then a table
// of the pairs coloured by kind, lowered versions and unstamped files first.
// Every path and text on it is escaped, so that a name holding markup,
// quotes, control bytes or bytes that are not UTF-8 shows as text.
#ifndef FILEVER_COMMAND_HTML_REPORT_H
#define FILEVER_COMMAND_HTML_REPORT_H

#include "diff_command.h"
#include "release_side.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ReportPair {
    ChangeKind kind;
    const SideFile *old;  // null for an added file
    const SideFile *now;  // null for a removed one
    std::string path;     // inside the sides
    std::string oldShown, newShown;  // each side as the text form shows it
};

// The bytes as text of a page: '&', '<', '>', '"' and '\'' as references,
// control bytes, '\' and each byte of a sequence that is not UTF-8 as \xNN.
void AppendHtmlText(std::string &out, std::string_view bytes);

std::string HtmlReport(const std::string &oldName, const std::string &newName, std::vector<ReportPair> pairs,
                       const std::array<std::size_t, kChangeKinds> &counts, std::size_t unreadable);

#endif  // FILEVER_COMMAND_HTML_REPORT_H
