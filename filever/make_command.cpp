#include "make_command.h"

#include "field_text.h"
#include "lint_rules.h"
#include "options.h"
#include "output.h"
#include "signature_text.h"

#include <filever.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string_view>

namespace {

struct MakeOption {
    std::string_view name;
    bool takesValue;
    bool extendedOnly;  // a field of the extended form alone
};

constexpr MakeOption kOptions[] = {
    {"--vendor", true, false},      {"--revision", true, false}, {"--description", true, false},
    {"--plain", false, false},      {"--def", false, false},     {"--date", true, true},
    {"--machine", true, true},      {"--asd", true, true},       {"--language", true, true},
    {"--country", true, true},      {"--build", true, true},     {"--uniprocessor", false, true},
    {"--fixpak", true, true},
};

const MakeOption *FindOption(std::string_view name) {
    for (const MakeOption &option : kOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

int Usage(const std::string &message) {
    ReportUsageError(message);
    return kStatusUsage;
}

int BadValue(std::string_view option, std::string_view value, const std::string &reason) {
    return Usage("make: " + std::string(option) + " " + Quoted(value) + ": " + reason);
}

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

// A field's value against its room and the characters that would end it.
struct FieldRule {
    std::string_view option;
    std::size_t room;
    const char *what;  // the field in words
};

constexpr FieldRule kFieldRules[] = {
    {"--vendor", kVendorRoom, "the vendor"},
    {"--description", kDescriptionRoom, "the description"},
    {"--machine", kMachineRoom, "the build machine"},
    {"--asd", kAsdRoom, "the ASD feature"},
    {"--language", kLanguageRoom, "the language code"},
    {"--country", kCountryRoom, "the country code"},
    {"--fixpak", kFixPakRoom, "the FixPak version"},
};

std::optional<std::string> WhyRefused(std::string_view option, std::string_view value) {
    if (std::optional<std::string> why = ForbiddenByte(value))
        return why;
    for (const FieldRule &rule : kFieldRules) {
        if (rule.option != option)
            continue;
        if (value.size() > rule.room)
            return std::to_string(value.size()) + " characters, where " + rule.what + " holds " +
                   std::to_string(rule.room);
        if (option != "--description" && value.find(':') != std::string_view::npos)
            return std::string("holds ':', which ends ") + rule.what;
    }
    if (option == "--vendor") {
        if (value.empty())
            return "empty";
        if (value.find('#') != std::string_view::npos)
            return "holds '#', which the parser takes for a mark of the signature";
        if (value[0] == '@')
            return "begins with '@', which the parser drops as a mark of the signature";
        if (value.find('.') != std::string_view::npos)
            return "holds '.', which makes sigview show the revision wrong";
    } else if (option == "--description") {
        if (value.find('#') != std::string_view::npos)
            return "holds '#', which reads back as '*'";
        if (!value.empty() && (value[0] == ' ' || value[0] == '@'))
            return "begins with a blank or '@', which the parser drops";
    } else if (option == "--machine") {
        if (value.starts_with(' '))
            return "begins with a blank, which stays in the name";
    } else if (option == "--fixpak") {
        if (value.ends_with('@'))
            return "ends in '@', which runs into the \"@@\" behind the FixPak version";
    } else if (option == "--build") {
        if (!DecimalNumber(value))
            return "not a decimal number of at most 2147483647";
    } else if (option == "--revision") {
        std::size_t parts = 0;
        for (std::size_t at = 0;; ++parts) {
            const std::size_t dot = value.find('.', at);
            if (!DecimalNumber(value.substr(at, dot == std::string_view::npos ? dot : dot - at)))
                return "not decimal numbers of at most 2147483647, MAJOR.MINOR or with more parts behind";
            if (dot == std::string_view::npos)
                break;
            at = dot + 1;
        }
        if (parts == 0)
            return "no minor number: give MAJOR.MINOR";
    }
    return std::nullopt;
}

// The date field of a time in seconds since 1970.
std::optional<std::string> DateOfTime(int64_t seconds, std::string &why) {
    std::optional<std::string> field = DateField(seconds);
    if (!field)
        why = seconds < 0 ? "earlier than 1970-01-01 00:00:00 UTC, the earliest time the date field is made from"
                          : "later than 9999-12-31 23:59:59 UTC, whose year would not fit the date field";
    return field;
}

// The date field of a number of seconds since 1970, given in digits.
std::optional<std::string> DateOfSeconds(std::string_view digits, std::string &why) {
    uint64_t seconds = 0;
    bool number = !digits.empty() && digits.size() <= 15;
    for (const char c : digits) {
        number = number && c >= '0' && c <= '9';
        seconds = number ? seconds * 10 + static_cast<uint64_t>(c - '0') : 0;
    }
    if (!number) {
        why = "not a whole number of seconds since 1970";
        return std::nullopt;
    }
    return DateOfTime(static_cast<int64_t>(seconds), why);
}

// The date field of --date: "@SECONDS", an ISO 8601 date and time (which
// begins with its year's digits), or the field's own form written out.
std::optional<std::string> DateOf(std::string_view value, std::string &why) {
    if (value.starts_with('@'))
        return DateOfSeconds(value.substr(1), why);
    if (!value.empty() && value[0] >= '0' && value[0] <= '9') {
        const std::optional<int64_t> seconds = IsoDateSeconds(value, why);
        return seconds ? DateOfTime(*seconds, why) : std::nullopt;
    }
    if (std::optional<std::string> notDate = WhyNotADate(value)) {
        why = notDate->starts_with("not a date")
                  ? *notDate + ", an ISO 8601 date and time such as 2026-12-31T23:59:59Z, or @SECONDS since 1970"
                  : *notDate;
        return std::nullopt;
    }
    return std::string(value);
}

// The field a parsed text reads back differently from the parts, if any.
std::optional<std::string> ReadsBackOtherwise(const SignatureParts &parts, const std::string &text) {
    FILEVERINFO record;
    if (FileVerParseVersionString(text.c_str(), FILEVER_INFO_LEVEL, &record) != FILEVER_OK)
        return "the text does not parse";
    const auto field = [](const char *name, std::string_view got, std::string_view want) -> std::optional<std::string> {
        if (got == want)
            return std::nullopt;
        return std::string(name) + " reads back as " + Quoted(got);
    };
    const std::size_t dot = parts.revision.find('.');
    const std::string_view minorOn = std::string_view(parts.revision).substr(dot + 1);
    const uint32_t major = DecimalNumber(std::string_view(parts.revision).substr(0, dot)).value_or(0);
    const uint32_t minor = DecimalNumber(minorOn.substr(0, minorOn.find('.'))).value_or(0);
    const uint32_t build = parts.extended && !parts.build.empty() ? DecimalNumber(parts.build).value_or(0) : 0;
    const uint32_t flags = parts.extended ? FV_EXTENDED_FORMAT | (parts.uniprocessor ? FV_UNIPROCESSOR : 0) : 0;
    if (record.ulMajor != major || record.ulMinor != minor || record.ulBuild != build || record.flFlags != flags)
        return std::string("the numbers or flags read back otherwise");
    std::string fileVersion = std::to_string(major) + "." + std::to_string(minor);
    if (build != 0) {
        fileVersion += '.';
        fileVersion += std::to_string(build);
    }
    std::optional<std::string> why;
    if ((why = field("the vendor", record.szVendor, parts.vendor)) ||
        (why = field("the description", record.szDescription, parts.description)) ||
        (why = field("the file version", record.szFileVersion, fileVersion)))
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

// The build machine by default: the host's name, cut to the field.
std::optional<std::string> HostMachine() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        ReportUsageError(std::string("make: cannot tell the host name (") + std::strerror(errno) +
                         "); give --machine");
        return std::nullopt;
    }
    std::string machine = name;
    if (std::optional<std::string> why = ForbiddenByte(machine); why || machine.find(':') != std::string::npos ||
                                                                 machine.starts_with(' ')) {
        ReportUsageError("make: the host name " + Quoted(machine) + " cannot be the build machine (" +
                         (why ? *why : std::string("':' or a blank at its start")) + "); give --machine");
        return std::nullopt;
    }
    if (machine.size() > kMachineRoom) {
        const std::string cut = machine.substr(0, kMachineRoom);
        ReportError("make: warning: the host name " + Quoted(machine) + " is longer than " +
                    std::to_string(kMachineRoom) + " characters; the build machine is " + Quoted(cut) +
                    " (give --machine to choose another)");
        machine = cut;
    }
    return machine;
}

// The date field when --date is not given: SOURCE_DATE_EPOCH when it is
// set, for a reproducible build, else now.
std::optional<std::string> DefaultDate() {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0')
        return DateField(static_cast<int64_t>(std::time(nullptr)));
    std::string why;
    std::optional<std::string> field = DateOfSeconds(epoch, why);
    if (!field)
        ReportUsageError("make: SOURCE_DATE_EPOCH " + Quoted(epoch) + ": " + why);
    return field;
}

}  // namespace

int RunMake(const std::vector<std::string> &args) {
    std::map<std::string_view, std::string> given;
    const auto refuse = [](const std::string &message) {
        ReportUsageError(message);
        return false;
    };
    const WalkedArgs walked = WalkOptions(args, [&](std::size_t &i) {
        const std::string_view arg = args[i];
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const MakeOption *option = FindOption(name);
        if (option == nullptr)
            return refuse("make: unknown option: " + FieldText(name));
        if (given.count(option->name) != 0)
            return refuse("make: " + std::string(name) + " given twice");
        std::string value;
        if (!option->takesValue) {
            if (equals != std::string_view::npos)
                return refuse("make: " + std::string(name) + " takes no value");
        } else if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return refuse("make: " + std::string(name) + " needs a value");
        }
        given[option->name] = value;
        return true;
    });
    if (walked.finished)
        return *walked.finished;
    if (!walked.operands.empty())
        return Usage("make: takes options only, not " + Quoted(walked.operands.front()));
    for (const char *required : {"--vendor", "--revision"})
        if (given.count(required) == 0)
            return Usage(std::string("make: ") + required + " is required");
    const bool plain = given.count("--plain") != 0;
    for (const MakeOption &option : kOptions)
        if (plain && option.extendedOnly && given.count(option.name) != 0)
            return Usage("make: " + std::string(option.name) + " is a field of the extended form, not of --plain");
    for (const auto &[option, value] : given)
        if (std::optional<std::string> why = WhyRefused(option, value))
            return BadValue(option, value, *why);

    const auto value = [&given](std::string_view option) {
        const auto found = given.find(option);
        return found != given.end() ? found->second : std::string();
    };
    SignatureParts parts;
    parts.vendor = value("--vendor");
    parts.revision = value("--revision");
    parts.description = value("--description");
    parts.extended = !plain;
    if (parts.extended) {
        std::optional<std::string> date;
        if (given.count("--date") != 0) {
            std::string why;
            date = DateOf(value("--date"), why);
            if (!date)
                return BadValue("--date", value("--date"), why);
        } else {
            date = DefaultDate();
        }
        std::optional<std::string> machine = given.count("--machine") != 0 ? value("--machine") : HostMachine();
        if (!date || !machine)
            return kStatusUsage;
        parts.date = *date;
        parts.machine = *machine;
        parts.asd = value("--asd");
        parts.language = value("--language");
        parts.country = value("--country");
        parts.build = value("--build");
        parts.uniprocessor = given.count("--uniprocessor") != 0;
        parts.fixPak = value("--fixpak");
    }
    const std::string text = SignatureText(parts);

    // The text must come back whole from the parser and be clean; a
    // revision of more than two parts, and numbers that the module version
    // word does not hold, are the writer's choice, told once: the text
    // carries them whole.
    if (std::optional<std::string> why = ReadsBackOtherwise(parts, text))
        return Usage("make: " + FieldText(text) + ": " + *why);
    for (const Finding &finding : LintText(text)) {
        if (finding.kind == FindingKind::kRevisionParts || finding.kind == FindingKind::kWraps) {
            ReportError("make: warning: " + FindingText(finding));
            continue;
        }
        return Usage("make: " + FindingText(finding));
    }
    if (given.count("--def") != 0) {
        if (text.find('\'') != std::string::npos)
            return Usage("make: --def: the text holds a ', which the quotes of a DESCRIPTION line "
                                    "cannot carry");
        return PrintLine("DESCRIPTION '" + text + "'");
    }
    return PrintLine(text);
}
