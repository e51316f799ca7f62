// The make operation over any record. A text it makes parses back into
// every part as given, and the lint finds in it nothing but the warnings
// that the operation handed over, in the same words and order; a text it
// refuses comes with the part refused and why, and nothing in the buffer.
//
// Input: a byte of form and flags, eight bytes of the date in seconds, then
// the texts vendor, revision, description, date, machine, ASD feature,
// language, country, build and FixPak, each up to a NUL; a text the input
// does not reach is null.
#include "fuzz_check.h"

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

int TakeLine(void *user, const FILEVERFINDING *finding) {
    static_cast<std::vector<std::string> *>(user)->emplace_back(finding->pszText);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 9)
        return 0;
    const uint8_t head = data[0];
    int64_t seconds = 0;
    std::memcpy(&seconds, data + 1, sizeof seconds);
    // Mostly times of the field's range, now and then any.
    if ((head & 0x40) == 0)
        seconds = static_cast<int64_t>(static_cast<uint64_t>(seconds) % 253402300800u);
    std::string_view rest(reinterpret_cast<const char *>(data + 9), size - 9);
    std::vector<std::optional<std::string>> texts;
    while (texts.size() < 10) {
        if (rest.empty()) {
            texts.emplace_back(std::nullopt);
            continue;
        }
        const std::size_t end = rest.find('\0');
        texts.emplace_back(std::string(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const auto text = [&texts](std::size_t i) { return texts[i] ? texts[i]->c_str() : nullptr; };

    FILEVERMAKE make{};
    make.ulForm = (head & 0x80) != 0 ? head & 0x07 : (head & 0x01);
    make.flMake = (head >> 1) & 0x03;
    make.pszVendor = text(0);
    make.pszRevision = text(1);
    make.pszDescription = text(2);
    if (make.ulForm == FILEVER_MAKE_EXTENDED || (head & 0x20) != 0) {
        make.llDateSeconds = seconds;
        make.pszDate = text(3);
        make.pszBuildMachine = text(4);
        make.pszASDFeatureID = text(5);
        make.pszLanguageCode = text(6);
        make.pszCountryCode = text(7);
        make.pszBuild = text(8);
        make.pszFixPakVersion = text(9);
    } else {
        make.flMake &= (head & 0x10) != 0 ? 0x03u : 0u;
    }

    char made[1024];
    std::memset(made, 0x55, sizeof made);
    uint32_t cbMade = sizeof made;
    char why[64];
    uint32_t cbWhy = sizeof why, part = 99;
    std::vector<std::string> warnings;
    const uint32_t code = FileVerMakeVersionString(&make, made, &cbMade, &part, why, &cbWhy, TakeLine, &warnings);
    FUZZ_CHECK(code == FILEVER_OK || code == FILEVER_ERROR_MALFORMED || code == FILEVER_ERROR_INFO_LEVEL ||
               code == FILEVER_ERROR_BUFFER_SIZE);
    FUZZ_CHECK(std::strlen(why) + 1 == std::min<uint32_t>(cbWhy, sizeof why));
    if (code == FILEVER_ERROR_INFO_LEVEL)
        FUZZ_CHECK(part == FILEVER_PART_FORM);
    if (code == FILEVER_ERROR_MALFORMED) {
        FUZZ_CHECK(part <= FILEVER_PART_FIXPAK && part != FILEVER_PART_FORM && why[0] != '\0');
        FUZZ_CHECK(static_cast<unsigned char>(made[0]) == 0x55);
        // The whole why, asked for by its size.
        std::string whole(cbWhy, '\0');
        uint32_t cbWhole = cbWhy;
        FUZZ_CHECK(FileVerMakeVersionString(&make, made, &cbMade, &part, whole.data(), &cbWhole, nullptr, nullptr) ==
                   code);
        FUZZ_CHECK(cbWhole == cbWhy && whole.c_str() == std::string_view(whole).substr(0, cbWhy - 1));
        FUZZ_CHECK(std::string_view(whole).starts_with(why));
    }
    if (code != FILEVER_OK)
        return 0;

    // The text parses back into every part as given.
    FUZZ_CHECK(part == FILEVER_PART_TEXT && why[0] == '\0' && cbWhy == 1);
    FILEVERINFO record;
    FUZZ_CHECK(FileVerParseVersionString(made, FILEVER_INFO_LEVEL, &record) == FILEVER_OK);
    const auto same = [](const char *got, const char *given) { return std::strcmp(got, given ? given : "") == 0; };
    FUZZ_CHECK(same(record.szVendor, make.pszVendor) && same(record.szDescription, make.pszDescription));
    const bool extended = make.ulForm == FILEVER_MAKE_EXTENDED;
    FUZZ_CHECK(((record.flFlags & FV_EXTENDED_FORMAT) != 0) == extended);
    if (extended) {
        FUZZ_CHECK(same(record.szBuildMachine, make.pszBuildMachine));
        FUZZ_CHECK(same(record.szASDFeatureID, make.pszASDFeatureID));
        FUZZ_CHECK(same(record.szLanguageCode, make.pszLanguageCode));
        FUZZ_CHECK(same(record.szCountryCode, make.pszCountryCode));
        FUZZ_CHECK(same(record.szFixPakVersion, make.pszFixPakVersion));
        FUZZ_CHECK(((record.flFlags & FV_UNIPROCESSOR) != 0) == ((make.flMake & FILEVER_MAKE_UNIPROCESSOR) != 0));
        if ((make.flMake & FILEVER_MAKE_DATE_SECONDS) == 0)
            FUZZ_CHECK(same(record.szDateTime, make.pszDate));
    }

    // The lint finds what was handed over as warnings, and nothing else.
    std::vector<std::string> findings;
    FUZZ_CHECK(FileVerLintVersionString(made, TakeLine, &findings) == FILEVER_OK);
    FUZZ_CHECK(findings == warnings);

    // The size asked first, then the text in a buffer of that size.
    uint32_t cbAsked = 0;
    FUZZ_CHECK(FileVerMakeVersionString(&make, nullptr, &cbAsked, nullptr, nullptr, nullptr, nullptr, nullptr) ==
               FILEVER_ERROR_BUFFER_SIZE);
    FUZZ_CHECK(cbAsked == std::strlen(made) + 1);
    std::string again(cbAsked, '\0');
    FUZZ_CHECK(FileVerMakeVersionString(&make, again.data(), &cbAsked, nullptr, nullptr, nullptr, nullptr, nullptr) ==
               FILEVER_OK);
    FUZZ_CHECK(std::strcmp(again.c_str(), made) == 0);
    return 0;
}
