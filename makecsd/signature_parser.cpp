// The signature parser: plain ("@#vendor:1.2#@description"), extended
// ("@#vendor:1.2#@##1##<24-character date> machine:feature:lang:country:
// build:uni:fixpak@@description") and bare numeric ("1.2") texts, and the
// hand-off of "VerStamp:" texts to their own parser.
//
// The parser reads the caller's text through views and never writes to it,
// so a text of any length is parsed whole without a working copy.
#include "context.h"
#include "marker_text.h"
#include "text_fields.h"
#include "version_parsers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kDateTimeLength = 24;   // the extended form's fixed date field
constexpr std::size_t kBuildMachineStart = 25; // behind the date and one unread separator

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the text from `pos` up to the next ':' and moves `pos` behind that
// ':'. False when no ':' follows: the field is not closed.
bool TakeColonField(std::string_view text, std::size_t &pos, std::string_view &field) {
    const std::size_t colon = text.find(':', pos);
    if (colon == npos)
        return false;
    field = text.substr(pos, colon - pos);
    pos = colon + 1;
    return true;
}

// Head: "vendor:major.minor". Without a ':' the whole head is the vendor and
// both numbers stay 0, so a head such as "1.2" is taken as a vendor name.
void ParseHead(std::string_view head, FILEVERINFO *pInfo) {
    const std::size_t colon = head.find(':');
    StoreTextField(pInfo->szVendor, head.substr(0, colon));
    if (colon == npos)
        return;
    const std::string_view revision = head.substr(colon + 1);
    const std::size_t dot = revision.find('.');
    if (dot != npos)
        pInfo->ulMinor = static_cast<uint32_t>(SafeAtoL(revision.substr(dot + 1)));
    pInfo->ulMajor = static_cast<uint32_t>(SafeAtoL(revision));
}

// The extended part of a tail that begins with "##": level, date and time,
// the six colon-closed fields and the FixPak version up to "@@". On success
// `description` is the text behind the "@@". On failure the fields read so
// far stay in the record.
uint32_t ParseExtendedFields(std::string_view tail, FILEVERINFO *pInfo, std::string_view &description) {
    pInfo->flFlags |= FV_EXTENDED_FORMAT;
    const std::size_t levelEnd = tail.find("##", 2);
    if (levelEnd == npos)
        return FILEVER_ERROR_MALFORMED;
    pInfo->ulFormatLevel = static_cast<uint32_t>(SafeAtoL(tail.substr(2, levelEnd - 2)));
    if (pInfo->ulFormatLevel != 1)
        return FILEVER_ERROR_FORMAT_LEVEL;

    const std::string_view fields = tail.substr(levelEnd + 2);
    StoreTextField(pInfo->szDateTime, fields.substr(0, kDateTimeLength));
    if (fields.size() < kBuildMachineStart)
        return FILEVER_ERROR_MALFORMED;

    // Build machine, ASD feature id, language and country: each closed by ':'.
    struct TextField {
        char *text;
        std::size_t capacity;
    } const textFields[] = {
        {pInfo->szBuildMachine, sizeof pInfo->szBuildMachine},
        {pInfo->szASDFeatureID, sizeof pInfo->szASDFeatureID},
        {pInfo->szLanguageCode, sizeof pInfo->szLanguageCode},
        {pInfo->szCountryCode, sizeof pInfo->szCountryCode},
    };
    std::size_t pos = kBuildMachineStart;
    std::string_view field;
    for (const TextField &target : textFields) {
        if (!TakeColonField(fields, pos, field))
            return FILEVER_ERROR_MALFORMED;
        StoreTextField(target.text, target.capacity, {field});
    }

    // Build number: a signed decimal number at the start of the field (white
    // space and a sign allowed); anything else leaves 0.
    pInfo->ulBuild = static_cast<uint32_t>(SafeAtoL(fields.substr(pos)));
    if (!TakeColonField(fields, pos, field))
        return FILEVER_ERROR_MALFORMED;

    // Uniprocessor mark: only the field's first character counts.
    if (pos < fields.size() && (fields[pos] == 'U' || fields[pos] == 'u'))
        pInfo->flFlags |= FV_UNIPROCESSOR;
    if (!TakeColonField(fields, pos, field))
        return FILEVER_ERROR_MALFORMED;

    // FixPak version: only "@@" ends it, so it may hold colons.
    const std::size_t fixPakEnd = fields.find("@@", pos);
    if (fixPakEnd == npos)
        return FILEVER_ERROR_MALFORMED;
    StoreTextField(pInfo->szFixPakVersion, fields.substr(pos, fixPakEnd - pos));
    description = fields.substr(fixPakEnd + 2);
    return FILEVER_OK;
}

// The description loses its leading blanks, TABs, LFs and '@' (not CR, not
// '#'); a '#' kept in it is shown as '*', so that it cannot be taken for a
// signature mark.
void StoreDescription(std::string_view text, FILEVERINFO *pInfo) {
    const std::size_t start = text.find_first_not_of(" \t\n@");
    if (start == npos)
        return;
    StoreTextField(pInfo->szDescription, text.substr(start));
    for (char &c : pInfo->szDescription)
        if (c == '#')
            c = '*';
}

// "major.minor", or "major.minor.build" when there is a build, written as
// signed decimals and cut to the field.
void StoreFileVersion(FILEVERINFO *pInfo) {
    char text[3 * 11 + 3];
    const auto major = static_cast<int32_t>(pInfo->ulMajor);
    const auto minor = static_cast<int32_t>(pInfo->ulMinor);
    const auto build = static_cast<int32_t>(pInfo->ulBuild);
    int n = build != 0 ? std::snprintf(text, sizeof text, "%d.%d.%d", major, minor, build)
                       : std::snprintf(text, sizeof text, "%d.%d", major, minor);
    StoreTextField(pInfo->szFileVersion, std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0));
}

// Bare number: the text must begin with a digit; the first '.' anywhere in
// it starts the minor number, and everything after the numbers is ignored.
uint32_t ParseBareNumber(std::string_view text, FILEVERINFO *pInfo) {
    if (text.empty() || !IsDigit(text.front()))
        return FILEVER_ERROR_MALFORMED;
    const std::size_t dot = text.find('.');
    if (dot != npos)
        pInfo->ulMinor = static_cast<uint32_t>(SafeAtoL(text.substr(dot + 1)));
    pInfo->ulMajor = static_cast<uint32_t>(SafeAtoL(text));
    StoreFileVersion(pInfo);
    return FILEVER_OK;
}

}  // namespace

uint32_t ParseVersionString(const char *pszVersion, FILEVERINFO *pInfo) {
    std::memset(pInfo, 0, sizeof *pInfo);
    std::string_view text(pszVersion);
    if (text.starts_with(marker_text::VerStamp().View()))
        return ParseVerStamp(pszVersion, pInfo);

    // Leading marks: any run of '@' and '#'.
    text.remove_prefix(std::min(text.find_first_not_of(marker_text::SignatureMarks().View()), text.size()));

    const std::size_t separator = text.find("#@");
    if (separator == npos)
        return ParseBareNumber(text, pInfo);

    ParseHead(text.substr(0, separator), pInfo);
    std::string_view description = text.substr(separator + 2);
    if (description.starts_with("##")) {
        const uint32_t rc = ParseExtendedFields(description, pInfo, description);
        if (rc != FILEVER_OK)
            return rc;
    }
    StoreDescription(description, pInfo);
    StoreFileVersion(pInfo);
    return FILEVER_OK;
}

uint32_t FileVerParseVersionString(const char *pszVersion, uint32_t ulInfoLevel, FILEVERINFO *pInfo) {
    if (ulInfoLevel != FILEVER_INFO_LEVEL)
        return FILEVER_ERROR_INFO_LEVEL;
    if (pInfo == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    if (pszVersion == nullptr || pszVersion[0] == '\0')
        return FILEVER_ERROR_MALFORMED;
    return ParseVersionString(pszVersion, pInfo);
}

// The parse needs no storage of the context's; the context is checked all
// the same, so that every Ctx operation refuses what the others refuse.
uint32_t FileVerParseVersionStringCtx(FILEVERCONTEXT *pContext, const char *pszVersion, uint32_t ulInfoLevel,
                                      FILEVERINFO *pInfo) {
    if (StateOf(pContext) == nullptr)
        return FILEVER_ERROR_BAD_CONTEXT;
    return FileVerParseVersionString(pszVersion, ulInfoLevel, pInfo);
}
