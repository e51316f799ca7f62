#include "make_command.h"

#include "field_text.h"
#include "options.h"
#include "output.h"
#include "iso_date.h"

#include <decimal_value.h>
#include <filever.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace {

struct MakeOption {
    std::string_view name;
    bool takesValue;
    bool extendedOnly;  // a field of the extended form alone
    uint32_t part;      // the part of the record it gives (FILEVER_PART_TEXT: none)
};

constexpr MakeOption kOptions[] = {
    {"--vendor", true, false, FILEVER_PART_VENDOR},
    {"--revision", true, false, FILEVER_PART_REVISION},
    {"--description", true, false, FILEVER_PART_DESCRIPTION},
    {"--plain", false, false, FILEVER_PART_TEXT},
    {"--def", false, false, FILEVER_PART_TEXT},
    {"--date", true, true, FILEVER_PART_DATE},
    {"--machine", true, true, FILEVER_PART_MACHINE},
    {"--asd", true, true, FILEVER_PART_ASD},
    {"--language", true, true, FILEVER_PART_LANGUAGE},
    {"--country", true, true, FILEVER_PART_COUNTRY},
    {"--build", true, true, FILEVER_PART_BUILD},
    {"--uniprocessor", false, true, FILEVER_PART_UNIPROCESSOR},
    {"--fixpak", true, true, FILEVER_PART_FIXPAK},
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

// The option that gives a part of the record that the library refuses.
std::string_view OptionOf(uint32_t part) {
    for (const MakeOption &option : kOptions)
        if (option.part == part && part != FILEVER_PART_TEXT)
            return option.name;
    return "--vendor";
}

// The date of --date, SOURCE_DATE_EPOCH or now: seconds since 1970, or why
// the command could not read it; neither for the date field written out,
// which --date gives as it stands.
struct DateGiven {
    std::optional<int64_t> seconds;
    std::optional<std::string> why;
};

// The seconds since 1970 given in digits.
DateGiven DateOfSeconds(std::string_view digits) {
    const std::optional<uint64_t> seconds = digits.size() <= 15 ? DecimalValue(digits, UINT64_MAX) : std::nullopt;
    if (!seconds)
        return {std::nullopt, "not a whole number of seconds since 1970"};
    return {static_cast<int64_t>(*seconds), std::nullopt};
}

// The date of --date: "@SECONDS", an ISO 8601 date and time (which begins
// with its year's digits), or the field's own form written out, which the
// library judges.
DateGiven DateOf(std::string_view value) {
    if (value.starts_with('@'))
        return DateOfSeconds(value.substr(1));
    if (!value.empty() && value[0] >= '0' && value[0] <= '9') {
        std::string why;
        const std::optional<int64_t> seconds = IsoDateSeconds(value, why);
        return seconds ? DateGiven{seconds, std::nullopt} : DateGiven{std::nullopt, why};
    }
    return {std::nullopt, std::nullopt};
}

// The date when --date is not given: SOURCE_DATE_EPOCH when it is set, for
// a reproducible build, else now.
DateGiven DefaultDate() {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0')
        return {static_cast<int64_t>(std::time(nullptr)), std::nullopt};
    return DateOfSeconds(epoch);
}

// The build machine by default: the host's name, cut to the field, with
// the warning that it was cut; or why the host has no name.
struct HostName {
    std::string machine;
    std::optional<std::string> warning;
    std::optional<std::string> error;
};

HostName HostMachine() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {{}, std::nullopt,
                std::string("make: cannot tell the host name (") + std::strerror(errno) + "); give --machine"};
    HostName host{name, std::nullopt, std::nullopt};
    constexpr std::size_t room = sizeof(FILEVERINFO::szBuildMachine) - 1;
    if (host.machine.size() > room) {
        const std::string cut = host.machine.substr(0, room);
        host.warning = "make: warning: the host name " + Quoted(host.machine) + " is longer than " +
                       std::to_string(room) + " characters; the build machine is " + Quoted(cut) +
                       " (give --machine to choose another)";
        host.machine = cut;
    }
    return host;
}

// What the library says of a record: its code, the part it refused and
// why, the text made, and the findings that do not refuse it.
struct Made {
    uint32_t code = FILEVER_OK;
    uint32_t part = FILEVER_PART_TEXT;
    std::string why;
    std::string text;
    std::vector<std::string> warnings;
};

Made MakeText(const FILEVERMAKE &record) {
    Made made;
    const PFNFILEVERLINT warn = [](void *user, const FILEVERFINDING *finding) {
        static_cast<Made *>(user)->warnings.emplace_back(finding->pszText);
        return 1;
    };
    std::string why(256, '\0');
    uint32_t cbWhy = static_cast<uint32_t>(why.size());
    uint32_t cbText = 0;
    made.code = FileVerMakeVersionString(&record, nullptr, &cbText, &made.part, why.data(), &cbWhy, warn, &made);
    if (made.code != FILEVER_OK && made.code != FILEVER_ERROR_BUFFER_SIZE) {
        if (cbWhy > why.size()) {
            why.assign(cbWhy, '\0');
            made.warnings.clear();
            FileVerMakeVersionString(&record, nullptr, &cbText, &made.part, why.data(), &cbWhy, warn, &made);
        }
        made.why = why.c_str();
        return made;
    }
    made.text.assign(cbText, '\0');
    made.warnings.clear();
    made.code = FileVerMakeVersionString(&record, made.text.data(), &cbText, &made.part, nullptr, nullptr, warn, &made);
    made.text.resize(made.text.empty() ? 0 : made.text.size() - 1);
    return made;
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
    const auto value = [&given](std::string_view option) {
        const auto found = given.find(option);
        return found != given.end() ? found->second : std::string();
    };
    // A text the record points to: the option's value, or null when the
    // option is not given.
    const auto text = [&given](std::string_view option) -> const char * {
        const auto found = given.find(option);
        return found != given.end() ? found->second.c_str() : nullptr;
    };
    FILEVERMAKE record{};
    record.ulForm = plain ? FILEVER_MAKE_PLAIN : FILEVER_MAKE_EXTENDED;
    record.pszVendor = text("--vendor");
    record.pszRevision = text("--revision");
    record.pszDescription = text("--description");
    const bool dateGiven = given.count("--date") != 0;
    DateGiven date;
    HostName host;
    const bool machineGiven = given.count("--machine") != 0;
    if (!plain) {
        date = dateGiven ? DateOf(value("--date")) : DefaultDate();
        if (date.seconds) {
            record.flMake |= FILEVER_MAKE_DATE_SECONDS;
            record.llDateSeconds = *date.seconds;
        } else if (date.why && !dateGiven) {
            // The parts are judged first: any good date stands in.
            record.flMake |= FILEVER_MAKE_DATE_SECONDS;
        } else {
            // The date field written out, as given; or a value the command
            // could not read, judged as a text among the parts (its bytes),
            // and then refused in the words of the form it was read in.
            record.pszDate = text("--date");
        }
        if (!machineGiven)
            host = HostMachine();
        record.pszBuildMachine = machineGiven ? text("--machine") : host.machine.c_str();
        record.pszASDFeatureID = text("--asd");
        record.pszLanguageCode = text("--language");
        record.pszCountryCode = text("--country");
        record.pszBuild = text("--build");
        record.flMake |= given.count("--uniprocessor") != 0 ? FILEVER_MAKE_UNIPROCESSOR : 0;
        record.pszFixPakVersion = text("--fixpak");
    }
    Made made = MakeText(record);
    // The host's name is no option: when the library refuses it, the rest
    // of the record is judged without it.
    std::optional<std::string> hostError = host.error;
    if (!plain && !machineGiven && !hostError && made.code != FILEVER_OK && made.part == FILEVER_PART_MACHINE) {
        hostError = "make: the host name " + Quoted(host.machine) + " cannot be the build machine (" + made.why +
                    "); give --machine";
        record.pszBuildMachine = "";
        made = MakeText(record);
    }

    // A part of the options refused on its own comes first, then the date,
    // then the host's name, then the text as a whole.
    const bool partRefused = made.code != FILEVER_OK && made.part != FILEVER_PART_TEXT &&
                             made.part != FILEVER_PART_DATE;
    if (partRefused)
        return BadValue(OptionOf(made.part), value(OptionOf(made.part)), made.why);
    // A date the library refuses as a field of its form, the command
    // refuses in the words of the form it read.
    std::optional<std::string> dateWhy;
    const bool formRefused = made.code != FILEVER_OK && made.part == FILEVER_PART_DATE &&
                             made.why.starts_with("not a date");
    if (date.why && (formRefused || !dateGiven))
        dateWhy = date.why;
    else if (formRefused)
        dateWhy = made.why + ", an ISO 8601 date and time such as 2026-12-31T23:59:59Z, or @SECONDS since 1970";
    else if (made.code != FILEVER_OK && made.part == FILEVER_PART_DATE)
        dateWhy = made.why;
    if (dateWhy && dateGiven)
        return BadValue("--date", value("--date"), *dateWhy);
    if (dateWhy)
        ReportUsageError("make: SOURCE_DATE_EPOCH " + Quoted(std::getenv("SOURCE_DATE_EPOCH")) + ": " + *dateWhy);
    if (hostError)
        ReportUsageError(*hostError);
    else if (host.warning)
        ReportError(*host.warning);
    if (dateWhy || hostError)
        return kStatusUsage;

    // A revision of more than two parts, and numbers that the module
    // version word does not hold, are the writer's choice: told, and the
    // text carries them whole.
    for (const std::string &warning : made.warnings)
        ReportError("make: warning: " + warning);
    if (made.code != FILEVER_OK)
        return Usage("make: " + made.why);
    if (given.count("--def") != 0) {
        if (made.text.find('\'') != std::string::npos)
            return Usage("make: --def: the text holds a ', which the quotes of a DESCRIPTION line "
                                    "cannot carry");
        return PrintLine("DESCRIPTION '" + made.text + "'");
    }
    return PrintLine(made.text);
}
