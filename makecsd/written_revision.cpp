/*
 * Cuts the revision and its third part out of a version text by position alone. ThirdPartOf chains
 * the two steps: RevisionOf finds where the numbers stand, ThirdPartValue takes the digits from
 * there. The results are views, so they hold only as long as the caller's text does.
 */
#include "written_revision.h"

#include "marker_text.h"

#include <algorithm>

WrittenRevision RevisionOf(std::string_view text) {
    // A text of marks alone, or an empty one, gives npos; min makes that the whole length, as
    // remove_prefix must not pass the end.
    text.remove_prefix(std::min(text.find_first_not_of(marker_text::SignatureMarks().View()), text.size()));
    const std::size_t separator = text.find("#@");
    if (separator == std::string_view::npos)
        return {text, true};
    const std::string_view head = text.substr(0, separator);
    const std::size_t colon = head.find(':');
    return {colon == std::string_view::npos ? std::string_view() : head.substr(colon + 1), false};
}

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The decimal digits at the start of text.
std::string_view LeadingDigits(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.substr(0, end);
}

}  // namespace

std::string_view ThirdPartValue(std::string_view revision) {
    const std::size_t dot = revision.find('.');
    if (dot == npos)
        return {};
    const std::string_view minorOn = revision.substr(dot + 1);
    const std::size_t minorEnd = LeadingDigits(minorOn).size();
    // The length test comes first: in "4.2" the minor's digits reach the end and no character
    // follows to index.
    if (minorEnd >= minorOn.size() || minorOn[minorEnd] != '.')
        return {};
    const std::string_view digits = LeadingDigits(minorOn.substr(minorEnd + 1));
    // "4.2.007" gives "7"; "4.2.000" gives an empty view, just as "4.2" does.
    const std::size_t first = digits.find_first_not_of('0');
    return first == npos ? std::string_view() : digits.substr(first);
}

std::string_view ThirdPartOf(const FILEVERINFO &record, const char *text) {
    // Null has to be caught before RevisionOf, since a string_view cannot be made from it.
    if (text == nullptr || (record.flFlags & FV_VERSTAMP_FORMAT) != 0)
        return {};
    return ThirdPartValue(RevisionOf(text).revision);
}
