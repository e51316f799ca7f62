// filever make, run as a build runs it: every text it prints parses into
// exactly the fields it was given, has nothing for lint to find, and is
// found by the file scanner among other bytes; a value that would not come
// back whole is refused with status 2.
#include "filever_tool.h"
#include "lint_rules.h"
#include "run_tool.h"
#include "temp_dir.h"

#include <filever.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The values given to make; the extended form's fields only without plain.
struct Fields {
    // Designated initializers must name members in declaration order, so moving a member breaks
    // the tables below. A string that a row leaves out is empty.
    std::string vendor{}, revision{}, description{};
    // When set, MakeArgs passes none of the members below, and ExpectRoundTrip expects their
    // record fields empty or zero. A caller may therefore fill them in either way, as the random
    // test does.
    bool plain = false;
    int64_t seconds = 0;  // --date @seconds
    std::string machine{}, asd{}, language{}, country{}, build{};
    bool uniprocessor = false;
    std::string fixPak{};
};

// Builds the command line for one set of fields. An option with an empty value is left out, which
// also checks that a missing option reads back as an empty field. Date and machine are passed in
// every extended case, even with an empty machine, since make would otherwise take them from the
// clock or the host.
std::vector<std::string> MakeArgs(const Fields &f) {
    std::vector<std::string> args = {"make", "--vendor", f.vendor, "--revision", f.revision};
    if (!f.description.empty())
        args.insert(args.end(), {"--description", f.description});
    // The plain form ends here because make refuses the options of the extended form next to
    // --plain.
    if (f.plain) {
        args.push_back("--plain");
        return args;
    }
    // The leading '@' marks a count of seconds, so 970757519 becomes "@970757519".
    std::string date(1, '@');
    date += std::to_string(f.seconds);
    args.insert(args.end(), {"--date", date, "--machine", f.machine});
    // The pointers refer to the strings of f, so nothing is copied until a value that is not empty
    // goes into args.
    const std::pair<const char *, const std::string *> optional[] = {
        {"--asd", &f.asd}, {"--language", &f.language}, {"--country", &f.country},
        {"--build", &f.build}, {"--fixpak", &f.fixPak}};
    for (const auto &[option, value] : optional)
        if (!value->empty())
            args.insert(args.end(), {option, *value});
    if (f.uniprocessor)
        args.push_back("--uniprocessor");
    return args;
}

// The date field as the C library writes it, in UTC and the C locale.
std::string CDate(int64_t seconds) {
    // This gives a second source for the expected date, worked out by the C library and not by the
    // tool under test. The day has two digits with a leading zero, as in "Oct 05", and a year of
    // four digits makes the field 24 characters long.
    const auto t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char field[64];
    std::strftime(field, sizeof field, "%a %b %d %H:%M:%S %Y", &tm);
    return field;
}

// Reads decimal digits and ignores leading zeros, so "056" gives 56. An empty string would make
// std::stoul throw, so callers pass at least one digit.
uint32_t Number(const std::string &digits) { return static_cast<uint32_t>(std::stoul(digits)); }

// Runs make on the fields and checks the text it prints: parsed, every
// field of the record as given; lint finds nothing but, for a revision of
// more than two parts, those parts, and numbers that the module version
// word does not hold, of which make warned; the file lookup finds it
// between other bytes.
std::string ExpectRoundTrip(const Fields &f) {
    // The printed text is returned so that a caller can also compare it letter by letter. An empty
    // string comes back when make failed or printed no line.
    const ToolRun run = Filever(MakeArgs(f));
    EXPECT_EQ(run.status, 0) << run.err;
    // The empty check must come before back(), which is undefined on an empty string. The early
    // return is written out because the ASSERT macros of GoogleTest need a function that returns
    // void, and this one returns a string.
    if (run.status != 0 || run.out.empty() || run.out.back() != '\n') {
        ADD_FAILURE() << "no line printed: " << run.out;
        return "";
    }
    // The newline belongs to the output and not to the version string, so it is cut before
    // parsing.
    const std::string text = run.out.substr(0, run.out.size() - 1);
    SCOPED_TRACE(text);

    FILEVERINFO r;
    EXPECT_EQ(FileVerParseVersionString(text.c_str(), FILEVER_INFO_LEVEL, &r), 0u);
    const std::size_t dot = f.revision.find('.');
    const std::string minorOn = f.revision.substr(dot + 1);
    const uint32_t major = Number(f.revision.substr(0, dot)), minor = Number(minorOn.substr(0, minorOn.find('.')));
    // A build that was left out and a build of "0" are both expected as 0 in the record.
    const uint32_t build = f.plain || f.build.empty() ? 0 : Number(f.build);
    EXPECT_EQ(r.ulMajor, major);
    EXPECT_EQ(r.ulMinor, minor);
    EXPECT_EQ(r.ulBuild, build);
    EXPECT_EQ(r.ulFormatLevel, f.plain ? 0u : 1u);
    // The extended flag is expected in each case without plain, and the uniprocessor flag only on
    // top of it.
    EXPECT_EQ(r.flFlags, f.plain ? 0u : FV_EXTENDED_FORMAT | (f.uniprocessor ? FV_UNIPROCESSOR : 0u));
    EXPECT_EQ(r.szVendor, f.vendor);
    EXPECT_EQ(r.szDescription, f.description);
    // The expected file version is put together from the numbers and not from the given text, so
    // leading zeros vanish: "14.056" gives "14.56". A build other than 0 adds a third part, as
    // 2.10 with build 27 gives "2.10.27". Parts of the revision behind the minor number do not
    // count.
    std::string fileVersion = std::to_string(major) + "." + std::to_string(minor);
    if (build != 0)
        fileVersion.append(1, '.').append(std::to_string(build));
    EXPECT_EQ(r.szFileVersion, fileVersion);
    EXPECT_EQ(r.szDateTime, f.plain ? "" : CDate(f.seconds));
    EXPECT_EQ(r.szBuildMachine, f.plain ? "" : f.machine);
    EXPECT_EQ(r.szASDFeatureID, f.plain ? "" : f.asd);
    EXPECT_EQ(r.szLanguageCode, f.plain ? "" : f.language);
    EXPECT_EQ(r.szCountryCode, f.plain ? "" : f.country);
    EXPECT_EQ(r.szFixPakVersion, f.plain ? "" : f.fixPak);

    // A second dot means more than two parts: "2.10.7" has one, "2.10" has not.
    const bool moreParts = f.revision.find('.', dot + 1) != std::string::npos;
    // The largest values that fit are 255, 2047 and 31, which is 8, 11 and 5 bits. A build of 27
    // fits, while a build of 1234567 or a major number of 214748364 does not.
    const bool wraps = major > 255 || minor > 2047 || build > 31;
    // Each finding must have its cause in the given fields. A finding of another kind fails, and
    // so does a wrap reported for numbers that fit.
    for (const Finding &finding : LintText(text))
        EXPECT_TRUE((moreParts && finding.kind == FindingKind::kRevisionParts) ||
                    (wraps && finding.kind == FindingKind::kWraps))
            << FindingText(finding);
    // This works in both directions: a warning must appear when one of the two causes holds, and
    // standard error must stay empty when neither does.
    EXPECT_EQ(run.err.empty(), !moreParts && !wraps) << run.err;

    TempDir dir;
    // The literal is split after \x7f because the E of ELF is a hex digit and would join the
    // escape. The s suffix keeps the zero bytes, where a plain C string would stop at the first
    // one. The bytes in front hold a lone '@', '#' and ':', which the lookup must pass over, and a
    // zero byte separates the text from the trailer.
    const std::string path = dir.Write("module.bin", "\x7f" "ELF\0\1\2 some code @ # : \0"s + text + "\0trailer\n"s);
    // The buffer starts zeroed and has far more room than the longest text made here. Its size is
    // handed over by pointer.
    char found[4096] = {};
    uint32_t size = sizeof found;
    EXPECT_EQ(FileVerGetVersionStringFromFile(path.c_str(), found, &size), 0u);
    EXPECT_EQ(found, text);
    return text;
}

// Runs fixed cases at the edges of what make accepts: empty fields, fields filled to their limit,
// leading zeros, the last second of the year 9999 and revisions of more than two parts.
TEST(FileverMake, ATableOfFieldsReadsBackWhole) {
    // Both values have exactly the greatest length allowed: 31 characters for the vendor, and 20 +
    // 59 = 79 for the description. One character more is refused, as the last test shows.
    const std::string v31(31, 'V'), d79 = "Serial port driver, " + std::string(59, 'd');
    // Rows 0, 3 and 4 are used by index below, so a new row belongs at the end. The 11 characters
    // of a file version are reached twice: by "1.2.1234567", and by "214748364.7", whose build of
    // 0 adds nothing.
    const Fields table[] = {
        {.vendor = "ACME", .revision = "2.10", .plain = true},
        {.vendor = "ACME Corp", .revision = "0.0", .description = "Serial port driver \"COM\"", .plain = true},
        {.vendor = v31, .revision = "14.056", .description = d79, .plain = true},
        {.vendor = "ACME", .revision = "2.10", .description = "Serial port driver", .seconds = 970757519,
         .machine = "BLD01", .asd = "F123", .language = "EN", .country = "US", .build = "27",
         .uniprocessor = true, .fixPak = "FP3"},
        // Every optional field empty, the machine too.
        {.vendor = "A", .revision = "1.0", .seconds = 0},
        // Every field as long as its room; a file version of 11 characters.
        {.vendor = v31, .revision = "1.2", .description = d79, .seconds = 253402300799, .machine = "BUILDHOST01",
         .asd = "FEATURE.123", .language = "ENG", .country = "USA", .build = "1234567", .fixPak = "FP12.345-67"},
        {.vendor = "ACME", .revision = "214748364.7", .seconds = 951782400, .machine = "b", .build = "0"},
        // More parts: printed with a warning, the parts stay in the text.
        {.vendor = "ACME", .revision = "2.10.7", .description = "three parts", .plain = true},
        {.vendor = "ACME", .revision = "1.2.0.1", .seconds = 1798700400, .machine = "m"},
    };
    for (const Fields &f : table)
        ExpectRoundTrip(f);
    // The exact texts pin the layout itself, which the round trip alone would not, since it only
    // shows that whatever was printed parses back.
    EXPECT_EQ(ExpectRoundTrip(table[3]),
              "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver");
    EXPECT_EQ(ExpectRoundTrip(table[0]), "@#ACME:2.10#@");
    // Empty fields keep their colons: six colons separate the seven fields from the machine to the
    // FixPak version, so each keeps its place.
    EXPECT_EQ(ExpectRoundTrip(table[4]), "@#A:1.0#@##1##Thu Jan 01 00:00:00 1970 ::::::@@");
}

// Random values from the characters each field may hold, seeded so that a
// failure comes back on every run.
TEST(FileverMake, RandomFieldsReadBackWhole) {
    // The order of the draws is part of the case: adding, removing or moving a draw changes the
    // values of the later rounds for the same seed.
    std::mt19937 random(15);
    // Draws a length from least to most, both included, and then fills each position from the
    // alphabet. The alphabet must not be empty, because size() - 1 would wrap around. A least of 0
    // lets optional fields come out empty.
    const auto pick = [&random](const std::string &alphabet, std::size_t least, std::size_t most) {
        std::string text(std::uniform_int_distribution<std::size_t>(least, most)(random), ' ');
        for (char &c : text)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return text;
    };
    // Both ends are included, and the digits have no leading zeros.
    const auto number = [&random](uint32_t most) {
        return std::to_string(std::uniform_int_distribution<uint32_t>(0, most)(random));
    };
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // '#' is missing because make refuses it in a description. '@', '$' and '%' are missing too,
    // so that no text starts with '@' or forms a placeholder such as $(VENDOR) or %F by chance.
    const std::string words = name + " .,;:-_()/+!?'\"*&=<>[]|~^`";
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed 15");
        Fields f;
        // The first character is a letter or digit, so the vendor never begins with a blank. Up to
        // 30 more give the full 31. The dot is not among the characters, as make refuses it in a
        // vendor.
        f.vendor = pick(name, 1, 1) + pick(name + " -_&+", 0, 30);
        // Both numbers stay within the module version word, so a wrap warning can only come from
        // the build. About one revision in five gets a third part, which must bring its own
        // warning.
        f.revision = number(255) + "." + number(2047) + (random() % 5 == 0 ? std::string(1, '.').append(number(99)) : std::string());
        // About a quarter have no description. The others start with a letter or digit, since a
        // leading blank is refused, and reach at most 1 + 78 = 79 characters.
        f.description = random() % 4 == 0 ? "" : pick(name, 1, 1) + pick(words, 0, 78);
        f.plain = random() % 3 == 0;
        // The upper end is 9999-12-31 23:59:59 UTC, the last second that make accepts.
        f.seconds = std::uniform_int_distribution<int64_t>(0, 253402300799)(random);
        // The colon is missing from the characters of this and the following fields because it
        // ends a field.
        f.machine = pick(name + "-_.", 0, 11);
        f.asd = pick(name + ".-", 0, 11);
        f.language = pick(name, 0, 3);
        f.country = pick(name, 0, 3);
        f.uniprocessor = random() % 2 == 0;
        f.fixPak = pick(name + ".-", 0, 11);
        // A build whose file version still fits its 11 characters.
        const std::string build = random() % 4 == 0 ? "" : number(99999);
        // Finds the end of the minor number, or npos when there is no third part, in which case
        // substr takes the whole revision.
        const std::size_t minorEnd = f.revision.find('.', f.revision.find('.') + 1);
        // The 1 counts the dot before the build. "255.2047" has 8 characters, so a build of two
        // digits gives 8 + 1 + 2 = 11 and is used, while one of three digits gives 12 and is
        // dropped. A dropped build leaves the field empty, and the round goes on without it.
        if (f.revision.substr(0, minorEnd).size() + 1 + build.size() <= 11 && build != "0")
            f.build = build;
        ExpectRoundTrip(f);
    }
}

// The date field in UTC: --date @SECONDS before SOURCE_DATE_EPOCH before
// now; a date written out is taken as it is.
TEST(FileverMake, DateFromTheOptionTheEnvironmentOrTheClock) {
    // The base has no date, so each run shows where make takes it from. The machine is fixed to
    // keep the host's name out of the expected text.
    const std::vector<std::string> base = {"make", "--vendor", "A", "--revision", "1.0", "--machine", "m"};
    const auto withDate = [&base](const std::string &date) {
        // Works on a copy, so base stays without a date for the runs that need the environment or
        // the clock.
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--date", date});
        return args;
    };
    // Each pair holds the value given and the field expected. An offset is subtracted to reach
    // UTC: 23:59:59 at -05:30 is 05:29:59 of the next day, and 00:30 at +01 is 23:30 of the day
    // before. A date already in the form of the field keeps its spelling, so "Dec  3" is not
    // rewritten to "Dec 03".
    const std::pair<std::string, std::string> dates[] = {
        {"@0", "Thu Jan 01 00:00:00 1970"},
        {"@951782400", "Tue Feb 29 00:00:00 2000"},
        {"@1798700400", "Thu Dec 31 07:00:00 2026"},
        {"@253402300799", "Fri Dec 31 23:59:59 9999"},
        {"Thu Dec 31 07:00:00 2026", "Thu Dec 31 07:00:00 2026"},
        {"Thu Dec  3 07:00:00 2026", "Thu Dec  3 07:00:00 2026"},
        // ISO 8601: a date alone is its first second in UTC; a time is in
        // UTC unless an offset follows, which is applied; a fraction of a
        // second is dropped; 24:00 ends the day.
        {"2026-12-31", "Thu Dec 31 00:00:00 2026"},
        {"2026-12-31T23:59:59", "Thu Dec 31 23:59:59 2026"},
        {"2026-12-31 23:59", "Thu Dec 31 23:59:00 2026"},
        {"2026-12-31t23:59:59.999z", "Thu Dec 31 23:59:59 2026"},
        {"2026-12-31T08:00:00+01:00", "Thu Dec 31 07:00:00 2026"},
        {"2026-12-31T23:59:59,5-0530", "Fri Jan 01 05:29:59 2027"},
        {"2026-12-31T00:30+01", "Wed Dec 30 23:30:00 2026"},
        {"20261231T235959Z", "Thu Dec 31 23:59:59 2026"},
        {"20240229T1200+0100", "Thu Feb 29 11:00:00 2024"},
        {"2026-12-31T24:00:00", "Fri Jan 01 00:00:00 2027"},
        {"1970-01-01T01:00+01:00", "Thu Jan 01 00:00:00 1970"},
        {"9999-12-31T23:59:59Z", "Fri Dec 31 23:59:59 9999"},
        {"2026-12-31T07:00:00." + std::string(100000, '9') + "Z", "Thu Dec 31 07:00:00 2026"},
    };
    for (const auto &[date, field] : dates) {
        const ToolRun run = Filever(withDate(date));
        EXPECT_EQ(run.out, "@#A:1.0#@##1##" + field + " m::::::@@\n") << date;
        EXPECT_EQ(run.status, 0) << run.err;
    }

    // From here on the variable is changed for the whole process, so the runs that depend on it
    // are made one after another and it is removed again before the results are checked.
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1798700400", 1), 0);
    const ToolRun reproducible = Filever(base);
    // The option must win although the variable is still set.
    const ToolRun overridden = Filever(withDate("@0"));
    // An empty variable counts as unset, so this run has to use the clock.
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "", 1), 0);
    // The clock is read on both sides of the run because the second may change while the tool
    // works. Either reading is accepted below.
    const std::time_t before = std::time(nullptr);
    const ToolRun emptyIsUnset = Filever(base);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "soon", 1), 0);
    const ToolRun malformed = Filever(base);
    ASSERT_EQ(unsetenv("SOURCE_DATE_EPOCH"), 0);

    EXPECT_EQ(reproducible.out, "@#A:1.0#@##1##Thu Dec 31 07:00:00 2026 m::::::@@\n");
    EXPECT_EQ(overridden.out, "@#A:1.0#@##1##Thu Jan 01 00:00:00 1970 m::::::@@\n");
    // The text "@#A:1.0#@##1##" in front of the date has 14 characters, and the date field itself
    // has 24.
    const std::string now = emptyIsUnset.out.substr(14, 24);
    EXPECT_TRUE(now == CDate(before) || now == CDate(after)) << emptyIsUnset.out;
    EXPECT_EQ(malformed.out, "");
    // A malformed variable is refused and not passed over in favour of the clock, so a build with
    // a wrong setting stops with a message.
    EXPECT_EQ(malformed.err, "filever: make: SOURCE_DATE_EPOCH \"soon\": not a whole number of seconds since 1970\n"
                             "Try 'filever --help'.\n");
    EXPECT_EQ(malformed.status, 2);
}

// Without --machine the build machine is the host's name, cut to 11
// characters with a warning.
TEST(FileverMake, MachineDefaultsToTheHostName) {
    // The size passed is one less than the array, so the last byte stays zero. POSIX does not
    // promise a terminator when a name is cut to fit.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string name = host;
    // The date is fixed so that only the machine field depends on the host.
    const ToolRun run = Filever({"make", "--vendor", "A", "--revision", "1.0", "--date", "@0"});
    // A colon would end the field and a leading blank is refused, so on such a host there is no
    // valid default to compare with. GTEST_SKIP leaves the test here.
    if (name.empty() || name.find(':') != std::string::npos || name[0] == ' ')
        GTEST_SKIP() << "this host's name cannot be a build machine: " << name;
    EXPECT_EQ(run.status, 0) << run.err;
    // A name of 11 characters or fewer comes back whole from substr, so one expectation covers
    // both cases.
    EXPECT_EQ(run.out, "@#A:1.0#@##1##Thu Jan 01 00:00:00 1970 " + name.substr(0, 11) + "::::::@@\n");
    // A cut name must be reported in full, and a name that fits must cause no message at all.
    if (name.size() > 11)
        EXPECT_NE(run.err.find("warning: the host name \"" + name + "\" is longer than 11 characters"),
                  std::string::npos)
            << run.err;
    else
        EXPECT_EQ(run.err, "");
}

// With --def the text is wrapped in a DESCRIPTION line between single quotes. Double quotes pass
// through unchanged, while a single quote in the text cannot be written.
TEST(FileverMake, DefinitionLineQuotesTheText) {
    const ToolRun def = Filever({"make", "--def", "--plain", "--vendor", "ACME", "--revision", "2.10",
                                 "--description", "Serial \"COM\" port driver"});
    EXPECT_EQ(def.out, "DESCRIPTION '@#ACME:2.10#@ Serial \"COM\" port driver'\n");
    EXPECT_EQ(def.status, 0) << def.err;
    // This also covers the spelling with an equals sign between option and value, which must work
    // like two separate arguments.
    const ToolRun extended = Filever({"make", "--def", "--vendor=ACME", "--revision=1.0", "--date=@0", "--machine=m"});
    EXPECT_EQ(extended.out, "DESCRIPTION '@#ACME:1.0#@##1##Thu Jan 01 00:00:00 1970 m::::::@@'\n");
    // A quote of the text would end the quoted string early.
    const ToolRun quote = Filever({"make", "--def", "--plain", "--vendor", "ACME", "--revision", "2.10",
                                   "--description", "Joe's driver"});
    EXPECT_EQ(quote.out, "");
    EXPECT_NE(quote.err.find("--def: the text holds a '"), std::string::npos) << quote.err;
    EXPECT_EQ(quote.status, 2);
    // Without --def the same text is fine.
    EXPECT_EQ(Filever({"make", "--plain", "--vendor", "ACME", "--revision", "2.10", "--description", "Joe's driver"})
                  .out,
              "@#ACME:2.10#@ Joe's driver\n");
}

TEST(FileverMake, HelpNamesTheWritingCommands) {
    // Only key parts of the help are compared, so other wording is free to change. The newline at
    // the end of the usage lines pins them to their last word.
    const ToolRun help = Filever({"--help"});
    for (const char *part : {"filever make --vendor V --revision R [OPTION...]\n", "filever lint [--json] TEXT...\n",
                             "filever set [--old] FILE TEXT\n", "filever unset [--old] FILE\n", "    --def ",
                             "    --old ", "SOURCE_DATE_EPOCH"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// Each refusal: nothing on standard output, status 2, and a line that names
// the option and says why.
TEST(FileverMake, RefusesWhatWouldNotComeBackWhole) {
    // The arguments are a whole command line, and why is a part of the expected message, so a row
    // need not repeat all of it.
    struct Refusal {
        std::vector<std::string> args;
        std::string why;
    };
    // Each base is complete except for the options its rows add. An option given twice is refused
    // for that reason alone, so a row testing --machine starts from datedOnly and a row testing
    // --date starts from machineOnly.
    const std::vector<std::string> plain = {"make", "--vendor", "ACME", "--revision", "1.0", "--plain"};
    const std::vector<std::string> datedOnly = {"make", "--vendor", "ACME", "--revision", "1.0", "--date", "@0"};
    const std::vector<std::string> machineOnly = {"make", "--vendor", "ACME", "--revision", "1.0", "--machine", "m"};
    const std::vector<std::string> extended = {"make",   "--vendor", "ACME", "--revision", "1.0",
                                               "--date", "@0",       "--machine", "m"};
    // The first argument is taken by value, so the shared bases are not changed from row to row.
    const auto with = [](std::vector<std::string> args, const std::vector<std::string> &more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Many rows lie just past a limit accepted above. "1.0.12345678" has 12 characters and only 11
    // would come back. 00:59 at +01:00 on the first day of 1970 is still 1969 in UTC. The year
    // 2100 is divisible by 100 but not by 400 and has no 29 February, unlike 2000.
    const Refusal refusals[] = {
        // The command line.
        {{"make"}, "make: --vendor is required"},
        {{"make", "--vendor", "A"}, "make: --revision is required"},
        {with(plain, {"--vendor", "B"}), "make: --vendor given twice"},
        {with(plain, {"--plain"}), "make: --plain given twice"},
        {{"make", "--revision", "1.0", "--vendor"}, "make: --vendor needs a value"},
        {{"make", "--vendor", "A", "--revision", "1.0", "--plain=yes"}, "make: --plain takes no value"},
        {with(plain, {"--color"}), "make: unknown option: --color"},
        {with(plain, {"-v"}), "make: unknown option: -v"},
        {with(plain, {"extra"}), "make: takes options only, not \"extra\""},
        {with(plain, {"--date", "@0"}), "make: --date is a field of the extended form, not of --plain"},
        {with(plain, {"--uniprocessor"}), "make: --uniprocessor is a field of the extended form, not of --plain"},
        // The vendor.
        {{"make", "--vendor", "", "--revision", "1.0"}, "--vendor \"\": empty"},
        {{"make", "--vendor", "AC:ME", "--revision", "1.0"}, "holds ':', which ends the vendor"},
        {{"make", "--vendor", "AC#ME", "--revision", "1.0"}, "holds '#'"},
        {{"make", "--vendor", "@ACME", "--revision", "1.0"}, "begins with '@'"},
        {{"make", "--vendor", "ACME Inc.", "--revision", "1.0"}, "holds '.', which makes sigview show the revision"},
        {{"make", "--vendor", std::string(32, 'V'), "--revision", "1.0"}, "32 characters, where the vendor holds 31"},
        {{"make", "--vendor", "AC\tME", "--revision", "1.0"}, "--vendor \"AC\\x09ME\": holds control bytes"},
        {{"make", "--vendor", "Caf\xc3\xa9", "--revision", "1.0"}, "holds bytes of 0x80 and above"},
        {{"make", "--vendor", "$(VENDOR)", "--revision", "1.0"}, "vendor \"$(VENDOR)\": an unexpanded placeholder"},
        // The revision.
        {{"make", "--vendor", "A", "--revision", "1"}, "no minor number"},
        {{"make", "--vendor", "A", "--revision", ""}, "not decimal numbers"},
        {{"make", "--vendor", "A", "--revision", "1.x"}, "not decimal numbers"},
        {{"make", "--vendor", "A", "--revision", "1..2"}, "not decimal numbers"},
        {{"make", "--vendor", "A", "--revision", "-1.0"}, "not decimal numbers"},
        {{"make", "--vendor", "A", "--revision", "v1.0"}, "not decimal numbers"},
        {{"make", "--vendor", "A", "--revision", "1.2147483648"}, "not decimal numbers of at most 2147483647"},
        {{"make", "--vendor", "A", "--revision", "$(VERSION)"}, "not decimal numbers"},
        // The description.
        {with(plain, {"--description", std::string(80, 'd')}), "80 characters, where the description holds 79"},
        {with(plain, {"--description", "issue #1"}), "holds '#', which reads back as '*'"},
        {with(plain, {"--description", " leading"}), "begins with a blank or '@'"},
        {with(plain, {"--description", "@leading"}), "begins with a blank or '@'"},
        {with(plain, {"--description", "line\r\n"}), "holds control bytes"},
        {with(plain, {"--description", "\x1a"}), "holds control bytes"},
        {with(plain, {"--description", "built on %HOSTNAME%"}), "\"%HOSTNAME%\": an unexpanded placeholder"},
        {with(plain, {"--description", "built %F"}), "\"%F\": an unexpanded date format"},
        {with(plain, {"--description", "r\xe9seau"}), "holds bytes of 0x80 and above"},
        // The extended fields.
        {with(datedOnly, {"--machine", "BUILDHOST012"}), "12 characters, where the build machine holds 11"},
        {with(datedOnly, {"--machine", "a:b"}), "holds ':', which ends the build machine"},
        {with(datedOnly, {"--machine", " lead"}), "begins with a blank"},
        {with(datedOnly, {"--machine", "@HOST@"}), "\"@HOST@\": an unexpanded placeholder"},
        {with(extended, {"--asd", "FEATURE.1234"}), "12 characters, where the ASD feature holds 11"},
        {with(extended, {"--language", "ENGL"}), "4 characters, where the language code holds 3"},
        {with(extended, {"--country", "U:S"}), "holds ':', which ends the country code"},
        {with(extended, {"--fixpak", "FP123456789X"}), "12 characters, where the FixPak version holds 11"},
        {with(extended, {"--fixpak", "F:P"}), "holds ':'"},
        {with(extended, {"--fixpak", "FP@"}), "ends in '@'"},
        {with(extended, {"--build", "x9"}), "not a decimal number"},
        {with(extended, {"--build", "-5"}), "not a decimal number"},
        {with(extended, {"--build", "2147483648"}), "not a decimal number of at most 2147483647"},
        {with(extended, {"--build", "12345678"}), "the file version reads back as \"1.0.1234567\""},
        {with(machineOnly, {"--date", "@"}), "not a whole number of seconds since 1970"},
        {with(machineOnly, {"--date", "@-1"}), "not a whole number of seconds since 1970"},
        {with(machineOnly, {"--date", "@253402300800"}), "later than 9999-12-31 23:59:59 UTC"},
        {with(machineOnly, {"--date", "31.12.2026 07:00"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "Dec 31 2026"}),
         "not a date and time of the form Www Mmm dd hh:mm:ss yyyy, an ISO 8601 date and time such as "
         "2026-12-31T23:59:59Z, or @SECONDS since 1970"},
        {with(machineOnly, {"--date", "2026-02-30"}), "--date \"2026-02-30\": no such day: 2026-02-30"},
        {with(machineOnly, {"--date", "2100-02-29"}), "no such day: 2100-02-29"},
        {with(machineOnly, {"--date", "2026-13-01"}), "no such month: 13"},
        {with(machineOnly, {"--date", "2026-00-10"}), "no such month: 00"},
        {with(machineOnly, {"--date", "2026-12-31T24:00:01"}), "no such time of day: 24:00:01"},
        {with(machineOnly, {"--date", "2026-12-31T12:60"}), "no such time of day: 12:60:00"},
        {with(machineOnly, {"--date", "2026-12-31T23:59:60Z"}), "no such time of day: 23:59:60 (a leap second"},
        {with(machineOnly, {"--date", "2026-12-31T12:00+24:00"}), "no such offset from UTC: +24:00 (at most 23:59)"},
        {with(machineOnly, {"--date", "2026-12-31T12:00-01:60"}), "no such offset from UTC: -01:60"},
        {with(machineOnly, {"--date", "1969-12-31T23:59:59Z"}), "earlier than 1970-01-01 00:00:00 UTC"},
        {with(machineOnly, {"--date", "1970-01-01T00:59+01:00"}), "earlier than 1970-01-01 00:00:00 UTC"},
        {with(machineOnly, {"--date", "9999-12-31T23:59:59-00:01"}), "later than 9999-12-31 23:59:59 UTC"},
        // Other forms: the date with an offset but no time, a form mixed of
        // basic and extended, a T with nothing behind it, a fraction of
        // nothing, a week or ordinal date, a blank behind, a year of five
        // digits, a time of one digit.
        {with(machineOnly, {"--date", "2026-12-31Z"}), "not an ISO 8601 date and time: give YYYY-MM-DD"},
        {with(machineOnly, {"--date", "2026-12-31T235959"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "20261231T23:59:59"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31T"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31T23:59:59."}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-W53-4"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-365"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31 "}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "20260-12-31"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31T7:00"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31T07:00+1"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31T07:00:00+01:00:00"}), "not an ISO 8601 date and time"},
        {with(machineOnly, {"--date", "2026-12-31T07:00" + std::string(100000, '0')}), "not an ISO 8601 date"},
        {with(machineOnly, {"--date", "Fri Dec 31 07:00:00 2026"}), "wrong weekday: Dec 31 2026 is a Thu"},
        {with(machineOnly, {"--date", "Thu Feb 29 07:00:00 2026"}), "no such day: Feb 29 2026"},
        {with(machineOnly, {"--date", "Thu Dec 31 24:00:00 2026"}), "no such time of day: 24:00:00"},
    };
    for (const Refusal &r : refusals) {
        // Puts the command line into the failure message, since all rows share the same checks.
        SCOPED_TRACE("filever " + Joined(r.args));
        const ToolRun run = Filever(r.args);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(r.why), std::string::npos) << run.err;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the tool and command name.
        EXPECT_EQ(run.err.rfind("filever: make: ", 0), 0u) << run.err;
        EXPECT_EQ(run.status, 2);
    }
    // A date with any one byte behind it is no date: refused, with the
    // option named.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string date = "2026-12-31" + std::string(1, static_cast<char>(byte));
        const ToolRun run = Filever(with(machineOnly, {"--date", date}));
        EXPECT_EQ(run.out, "") << byte;
        // The expected text stops before the added byte, because a control byte is shown as an
        // escape such as \x09 and not as itself.
        EXPECT_EQ(run.err.rfind("filever: make: --date \"2026-12-31", 0), 0u) << run.err;
        EXPECT_EQ(run.status, 2) << byte;
    }
}

}  // namespace
