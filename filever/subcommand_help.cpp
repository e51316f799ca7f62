#include "subcommand_help.h"

#include <algorithm>
#include <vector>

namespace {

// The subcommands whose help is shown together, and whether they take
// version texts.
struct HelpGroup {
    std::string_view names[2];
    bool takesTexts;
};

constexpr HelpGroup kGroups[] = {
    {{"show", {}}, false},     {{"diff", {}}, false},         {{"compare", "prereq"}, true}, {{"test", {}}, true}, {{"pack", {}}, true},
    {{"unpack", {}}, false},   {{"make", {}}, false},         {{"lint", {}}, true}, {{"set", "unset"}, true},
};

// The paragraphs of the help text, in their order.
enum Paragraph : std::size_t { kUsage, kSummary, kEntries, kOperands, kRest };

bool InGroup(const HelpGroup &group, std::string_view name) {
    return !name.empty() && (name == group.names[0] || name == group.names[1]);
}

// The word at the start of text, up to a blank or its end.
std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

// The lines of text, each without its line feed.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The paragraphs of text, each without the blank line behind it.
std::vector<std::string_view> Paragraphs(std::string_view text) {
    std::vector<std::string_view> paragraphs;
    while (!text.empty()) {
        const std::size_t end = text.find("\n\n");
        paragraphs.push_back(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return paragraphs;
}

// Whether a line of a paragraph goes on the item above it: it begins with
// more than `indent` blanks.
bool Continues(std::string_view line, std::size_t indent) {
    return line.size() > indent && line.substr(0, indent + 1).find_first_not_of(' ') == std::string_view::npos;
}

// The usage lines of the group, the first behind "Usage: ", the others
// lined up under it.
std::string UsageOf(std::string_view paragraph, const HelpGroup &group) {
    constexpr std::string_view kUsageLead = "Usage: ";
    constexpr std::string_view kCommand = "filever ";
    std::string out;
    bool taken = false;
    for (const std::string_view line : Lines(paragraph)) {
        if (Continues(line, kUsageLead.size())) {
            if (taken)
                out.append(line).append("\n");
            continue;
        }
        const std::string_view usage = line.substr(std::min(line.size(), kUsageLead.size()));
        taken = usage.starts_with(kCommand) && InGroup(group, FirstWord(usage.substr(kCommand.size())));
        if (taken)
            out.append(out.empty() ? kUsageLead : std::string_view("       ")).append(usage).append("\n");
    }
    return out;
}

// The entries of the group, each with the lines that go on it.
std::string EntriesOf(std::string_view paragraph, const HelpGroup &group) {
    constexpr std::size_t kIndent = 2;
    std::string out;
    bool taken = false;
    for (const std::string_view line : Lines(paragraph)) {
        if (!Continues(line, kIndent))
            taken = line.size() > kIndent && InGroup(group, FirstWord(line.substr(kIndent)));
        if (taken)
            out.append(line).append("\n");
    }
    return out;
}

}  // namespace

std::optional<std::string> SubcommandHelp(std::string_view help, std::string_view subcommand) {
    const HelpGroup *group = nullptr;
    for (const HelpGroup &candidate : kGroups)
        if (InGroup(candidate, subcommand))
            group = &candidate;
    const std::vector<std::string_view> paragraphs = Paragraphs(help);
    if (group == nullptr || paragraphs.size() <= kRest)
        return std::nullopt;
    std::string out = UsageOf(paragraphs[kUsage], *group);
    out.append("\n").append(EntriesOf(paragraphs[kEntries], *group));
    if (group->takesTexts)
        out.append("\n").append(paragraphs[kOperands]);
    for (std::size_t i = kRest; i < paragraphs.size(); ++i)
        out.append("\n").append(paragraphs[i]);
    return out;
}
