/*
 * Makes versions from a parsed record or a bare dotted text, and has the library order them from
 * record and text together.
 */
#include "release_order.h"

#include <decimal_value.h>

#include <vector>

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A part of a bare version: 1 to 10 digits of a value that fits 32 bits.
std::optional<uint32_t> BarePart(std::string_view digits) {
    // 4294967295 has ten digits. Leading zeros count towards the ten, so "00000000001" is refused
    // despite its small value.
    const std::optional<uint64_t> value = digits.size() <= 10 ? DecimalValue(digits, UINT32_MAX) : std::nullopt;
    return value ? std::optional<uint32_t>(static_cast<uint32_t>(*value)) : std::nullopt;
}

}  // namespace

ReleaseVersion ReleaseVersionOf(const FILEVERINFO &record, std::string_view text) {
    return ReleaseVersion{record, std::string(text)};
}

std::optional<ReleaseVersion> BareVersion(std::string_view text) {
    std::vector<uint32_t> parts;
    for (std::size_t at = 0;;) {
        const std::size_t dot = text.find('.', at);
        const std::optional<uint32_t> part = BarePart(text.substr(at, dot == npos ? npos : dot - at));
        // Tested before the push, so a fifth part is refused: "1.2.3.4.5" fails with four parts
        // held.
        if (!part || parts.size() == 4)
            return std::nullopt;
        parts.push_back(*part);
        if (dot == npos)
            break;
        at = dot + 1;
    }
    if (parts.size() < 2)
        return std::nullopt;
    ReleaseVersion version;
    version.record.ulMajor = parts[0];
    version.record.ulMinor = parts[1];
    version.record.ulBuild = parts.size() == 4 ? parts[3] : 0;
    version.text = std::string(text);
    return version;
}

std::strong_ordering CompareReleases(const ReleaseVersion &a, const ReleaseVersion &b) {
    int32_t order = 0;
    FileVerCompareReleases(&a.record, a.text.c_str(), &b.record, b.text.c_str(), &order);
    // Only the sign counts: any negative order gives less.
    return order <=> 0;
}
