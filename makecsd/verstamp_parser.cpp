// The "VerStamp:" parser. Such texts are prose with a version number, a
// build date and a build machine in them, e.g.
//
//     VerStamp: Network requester 5.20 built 10/05/2000 14:51 -- On BLD01
//
// and the parser picks those pieces out by a few fixed markers; every piece
// but the prefix is optional. The text is read through views and never
// written, so no private copy (and no allocation that could fail) is needed.
#include "marker_text.h"
#include "text_fields.h"
#include "version_parsers.h"

#include <cstring>

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kBuiltMarker = "built";
constexpr std::string_view kMachineMarker = " -- On";
constexpr std::string_view kDigits = "0123456789";

// Where the version's numbers stand: the major at the first digit behind
// the prefix, wherever it stands; the minor behind the first '.' after it.
struct VersionNumbers {
    std::string_view version;      // from that digit to the end; empty for none
    std::size_t dot = npos;        // the first '.' in version
    std::string_view minorDigits;  // the digits right behind that '.'
};

VersionNumbers FindVersionNumbers(std::string_view text) {
    VersionNumbers numbers;
    const std::size_t digit = text.find_first_of(kDigits, marker_text::kVerStampSize);
    if (digit == npos)
        return numbers;
    numbers.version = text.substr(digit);
    numbers.dot = numbers.version.find('.');
    if (numbers.dot != npos) {
        const std::string_view minor = numbers.version.substr(numbers.dot + 1);
        numbers.minorDigits = minor.substr(0, minor.find_first_not_of(kDigits));
    }
    return numbers;
}

// The file version is the text from the major's first digit up to the
// first '.' behind it, then '.' and the minor's digits, as written (leading
// zeros stay); the numbers are their values.
void ParseVersion(std::string_view text, FILEVERINFO *pInfo) {
    const VersionNumbers numbers = FindVersionNumbers(text);
    const std::string_view version = numbers.version;
    if (version.empty())
        return;
    pInfo->ulMajor = static_cast<uint32_t>(SafeAtoL(version));
    if (numbers.dot == npos) {
        StoreTextField(pInfo->szFileVersion, version);
        return;
    }
    if (!numbers.minorDigits.empty())
        pInfo->ulMinor = static_cast<uint32_t>(SafeAtoL(version.substr(numbers.dot + 1)));
    StoreTextField(pInfo->szFileVersion, {version.substr(0, numbers.dot), ".", numbers.minorDigits});
}

// The date runs from the sixth character behind the first "built" (the
// marker and one separator) to " -- On" or the end; the machine follows
// " -- On" directly.
void ParseBuildInfo(std::string_view text, FILEVERINFO *pInfo) {
    const std::size_t built = text.find(kBuiltMarker);
    if (built == npos)
        return;
    const std::size_t dateStart = built + kBuiltMarker.size() + 1;
    std::string_view date = dateStart <= text.size() ? text.substr(dateStart) : std::string_view();
    const std::size_t marker = date.find(kMachineMarker);
    if (marker != npos) {
        StoreTextField(pInfo->szBuildMachine, date.substr(marker + kMachineMarker.size()));
        date = date.substr(0, marker);
    }
    StoreTextField(pInfo->szDateTime, date);
}

}  // namespace

std::string_view VerStampRevision(std::string_view text) {
    const VersionNumbers numbers = FindVersionNumbers(text);
    if (numbers.dot == npos)
        return numbers.version.substr(0, numbers.version.find_first_not_of(kDigits));
    return numbers.version.substr(0, numbers.dot + 1 + numbers.minorDigits.size());
}

uint32_t ParseVerStamp(const char *pszVersion, FILEVERINFO *pInfo) {
    std::memset(pInfo, 0, sizeof *pInfo);
    const std::string_view text(pszVersion);
    if (!text.starts_with(marker_text::VerStamp().View()))
        return FILEVER_ERROR_MALFORMED;
    pInfo->flFlags = FV_VERSTAMP_FORMAT;
    ParseVersion(text, pInfo);
    StoreTextField(pInfo->szDescription, text.substr(marker_text::kVerStampSize));
    ParseBuildInfo(text, pInfo);
    return FILEVER_OK;
}
