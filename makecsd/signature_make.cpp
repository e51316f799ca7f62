// FileVerMakeVersionString: a version signature made from its parts, made
// only when every part is fit for its field and the text reads back as
// given.
#include "caller_buffer.h"
#include "date_field.h"
#include "marker_text.h"
#include "shown_text.h"
#include "signature_rooms.h"
#include "text_lint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string_view TextOf(const char *text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// A refusal: the part, and why in words.
struct Refusal {
    uint32_t code;
    uint32_t part;
    std::string why;
};

// What no field may hold: control bytes, which end or break the text where
// it is found, and bytes of 0x80 and above, which a version text carries
// without any code page to read them by.
std::optional<std::string> ForbiddenByte(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return "holds control bytes";
        if (byte >= 0x80)
            return "holds bytes of 0x80 and above, which a version text carries without a code page: keep to ASCII";
    }
    return std::nullopt;
}

// One part as given, with the room of its field (0 for a part whose length
// is not its field's) and its name in words.
struct Part {
    uint32_t part;
    const char *value;
    std::size_t room;
    const char *what;
};

// Why a part is unfit for its field, on its own.
std::optional<std::string> WhyUnfit(const Part &given) {
    const std::string_view value = TextOf(given.value);
    if (std::optional<std::string> why = ForbiddenByte(value))
        return why;
    if (given.room != 0) {
        if (value.size() > given.room)
            return std::to_string(value.size()) + " characters, where " + given.what + " holds " +
                   std::to_string(given.room);
        if (given.part != FILEVER_PART_DESCRIPTION && value.find(':') != std::string_view::npos)
            return std::string("holds ':', which ends ") + given.what;
    }
    switch (given.part) {
    case FILEVER_PART_VENDOR:
        if (value.empty())
            return "empty";
        if (value.find('#') != std::string_view::npos)
            return "holds '#', which the parser takes for a mark of the signature";
        if (value[0] == '@')
            return "begins with '@', which the parser drops as a mark of the signature";
        if (value.find('.') != std::string_view::npos)
            return "holds '.', which makes sigview show the revision wrong";
        break;
    case FILEVER_PART_DESCRIPTION:
        if (value.find('#') != std::string_view::npos)
            return "holds '#', which reads back as '*'";
        if (!value.empty() && (value[0] == ' ' || value[0] == '@'))
            return "begins with a blank or '@', which the parser drops";
        break;
    case FILEVER_PART_MACHINE:
        if (value.starts_with(' '))
            return "begins with a blank, which stays in the name";
        break;
    case FILEVER_PART_FIXPAK:
        if (value.ends_with('@'))
            return "ends in '@', which runs into the \"@@\" behind the FixPak version";
        break;
    case FILEVER_PART_BUILD:
        if (!DecimalNumber(value))
            return "not a decimal number of at most 2147483647";
        break;
    case FILEVER_PART_REVISION: {
        const std::optional<std::size_t> parts = DecimalParts(value);
        if (!parts)
            return "not decimal numbers of at most 2147483647, MAJOR.MINOR or with more parts behind";
        if (*parts == 1)
            return "no minor number: give MAJOR.MINOR";
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

// The parts of a FILEVERMAKE, each a text, with the date field made.
struct Parts {
    bool extended;
    std::string_view vendor, revision, description;
    std::string date;
    std::string_view machine, asd, language, country;
    std::optional<std::string_view> build;
    bool uniprocessor;
    std::string_view fixPak;
};

// The text of the parts, as they stand: one blank between the date and the
// machine, and one before a description that is not empty.
std::string SignatureText(const Parts &parts) {
    std::string text(marker_text::SignatureMarks().View());
    text += parts.vendor;
    text += ':';
    text += parts.revision;
    text += "#@";
    if (parts.extended) {
        text += "##1##";
        text += parts.date;
        text += ' ';
        for (const std::string_view field : {parts.machine, parts.asd, parts.language, parts.country,
                                             parts.build.value_or(std::string_view())}) {
            text += field;
            text += ':';
        }
        text += parts.uniprocessor ? "U:" : ":";
        text += parts.fixPak;
        text += "@@";
    }
    if (!parts.description.empty()) {
        text += ' ';
        text += parts.description;
    }
    return text;
}

// The field a parsed text reads back differently from the parts, if any.
std::optional<std::string> ReadsBackOtherwise(const Parts &parts, const std::string &text) {
    FILEVERINFO record;
    if (FileVerParseVersionString(text.c_str(), FILEVER_INFO_LEVEL, &record) != FILEVER_OK)
        return "the text does not parse";
    const auto field = [](const char *name, std::string_view got, std::string_view want) -> std::optional<std::string> {
        if (got == want)
            return std::nullopt;
        return std::string(name) + " reads back as " + Quoted(got);
    };
    const std::size_t dot = parts.revision.find('.');
    const std::string_view minorOn = parts.revision.substr(dot + 1);
    const uint32_t major = DecimalNumber(parts.revision.substr(0, dot)).value_or(0);
    const uint32_t minor = DecimalNumber(minorOn.substr(0, minorOn.find('.'))).value_or(0);
    const uint32_t build = parts.extended && parts.build ? DecimalNumber(*parts.build).value_or(0) : 0;
    const uint32_t flags = parts.extended ? FV_EXTENDED_FORMAT | (parts.uniprocessor ? FV_UNIPROCESSOR : 0) : 0;
    if (record.ulMajor != major || record.ulMinor != minor || record.ulBuild != build || record.flFlags != flags)
        return std::string("the numbers or flags read back otherwise");
    // The record's numbers are now the parts' own, none above INT32_MAX, so
    // its file version uncut is theirs as the parts write them.
    std::optional<std::string> why;
    if ((why = field("the vendor", record.szVendor, parts.vendor)) ||
        (why = field("the description", record.szDescription, parts.description)) ||
        (why = field("the file version", record.szFileVersion, FullFileVersion(record))))
        return why;
    if (!parts.extended)
        return std::nullopt;
    if ((why = field("the date", record.szDateTime, parts.date)) ||
        (why = field("the build machine", record.szBuildMachine, parts.machine)) ||
        (why = field("the ASD feature", record.szASDFeatureID, parts.asd)) ||
        (why = field("the language code", record.szLanguageCode, parts.language)) ||
        (why = field("the country code", record.szCountryCode, parts.country)) ||
        (why = field("the FixPak version", record.szFixPakVersion, parts.fixPak)))
        return why;
    return std::nullopt;
}

// Why the plain form cannot carry a part of the extended form that is
// given.
std::optional<Refusal> ExtendedInPlain(const FILEVERMAKE &make) {
    const struct {
        uint32_t part;
        bool given;
    } fields[] = {
        {FILEVER_PART_DATE, (make.flMake & FILEVER_MAKE_DATE_SECONDS) != 0 || make.llDateSeconds != 0 ||
                                make.pszDate != nullptr},
        {FILEVER_PART_MACHINE, make.pszBuildMachine != nullptr},
        {FILEVER_PART_ASD, make.pszASDFeatureID != nullptr},
        {FILEVER_PART_LANGUAGE, make.pszLanguageCode != nullptr},
        {FILEVER_PART_COUNTRY, make.pszCountryCode != nullptr},
        {FILEVER_PART_BUILD, make.pszBuild != nullptr},
        {FILEVER_PART_UNIPROCESSOR, (make.flMake & FILEVER_MAKE_UNIPROCESSOR) != 0},
        {FILEVER_PART_FIXPAK, make.pszFixPakVersion != nullptr},
    };
    for (const auto &field : fields)
        if (field.given)
            return Refusal{FILEVER_ERROR_MALFORMED, field.part, "a field of the extended form, not of the plain form"};
    return std::nullopt;
}

// The text of the parts, or why it is not made. Findings that do not refuse
// the text go to pfnWarning.
std::optional<Refusal> Make(const FILEVERMAKE &make, std::string &text, PFNFILEVERLINT pfnWarning, void *pUser) {
    constexpr uint32_t kKnownBits = FILEVER_MAKE_DATE_SECONDS | FILEVER_MAKE_UNIPROCESSOR;
    if ((make.ulForm != FILEVER_MAKE_PLAIN && make.ulForm != FILEVER_MAKE_EXTENDED) || (make.flMake & ~kKnownBits) != 0)
        return Refusal{FILEVER_ERROR_INFO_LEVEL, FILEVER_PART_FORM, "neither the plain nor the extended form"};
    const bool extended = make.ulForm == FILEVER_MAKE_EXTENDED;
    if (!extended)
        if (std::optional<Refusal> refusal = ExtendedInPlain(make))
            return refusal;
    const bool dateSeconds = (make.flMake & FILEVER_MAKE_DATE_SECONDS) != 0;

    // Each part on its own, in the alphabetical order of their names.
    const Part given[] = {
        {FILEVER_PART_ASD, make.pszASDFeatureID, kAsdRoom, "the ASD feature"},
        {FILEVER_PART_BUILD, make.pszBuild, 0, "the build"},
        {FILEVER_PART_COUNTRY, make.pszCountryCode, kCountryRoom, "the country code"},
        {FILEVER_PART_DATE, dateSeconds ? nullptr : make.pszDate, 0, "the date"},
        {FILEVER_PART_DESCRIPTION, make.pszDescription, kDescriptionRoom, "the description"},
        {FILEVER_PART_FIXPAK, make.pszFixPakVersion, kFixPakRoom, "the FixPak version"},
        {FILEVER_PART_LANGUAGE, make.pszLanguageCode, kLanguageRoom, "the language code"},
        {FILEVER_PART_MACHINE, make.pszBuildMachine, kMachineRoom, "the build machine"},
        {FILEVER_PART_REVISION, make.pszRevision, 0, "the revision"},
        {FILEVER_PART_VENDOR, make.pszVendor, kVendorRoom, "the vendor"},
    };
    for (const Part &part : given) {
        // A build that is not given is none; every other part is a text.
        if (part.part == FILEVER_PART_BUILD && part.value == nullptr)
            continue;
        if (std::optional<std::string> why = WhyUnfit(part))
            return Refusal{FILEVER_ERROR_MALFORMED, part.part, std::move(*why)};
    }

    Parts parts{extended,
                TextOf(make.pszVendor),
                TextOf(make.pszRevision),
                TextOf(make.pszDescription),
                {},
                TextOf(make.pszBuildMachine),
                TextOf(make.pszASDFeatureID),
                TextOf(make.pszLanguageCode),
                TextOf(make.pszCountryCode),
                make.pszBuild != nullptr ? std::optional<std::string_view>(make.pszBuild) : std::nullopt,
                (make.flMake & FILEVER_MAKE_UNIPROCESSOR) != 0,
                TextOf(make.pszFixPakVersion)};
    if (extended && dateSeconds) {
        std::optional<std::string> field = DateField(make.llDateSeconds);
        if (!field)
            return Refusal{FILEVER_ERROR_MALFORMED, FILEVER_PART_DATE,
                           make.llDateSeconds < 0
                               ? "earlier than 1970-01-01 00:00:00 UTC, the earliest time the date field is made from"
                               : "later than 9999-12-31 23:59:59 UTC, whose year would not fit the date field"};
        parts.date = std::move(*field);
    } else if (extended) {
        if (std::optional<std::string> why = WhyNotADate(TextOf(make.pszDate)))
            return Refusal{FILEVER_ERROR_MALFORMED, FILEVER_PART_DATE, std::move(*why)};
        parts.date = TextOf(make.pszDate);
    }
    text = SignatureText(parts);

    // The text must come back whole from the parser and be clean; a
    // revision of more than two parts, and numbers that the module version
    // word does not hold, are the writer's choice, told once: the text
    // carries them whole.
    if (std::optional<std::string> why = ReadsBackOtherwise(parts, text))
        return Refusal{FILEVER_ERROR_MALFORMED, FILEVER_PART_TEXT, FieldText(text) + ": " + *why};
    bool warning = pfnWarning != nullptr;
    for (const text_lint::Finding &finding : text_lint::LintText(text)) {
        if (finding.kind == FILEVER_LINT_REVISION_PARTS || finding.kind == FILEVER_LINT_WRAPS) {
            warning = warning && text_lint::HandOver(finding, pfnWarning, pUser) != 0;
            continue;
        }
        return Refusal{FILEVER_ERROR_MALFORMED, FILEVER_PART_TEXT, text_lint::LineOf(finding)};
    }
    return std::nullopt;
}

// Stores the why by its protocol: cut to the room given, with its NUL, and
// the size the whole why needs.
void StoreWhy(std::string_view why, char *pszWhy, uint32_t *pcbWhy) {
    if (pszWhy == nullptr || pcbWhy == nullptr)
        return;
    if (*pcbWhy > 0) {
        const std::size_t kept = std::min<std::size_t>(why.size(), *pcbWhy - 1);
        std::memcpy(pszWhy, why.data(), kept);
        pszWhy[kept] = '\0';
    }
    *pcbWhy = static_cast<uint32_t>(std::min<std::size_t>(why.size() + 1, UINT32_MAX));
}

}  // namespace

extern "C" FILEVER_API uint32_t FileVerMakeVersionString(const FILEVERMAKE *pMake, char *pszBuffer,
                                                        uint32_t *pcbBuffer, uint32_t *pulPart, char *pszWhy,
                                                        uint32_t *pcbWhy, PFNFILEVERLINT pfnWarning, void *pUser) {
    if (pMake == nullptr || pcbBuffer == nullptr)
        return FILEVER_ERROR_BUFFER_SIZE;
    // The text and the findings are made on the heap: memory that runs out
    // is the host's code, never an exception through the interface.
    std::string text;
    std::optional<Refusal> refusal;
    try {
        refusal = Make(*pMake, text, pfnWarning, pUser);
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
    if (refusal) {
        if (pulPart != nullptr)
            *pulPart = refusal->part;
        StoreWhy(refusal->why, pszWhy, pcbWhy);
        return refusal->code;
    }
    if (pulPart != nullptr)
        *pulPart = FILEVER_PART_TEXT;
    StoreWhy("", pszWhy, pcbWhy);
    return CopyToCallerBuffer(text.c_str(), pszBuffer, pcbBuffer);
}
