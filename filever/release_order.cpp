#include "release_order.h"

#include "marker_text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits at the start of text.
std::string_view LeadingDigits(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return text.substr(0, end);
}

std::string WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == npos ? std::string() : std::string(digits.substr(first));
}

// Where the numbers of a text stand, as the parser finds them: behind the
// ':' of a signature's head (the text before "#@", without its leading
// marks), or the whole text of a bare number. Empty for a head without ':',
// whose numbers are 0.
std::string_view RevisionOf(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(marker_text::SignatureMarks().View()), text.size()));
    const std::size_t separator = text.find("#@");
    if (separator == npos)
        return text;
    const std::string_view head = text.substr(0, separator);
    const std::size_t colon = head.find(':');
    return colon == npos ? std::string_view() : head.substr(colon + 1);
}

// The digits behind the minor's digits and a '.': 17 of 4.2.17.
std::string_view ThirdPart(std::string_view revision) {
    const std::size_t dot = revision.find('.');
    if (dot == npos)
        return {};
    const std::string_view minorOn = revision.substr(dot + 1);
    const std::size_t minorEnd = LeadingDigits(minorOn).size();
    if (minorEnd >= minorOn.size() || minorOn[minorEnd] != '.')
        return {};
    return LeadingDigits(minorOn.substr(minorEnd + 1));
}

// A part of a bare version: 1 to 10 digits of a value that fits 32 bits.
std::optional<uint32_t> BarePart(std::string_view digits) {
    if (digits.empty() || digits.size() > 10 || LeadingDigits(digits).size() != digits.size())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits)
        value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace

ReleaseVersion ReleaseVersionOf(const FILEVERINFO &record, std::string_view text) {
    ReleaseVersion version{record.ulMajor, record.ulMinor, {}, record.ulBuild};
    if ((record.flFlags & FV_VERSTAMP_FORMAT) == 0)
        version.third = WithoutLeadingZeros(ThirdPart(RevisionOf(text)));
    return version;
}

std::optional<ReleaseVersion> BareVersion(std::string_view text) {
    std::vector<uint32_t> parts;
    for (std::size_t at = 0;;) {
        const std::size_t dot = text.find('.', at);
        const std::optional<uint32_t> part = BarePart(text.substr(at, dot == npos ? npos : dot - at));
        if (!part || parts.size() == 4)
            return std::nullopt;
        parts.push_back(*part);
        if (dot == npos)
            break;
        at = dot + 1;
    }
    if (parts.size() < 2)
        return std::nullopt;
    ReleaseVersion version{parts[0], parts[1], {}, parts.size() == 4 ? parts[3] : 0};
    if (parts.size() >= 3)
        version.third = parts[2] == 0 ? std::string() : std::to_string(parts[2]);
    return version;
}

std::strong_ordering CompareReleases(const ReleaseVersion &a, const ReleaseVersion &b) {
    if (const auto order = a.major <=> b.major; order != 0)
        return order;
    if (const auto order = a.minor <=> b.minor; order != 0)
        return order;
    // Digits without leading zeros: the longer is the larger number.
    if (const auto order = a.third.size() <=> b.third.size(); order != 0)
        return order;
    if (const auto order = a.third <=> b.third; order != 0)
        return order;
    return a.build <=> b.build;
}
