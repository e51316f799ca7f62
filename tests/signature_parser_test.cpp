// The signature parser: the argument checks of the public parse operation,
// and ParseVersionString on plain, extended and bare texts, their failures,
// the cuts to field capacity and texts longer than the working buffer.
#include "expect_record.h"
#include "filever.h"
#include "version_parsers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// Expected records are written with designated initialisers that name only
// the fields a form fills; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Checks the version text parser by tables of texts, each with the return code and, in most
// tables, the whole record it must leave. Parse is the common entry: it picks the internal or the
// public route, hands back the record even after a failure, and ExpectParse runs both routes and
// compares them with one expectation. Ext and ExtBase are a pair, a well-formed extended text and
// its record, from which the extended cases change one part at a time. The argument checks and the
// reuse test call the parser directly, since Parse always supplies a valid text and a fresh
// record.
enum class Via { Internal, Public };

// Parses the text from a heap block of exactly its size (so that a read past
// its NUL is caught) into a heap record that held garbage (so that a field
// left uncleared shows), and checks that the text was not changed.
uint32_t Parse(const std::string &text, FILEVERINFO &out, Via via = Via::Internal) {
    // The one byte beyond the characters is for the NUL, so the block ends exactly where the text
    // does and has no slack to hide an overrun.
    const std::size_t size = text.size() + 1;
    auto buf = std::make_unique<char[]>(size);
    std::memcpy(buf.get(), text.c_str(), size);
    auto rec = std::make_unique<FILEVERINFO>();
    // With 0xA5 in every byte, a 32-bit number the parser skips reads 0xA5A5A5A5 and a text field
    // it skips has no NUL. Zeros here would look just like a properly cleared record.
    std::memset(rec.get(), 0xA5, sizeof *rec);
    // The public route needs the info level as well; with the accepted level and two non-null
    // pointers it gets past its argument checks, so both routes are judged on the text alone.
    const uint32_t code = via == Via::Internal
                              ? ParseVersionString(buf.get(), rec.get())
                              : FileVerParseVersionString(buf.get(), FILEVER_INFO_LEVEL, rec.get());
    // The comparison takes in the NUL, so a parser that cuts the text in place and forgets to
    // restore it is caught. It does not stop the function, and the record still reaches the
    // caller.
    EXPECT_EQ(std::memcmp(buf.get(), text.c_str(), size), 0) << "the caller's text was changed";
    // The copy is made whatever the code was, because the failure tests examine what a refused
    // text left behind. It has to happen before rec frees the heap record on return.
    out = *rec;
    return code;
}

// Parses through the internal parser and through the public operation; both
// must give the same code and record.
void ExpectParse(const std::string &text, uint32_t code, const Rec &expected) {
    // Each route gets its own call of Parse and with it a newly spoiled record, so nothing the
    // first route stored can make the second one pass.
    for (Via via : {Via::Internal, Via::Public}) {
        SCOPED_TRACE(via == Via::Internal ? "ParseVersionString" : "FileVerParseVersionString");
        FILEVERINFO info;
        // A wrong code does not end the check: the record is still compared, which shows how far
        // the parser got. The info passed in needs no initial value, as Parse overwrites it whole.
        EXPECT_EQ(Parse(text, info, via), code);
        ExpectRecord(info, expected);
    }
}

// One row of a table. The record is expected for failing texts too, where it lists the fields
// stored before the parser gave up; fields that a row leaves out are expected at their defaults.
struct Case {
    const char *name;
    std::string text;
    uint32_t code;
    Rec rec;
};

void RunCases(const Case *begin, const Case *end) {
    for (const Case *c = begin; c != end; ++c) {
        // The text is put in brackets so that blanks at its ends, which several cases depend on,
        // can be seen in a failure message.
        SCOPED_TRACE(std::string(c->name) + ": [" + c->text + "]");
        ExpectParse(c->text, c->code, c->rec);
    }
}

// Takes the length from the array's type, so a row can be added to a table without a count to keep
// in step. The call inside has two arguments and therefore goes to the pointer overload, not back
// to this one.
template <std::size_t N>
void RunCases(const Case (&cases)[N]) {
    RunCases(cases, cases + N);
}

// The two flag values an extended text can give here. The second is expected when the uniprocessor
// field begins with u or U, as in "U", "Uni" and "uu"; "MP", an empty field and " U" with its
// leading blank give the first.
constexpr uint32_t kExt = FV_EXTENDED_FORMAT;
constexpr uint32_t kExtUni = FV_EXTENDED_FORMAT | FV_UNIPROCESSOR;

// The length matters as much as the content: the parser takes the date by count and not up to a
// delimiter, so a replacement of another length would shift every field behind it.
constexpr const char *kDate = "Thu Oct 05 14:51:59 2000";  // 24 characters
// Ends in "#2" on purpose, so that the replacement of '#' in descriptions is seen. The truncation
// test cuts this text at every length, and the reuse test fills a record with it first.
constexpr const char *kExtendedExample =
    "@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver #2";

// An extended signature: head, level, 24-character date, the unexamined
// separator, then the colon fields, FixPak, "@@" and description.
std::string Ext(const std::string &fields, const std::string &level = "1",
                const std::string &date = kDate, char separator = ' ',
                const std::string &head = "ACME:2.10") {
    // The fields go in as they are, with no "@@" added, so a caller can leave out the end mark or
    // a colon to build a malformed text.
    return "@#" + head + "#@##" + level + "##" + date + separator + fields;
}

// The record of Ext("BLD01:F123:EN:US:27:U:FP3@@ d").
Rec ExtBase() {
    // The file version is made of the three numbers, 2, 10 and 27, so a case that changes one of
    // them in its copy must change fileVersion as well.
    return Rec{.level = 1, .flags = kExtUni, .major = 2, .minor = 10, .build = 27,
               .vendor = "ACME", .dateTime = kDate, .machine = "BLD01", .asd = "F123",
               .lang = "EN", .country = "US", .fixpak = "FP3", .fileVersion = "2.10.27",
               .description = "d"};
}

// ---------------------------------------------------------------------------

TEST(FileVerParseVersionStringChecks, OtherInfoLevelsGive124WhateverTheArguments) {
    // The level must be judged before the pointers: with two null pointers the accepted level
    // gives 111, while these levels must still give 124.
    for (uint32_t level : {0u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(level);
        FILEVERINFO info{};
        EXPECT_EQ(FileVerParseVersionString("@#ACME:1.2#@x", level, &info), FILEVER_ERROR_INFO_LEVEL);
        EXPECT_EQ(FileVerParseVersionString(nullptr, level, nullptr), FILEVER_ERROR_INFO_LEVEL);
        EXPECT_EQ(FileVerParseVersionString("", level, &info), FILEVER_ERROR_INFO_LEVEL);
    }
}

// Fixes the second step of the order: the record pointer is looked at before the text. A null text
// alone gives 4, but together with a null record it gives 111.
TEST(FileVerParseVersionStringChecks, NullRecordGives111EvenForANullText) {
    EXPECT_EQ(FileVerParseVersionString(nullptr, FILEVER_INFO_LEVEL, nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(FileVerParseVersionString("", FILEVER_INFO_LEVEL, nullptr), FILEVER_ERROR_BUFFER_SIZE);
    EXPECT_EQ(FileVerParseVersionString("@#ACME:1.2#@x", FILEVER_INFO_LEVEL, nullptr),
              FILEVER_ERROR_BUFFER_SIZE);
}

TEST(FileVerParseVersionStringChecks, NullOrEmptyTextGives4) {
    FILEVERINFO info{};
    // With level and record in order, the text is the last argument left to refuse, and a null one
    // is answered like an empty one.
    EXPECT_EQ(FileVerParseVersionString(nullptr, FILEVER_INFO_LEVEL, &info), FILEVER_ERROR_MALFORMED);
    EXPECT_EQ(FileVerParseVersionString("", FILEVER_INFO_LEVEL, &info), FILEVER_ERROR_MALFORMED);
    // The parser itself clears the record before it refuses the empty text.
    EXPECT_EQ(Parse("", info, Via::Internal), FILEVER_ERROR_MALFORMED);
    // Parse had filled the record with garbage, so a record at its defaults proves the clearing;
    // the zeroed info above could not have shown it.
    ExpectRecord(info, {});
}

// ---------------------------------------------------------------------------

TEST(SignatureParser, PlainWorkedExample) {
    // The head up to "#@" splits at its colon into vendor and revision, and the revision at its
    // dot into 2 and 10. The blank behind "#@" is not part of the description.
    ExpectParse("@#ACME:2.10#@ Serial port driver", FILEVER_OK,
                {.major = 2, .minor = 10, .vendor = "ACME", .fileVersion = "2.10",
                 .description = "Serial port driver"});
}

TEST(SignatureParser, ExtendedWorkedExample) {
    Rec e = ExtBase();
    // The '#' of "#2" must come out as '*'; apart from the description, the record is that of
    // ExtBase.
    e.description = "Serial port driver *2";
    ExpectParse(kExtendedExample, FILEVER_OK, e);
}

TEST(SignatureParser, BareWorkedExample) {
    // A bare text yields numbers only: "extra text" is dropped and does not become a description.
    ExpectParse("3.7 extra text", FILEVER_OK, {.major = 3, .minor = 7, .fileVersion = "3.7"});
}

TEST(SignatureParser, PlainAndBareForms) {
    // The head splits at its first colon, so "A:B:1.2" has the revision "B:1.2": major 0, as 'B'
    // is no digit, and minor 2 from behind the dot. Numbers are kept modulo 2^32 and printed as
    // signed: 4294967297 gives 1, and -1 is stored as 0xFFFFFFFF but printed "-1". Twenty nines
    // leave 1661992959, and "1661992959.1" loses its last character because the file version holds
    // 11.
    const Case cases[] = {
        {"leading zero of the minor is lost", "@#ACME:14.056#@x", 0,
         {.major = 14, .minor = 56, .vendor = "ACME", .fileVersion = "14.56", .description = "x"}},
        {"third part of the revision is not stored", "@#ACME:1.2.3#@x", 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = "x"}},
        {"head without colon is all vendor", "@#1.2#@x", 0,
         {.vendor = "1.2", .fileVersion = "0.0", .description = "x"}},
        {"colon only in the description", "@#ACME#@ a:1.2", 0,
         {.vendor = "ACME", .fileVersion = "0.0", .description = "a:1.2"}},
        {"revision without dot; dot in description not used", "@#ACME:7#@ build 3.4", 0,
         {.major = 7, .vendor = "ACME", .fileVersion = "7.0", .description = "build 3.4"}},
        {"empty revision", "@#ACME:#@x", 0, {.vendor = "ACME", .fileVersion = "0.0", .description = "x"}},
        {"empty vendor", "@#:3.4#@x", 0, {.major = 3, .minor = 4, .fileVersion = "3.4", .description = "x"}},
        {"empty vendor, revision and description", "@#:.#@", 0, {.fileVersion = "0.0"}},
        {"second colon belongs to the revision", "@#A:B:1.2#@x", 0,
         {.minor = 2, .vendor = "A", .fileVersion = "0.2", .description = "x"}},
        {"vendor keeps its #", "@#A#B:1.2#@x", 0,
         {.major = 1, .minor = 2, .vendor = "A#B", .fileVersion = "1.2", .description = "x"}},
        {"mixed leading marks", "@@##@ACME:1.2#@x", 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = "x"}},
        {"leading marks #@", "#@ACME:1.2#@x", 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = "x"}},
        {"blanks before the numbers", "@#ACME: 3. 4#@x", 0,
         {.major = 3, .minor = 4, .vendor = "ACME", .fileVersion = "3.4", .description = "x"}},
        {"negative numbers print signed", "@#ACME:-1.-2#@x", 0,
         {.major = 0xFFFFFFFFu, .minor = 0xFFFFFFFEu, .vendor = "ACME", .fileVersion = "-1.-2",
          .description = "x"}},
        {"numbers wrap modulo 2^32", "@#ACME:4294967297.4294967298#@x", 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = "x"}},
        {"huge numbers wrap", "@#A:99999999999999999999.1#@x", 0,
         {.major = 1661992959u, .minor = 1, .vendor = "A", .fileVersion = "1661992959.", .description = "x"}},
        {"empty description", "@#ACME:1.0#@", 0, {.major = 1, .vendor = "ACME", .fileVersion = "1.0"}},
        {"description skips blanks, TABs, LFs and @", "@#ACME:1.0#@@@@ \t\n x y", 0,
         {.major = 1, .vendor = "ACME", .fileVersion = "1.0", .description = "x y"}},
        {"description of skippables only", "@#ACME:1.0#@ @\t@\n ", 0,
         {.major = 1, .vendor = "ACME", .fileVersion = "1.0"}},
        {"description keeps a leading CR", "@#ACME:1.0#@\rx", 0,
         {.major = 1, .vendor = "ACME", .fileVersion = "1.0", .description = "\rx"}},
        {"#@ in the description starts nothing", "@#ACME:1.0#@#@ more", 0,
         {.major = 1, .vendor = "ACME", .fileVersion = "1.0", .description = "*@ more"}},
        {"every # of the description replaced", "@#ACME:1.0#@ a#b##c#", 0,
         {.major = 1, .vendor = "ACME", .fileVersion = "1.0", .description = "a*b**c*"}},
        {"8-bit bytes in vendor and description", "@#\xc4\xd6:1.2#@\xa0\xe9t\xe9", 0,
         {.major = 1, .minor = 2, .vendor = "\xc4\xd6", .fileVersion = "1.2", .description = "\xa0\xe9t\xe9"}},

        {"bare major only", "3", 0, {.major = 3, .fileVersion = "3.0"}},
        {"bare after leading marks", "@#3.7", 0, {.major = 3, .minor = 7, .fileVersion = "3.7"}},
        {"bare leading zeros", "007.08", 0, {.major = 7, .minor = 8, .fileVersion = "7.8"}},
        {"bare three parts", "12.034.5", 0, {.major = 12, .minor = 34, .fileVersion = "12.34"}},
        {"bare minor after the first dot anywhere", "3 rel 4.5", 0,
         {.major = 3, .minor = 5, .fileVersion = "3.5"}},
        {"bare wraps and prints signed", "4294967295.1", 0,
         {.major = 0xFFFFFFFFu, .minor = 1, .fileVersion = "-1.1"}},
    };
    RunCases(cases);
}

// The build follows the rules of the other numbers. Thirty nines are 10^30 - 1, which leaves
// 0x3FFFFFFF, or 1073741823, modulo 2^32; "2.10.1073741823" is then cut to its first 11
// characters, "2.10.107374".
TEST(SignatureParser, ExtendedForm) {
    struct ExtCase {
        const char *name;
        std::string text;
        // Changes a copy of the base record to what this text should give. An empty function means
        // that the odd spelling makes no difference at all. A lambda converts to this plain
        // pointer only while it captures nothing.
        void (*adjust)(Rec &);
    } const cases[] = {
        {"all fields", Ext("BLD01:F123:EN:US:27:U:FP3@@ d"), [](Rec &) {}},
        {"level 01", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "01"), [](Rec &) {}},
        {"level with a blank", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", " 1"), [](Rec &) {}},
        {"level that wraps to 1", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "4294967297"), [](Rec &) {}},
        {"separator X is not examined", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "1", kDate, 'X'), [](Rec &) {}},
        {"separator colon is not examined", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "1", kDate, ':'), [](Rec &) {}},
        {"date of colons", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "1", std::string(24, ':')),
         [](Rec &r) { r.dateTime = std::string(24, ':'); }},
        {"date holding @@", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "1", "2000-10-05 @@ 14:51:59 X"),
         [](Rec &r) { r.dateTime = "2000-10-05 @@ 14:51:59 X"; }},
        {"date holding ##", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "1", "Thu ## 05 14:51:59 2000 "),
         [](Rec &r) { r.dateTime = "Thu ## 05 14:51:59 2000 "; }},
        {"head without colon", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "1", kDate, ' ', "ACME"),
         [](Rec &r) { r.major = 0; r.minor = 0; r.fileVersion = "0.0.27"; }},
        {"empty build machine", Ext(":F123:EN:US:27:U:FP3@@ d"), [](Rec &r) { r.machine = ""; }},
        {"fields 4 to 9 empty", Ext("BLD01::::::@@ d"),
         [](Rec &r) {
             // An empty build reads as 0 and an empty uniprocessor field sets no flag, so only the
             // extended flag is left.
             r.flags = kExt; r.build = 0; r.asd = r.lang = r.country = r.fixpak = "";
             // A build of 0 is left out of the file version altogether: "2.10" and not "2.10.0".
             r.fileVersion = "2.10";
         }},
        {"build x9 gives 0", Ext("BLD01:F123:EN:US:x9:U:FP3@@ d"),
         [](Rec &r) { r.build = 0; r.fileVersion = "2.10"; }},
        {"build +9 after a blank", Ext("BLD01:F123:EN:US: +9:U:FP3@@ d"),
         [](Rec &r) { r.build = 9; r.fileVersion = "2.10.9"; }},
        {"build -5 is two's complement", Ext("BLD01:F123:EN:US:-5:U:FP3@@ d"),
         [](Rec &r) { r.build = 0xFFFFFFFBu; r.fileVersion = "2.10.-5"; }},
        {"build 9x gives 9", Ext("BLD01:F123:EN:US:9x:U:FP3@@ d"),
         [](Rec &r) { r.build = 9; r.fileVersion = "2.10.9"; }},
        {"build wraps modulo 2^32", Ext("BLD01:F123:EN:US:4294967297:U:FP3@@ d"),
         [](Rec &r) { r.build = 1; r.fileVersion = "2.10.1"; }},
        {"build of 30 digits", Ext("BLD01:F123:EN:US:" + std::string(30, '9') + ":U:FP3@@ d"),
         [](Rec &r) {
             // 10^30 - 1 modulo 2^32, taken as signed for the file version
             r.build = 0x3FFFFFFFu; r.fileVersion = "2.10.107374";
         }},
        {"uniprocessor Uni", Ext("BLD01:F123:EN:US:27:Uni:FP3@@ d"), [](Rec &) {}},
        {"uniprocessor uu", Ext("BLD01:F123:EN:US:27:uu:FP3@@ d"), [](Rec &) {}},
        {"uniprocessor MP", Ext("BLD01:F123:EN:US:27:MP:FP3@@ d"), [](Rec &r) { r.flags = kExt; }},
        {"uniprocessor empty", Ext("BLD01:F123:EN:US:27::FP3@@ d"), [](Rec &r) { r.flags = kExt; }},
        {"uniprocessor after a blank", Ext("BLD01:F123:EN:US:27: U:FP3@@ d"), [](Rec &r) { r.flags = kExt; }},
        {"FixPak with a colon", Ext("BLD01:F123:EN:US:27:U:F:P@@ d"), [](Rec &r) { r.fixpak = "F:P"; }},
        {"FixPak ends at the first @@", Ext("BLD01:F123:EN:US:27:U:FP3@@@ desc"),
         [](Rec &r) { r.description = "desc"; }},
        {"FixPak with a single @", Ext("BLD01:F123:EN:US:27:U:F@P@@ d"), [](Rec &r) { r.fixpak = "F@P"; }},
        {"empty FixPak", Ext("BLD01:F123:EN:US:27:U:@@ d"), [](Rec &r) { r.fixpak = ""; }},
        {"empty description", Ext("BLD01:F123:EN:US:27:U:FP3@@"), [](Rec &r) { r.description = ""; }},
        {"description keeps a leading CR", Ext("BLD01:F123:EN:US:27:U:FP3@@\r d"),
         [](Rec &r) { r.description = "\r d"; }},
        {"## in the description replaced", Ext("BLD01:F123:EN:US:27:U:FP3@@ a##b"),
         [](Rec &r) { r.description = "a**b"; }},
    };
    for (const ExtCase &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": [" + c.text + "]");
        // A new base for every case, so that the changes of one do not carry over into the next.
        Rec e = ExtBase();
        c.adjust(e);
        ExpectParse(c.text, FILEVER_OK, e);
    }
}

TEST(SignatureParser, ExtendedFieldsOf8BitBytes) {
    // Where char is signed this byte is -1, a value that goes wrong if used as a table index or
    // taken for an end mark. It must pass as an ordinary character: no digit, so the numbers are
    // 0, and no 'u', so the flag stays off. Of the 25 bytes behind the level, 24 are the date and
    // the last is the separator.
    const std::string x = "\xff";
    ExpectParse("@#" + x + ":" + x + "#@##1##" + std::string(25, '\xff') + x + ":" + x + ":" + x + ":" + x +
                    ":" + x + ":" + x + ":" + x + "@@" + x,
                FILEVER_OK,
                {.level = 1, .flags = kExt, .vendor = x, .dateTime = std::string(24, '\xff'), .machine = x,
                 .asd = x, .lang = x, .country = x, .fixpak = x, .fileVersion = "0.0", .description = x});
}

// After a failure the record holds what had been stored before it; the file
// version is never built then.
TEST(SignatureParser, FailuresKeepWhatWasStoredBefore) {
    // What is stored before the level is judged: the numbers and vendor of the head and the
    // extended flag. It is also the whole result when the "##" that closes the level is absent.
    const Rec head{.flags = kExt, .major = 2, .minor = 10, .vendor = "ACME"};
    Rec level2 = head;
    // The level is stored before it is refused, so a caller can read which one it was. An empty
    // level is refused as well, but reads as 0 and leaves the record equal to head.
    level2.level = 2;
    Rec levelMinus1 = head;
    // A level of -1 is kept as its two's complement in the unsigned field.
    levelMinus1.level = 0xFFFFFFFFu;
    Rec dated = head;
    // The state when the colon behind the build machine is not found: level and date are in, but
    // the machine itself is not stored.
    dated.level = 1;
    dated.dateTime = kDate;
    // The state when the search for the end of the uniprocessor field or for "@@" fails. The flag
    // is set even if the colon behind "U" is absent, so it is decided before that colon is looked
    // for.
    Rec throughUni = ExtBase();
    // These three come after the failing step and stay empty, though the build of 27 is already in
    // its number field.
    throughUni.fixpak = throughUni.fileVersion = throughUni.description = "";

    // The rows with an empty record are refused before anything is stored. A bare text must begin
    // with one of the digits 0 to 9 right behind the marks, if there are any: a blank, a sign, a
    // dot or the Latin-1 superscript two is not enough.
    const Case cases[] = {
        {"level 2", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "2"), FILEVER_ERROR_FORMAT_LEVEL, level2},
        {"empty level", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", ""), FILEVER_ERROR_FORMAT_LEVEL, head},
        {"level -1", Ext("BLD01:F123:EN:US:27:U:FP3@@ d", "-1"), FILEVER_ERROR_FORMAT_LEVEL, levelMinus1},
        {"level without closing ##", "@#ACME:2.10#@##1", FILEVER_ERROR_MALFORMED, head},
        {"only one # after the opening ##", "@#ACME:2.10#@###", FILEVER_ERROR_MALFORMED, head},
        {"no colon after the build machine", Ext("BLD01@@ d"), FILEVER_ERROR_MALFORMED, dated},
        {"five colons instead of six", Ext("BLD01:F123:EN:US:27:U@@ d"), FILEVER_ERROR_MALFORMED, throughUni},
        {"no @@ after the uniprocessor field", Ext("BLD01:F123:EN:US:27:U:FP3 d"), FILEVER_ERROR_MALFORMED,
         throughUni},
        {"bare text not starting with a digit", "x3.7", FILEVER_ERROR_MALFORMED, {}},
        {"bare text starting with a blank", " 3.7", FILEVER_ERROR_MALFORMED, {}},
        {"bare text starting with a sign", "-3.7", FILEVER_ERROR_MALFORMED, {}},
        {"bare text starting with a dot", ".5", FILEVER_ERROR_MALFORMED, {}},
        {"bare text of a superscript digit", "\xb2.\xb3", FILEVER_ERROR_MALFORMED, {}},
        {"marks only", "@#@#@#", FILEVER_ERROR_MALFORMED, {}},
        {"#@ only", "#@", FILEVER_ERROR_MALFORMED, {}},
        {"prefix behind marks is no VerStamp text", "@#VerStamp: 1.2", FILEVER_ERROR_MALFORMED, {}},
        {"prefix in small letters", "verstamp: 1.2", FILEVER_ERROR_MALFORMED, {}},
        {"prefix without its colon", "VerStamp", FILEVER_ERROR_MALFORMED, {}},
    };
    RunCases(cases);
}

// Texts cut at every length of the extended example: parses only where a
// form is complete, and never reads or writes out of bounds.
TEST(SignatureParser, EveryTruncationOfTheExtendedExample) {
    const std::string full = kExtendedExample;
    // 13 characters. Shorter cuts hold no "#@", and what follows their leading marks is no digit,
    // so they fail as bare texts.
    const std::size_t plainEnd = std::string("@#ACME:2.10#@").size();
    // The first "@@" of the example is the one behind the FixPak, which puts this at 70 of 92
    // characters.
    const std::size_t fixPakEnd = full.find("@@") + 2;
    // The bound is included, so the whole text is the last case and the empty one the first.
    for (std::size_t len = 0; len <= full.size(); ++len) {
        const std::string text = full.substr(0, len);
        SCOPED_TRACE("[" + text + "]");
        // "...#@" and "...#@#" are complete plain signatures.
        const bool parses = len == plainEnd || len == plainEnd + 1 || len >= fixPakEnd;
        FILEVERINFO info;
        EXPECT_EQ(Parse(text, info), parses ? FILEVER_OK : FILEVER_ERROR_MALFORMED);
        ExpectFieldsTerminated(info);
        if (!parses) {
            // The file version comes last, so a refused text must leave it empty even when the
            // numbers are already stored.
            EXPECT_EQ(FieldText(info.szFileVersion, "szFileVersion"), "");
        }
    }
}

TEST(SignatureParser, HostileTextsGiveTheirCodes) {
    // Stops right behind the level, so that the cases can append a date and fields that end too
    // early.
    const std::string ext = "@#ACME:2.10#@##1##";
    const struct {
        const char *name;
        std::string text;
        uint32_t code;
    } cases[] = {
        {"single @", "@", FILEVER_ERROR_MALFORMED},
        {"hashes only", "######", FILEVER_ERROR_MALFORMED},
        {"at signs only", "@@@@@@@", FILEVER_ERROR_MALFORMED},
        {"#@ pairs only", "#@#@#@", FILEVER_ERROR_MALFORMED},
        {"ends after the opening ##", "@#ACME:2.10#@##", FILEVER_ERROR_MALFORMED},
        {"ends after the level's closing ##", ext, FILEVER_ERROR_MALFORMED},
        {"ends inside the date", ext + "Thu Oct 05", FILEVER_ERROR_MALFORMED},
        {"ends after the date", ext + kDate, FILEVER_ERROR_MALFORMED},
        {"ends after the separator", ext + kDate + " ", FILEVER_ERROR_MALFORMED},
        {"short date swallows the fields", ext + "short BLD01:F:EN:US:1:U:FP@@d", FILEVER_ERROR_MALFORMED},
        {"8-bit bytes only", "\x80\x81\xfe\xff", FILEVER_ERROR_MALFORMED},
        {"8-bit level", "@#ACME:2.10#@##\xb9##" + std::string(kDate) + " M::::::@@", FILEVER_ERROR_FORMAT_LEVEL},
        {"level of 30 digits", "@#ACME:2.10#@##" + std::string(30, '9') + "##", FILEVER_ERROR_FORMAT_LEVEL},
        {"every field empty", ext + std::string(25, ' ') + "::::::@@", FILEVER_OK},
        {"8-bit head and empty tail", "\xff\xfe#@", FILEVER_OK},
        {"huge numbers everywhere",
         "@#A:" + std::string(40, '9') + "." + std::string(40, '9') + "#@##1##" + kDate + " M::::" +
             std::string(40, '9') + "::@@",
         FILEVER_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": [" + c.text + "]");
        FILEVERINFO info;
        // Only the code and the ends of the text fields are checked, as the point is that no such
        // input upsets the parser; the values are covered by the other tables.
        EXPECT_EQ(Parse(c.text, info), c.code);
        ExpectFieldsTerminated(info);
    }
}

// Texts longer than a field are cut to the field, and the cut spills into
// nothing: the fields behind keep their own values.
TEST(SignatureParser, LongFieldsAreCutToCapacity) {
    // The digits of v40 show where a cut falls: 31 characters end in the '0' at index 30. A vendor
    // of 31 fits whole, one of 32 loses its last.
    const std::string v31(31, 'v'), v32(32, 'w'), v40 = "0123456789012345678901234567890123456789";
    std::string d100;
    for (int i = 0; i < 100; ++i) d100 += static_cast<char>('a' + i % 26);
    // One '#' lies inside the 79 characters that are kept and one behind them, so both the
    // replacement and the cut are tested by the same text.
    d100[10] = '#';
    d100[90] = '#';
    std::string d79 = d100.substr(0, 79);
    // The expected text has the star already. Given as input it must come back unchanged, which
    // the case of 79 characters relies on.
    d79[10] = '*';

    Rec longMachine = ExtBase();
    longMachine.machine = "ABCDEFGHIJK";
    Rec longAsd = ExtBase();
    longAsd.asd = "F1234567890";
    Rec longCodes = ExtBase();
    longCodes.lang = "ENG";
    longCodes.country = "USA";
    Rec longFixPak = ExtBase();
    longFixPak.fixpak = "FP345678901";
    Rec longDescription = ExtBase();
    longDescription.description = d79;
    Rec signedCut = ExtBase();
    // 4000000000 does not fit a signed 32-bit number and prints as 4000000000 - 4294967296 =
    // -294967296, while the number field keeps the unsigned value.
    signedCut.build = 4000000000u;
    signedCut.fileVersion = "2.10.-29496";  // of 2.10.-294967296

    // Most limits are tried from both sides. For the file version, "12345.67890" has 11 characters
    // and stays whole, "123456789.987654321" ends behind the first 9, and the sign and digits of
    // -2147483648 fill the field so that not even the dot remains.
    const Case cases[] = {
        {"vendor of 31", "@#" + v31 + ":1.2#@d", 0,
         {.major = 1, .minor = 2, .vendor = v31, .fileVersion = "1.2", .description = "d"}},
        {"vendor of 32", "@#" + v32 + ":1.2#@d", 0,
         {.major = 1, .minor = 2, .vendor = v32.substr(0, 31), .fileVersion = "1.2", .description = "d"}},
        {"vendor of 40", "@#" + v40 + ":1.2#@d", 0,
         {.major = 1, .minor = 2, .vendor = v40.substr(0, 31), .fileVersion = "1.2", .description = "d"}},
        {"colon-less head of 40", "@#" + v40 + "#@d", 0,
         {.vendor = v40.substr(0, 31), .fileVersion = "0.0", .description = "d"}},
        {"description of 79", "@#A:1.2#@" + d79, 0,
         {.major = 1, .minor = 2, .vendor = "A", .fileVersion = "1.2", .description = d79}},
        {"description of 100", "@#A:1.2#@" + d100, 0,
         {.major = 1, .minor = 2, .vendor = "A", .fileVersion = "1.2", .description = d79}},
        {"file version of exactly 11", "@#A:12345.67890#@d", 0,
         {.major = 12345, .minor = 67890, .vendor = "A", .fileVersion = "12345.67890", .description = "d"}},
        {"file version of 19", "@#A:123456789.987654321#@d", 0,
         {.major = 123456789, .minor = 987654321, .vendor = "A", .fileVersion = "123456789.9",
          .description = "d"}},
        {"bare file version of 23", "2147483648.2147483648", 0,
         {.major = 0x80000000u, .minor = 0x80000000u, .fileVersion = "-2147483648"}},
        {"build machine of 11", Ext("BLD01BLD01B:F123:EN:US:27:U:FP3@@ d"), 0,
         [] { Rec r = ExtBase(); r.machine = "BLD01BLD01B"; return r; }()},
        {"build machine of 20", Ext("ABCDEFGHIJKLMNOPQRST:F123:EN:US:27:U:FP3@@ d"), 0, longMachine},
        {"ASD feature of 15", Ext("BLD01:F12345678901234:EN:US:27:U:FP3@@ d"), 0, longAsd},
        {"language and country of 4", Ext("BLD01:F123:ENGL:USAX:27:U:FP3@@ d"), 0, longCodes},
        {"language and country of 3", Ext("BLD01:F123:ENG:USA:27:U:FP3@@ d"), 0, longCodes},
        {"FixPak of 15", Ext("BLD01:F123:EN:US:27:U:FP3456789012345@@ d"), 0, longFixPak},
        {"extended description of 100", Ext("BLD01:F123:EN:US:27:U:FP3@@ " + d100), 0, longDescription},
        {"signed build cut", Ext("BLD01:F123:EN:US:4000000000:U:FP3@@ d"), 0, signedCut},
    };
    RunCases(cases);
}

// The public operation parses a text longer than the library's 4095-character
// buffer whole, wherever in it the pieces stand.
TEST(SignatureParser, TextsLongerThanTheBufferParseWhole) {
    // Longer than 4095 on its own, so whatever stands behind it lies wholly past the buffer's
    // length.
    const std::string x5000(5000, 'x');
    Rec longFixPak = ExtBase();
    longFixPak.fixpak = std::string(11, 'F');
    longFixPak.description = "tail";
    Rec longMachine = ExtBase();
    longMachine.machine = std::string(11, 'M');
    // Level 2 is reported rather than a malformed text only if the parser really reaches the
    // level, some 5000 characters in. The vendor is still cut to 31, and the date behind the
    // refused level is not stored.
    Rec farLevel{.level = 2, .flags = kExt, .major = 2, .minor = 10, .vendor = std::string(31, 'v')};

    const Case cases[] = {
        {"description after a 5000-character head", "@#" + x5000 + "#@ desc", 0,
         {.vendor = x5000.substr(0, 31), .fileVersion = "0.0", .description = "desc"}},
        {"minor after 5000 zeros", "@#ACME:1." + std::string(5000, '0') + "7#@ desc", 0,
         {.major = 1, .minor = 7, .vendor = "ACME", .fileVersion = "1.7", .description = "desc"}},
        {"6000 leading marks", std::string(6000, '@') + "ACME:1.2#@d", 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = "d"}},
        {"description after 5000 blanks", "@#ACME:1.2#@" + std::string(5000, ' ') + "desc", 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = "desc"}},
        {"description of 6000", "@#ACME:1.2#@" + x5000 + x5000, 0,
         {.major = 1, .minor = 2, .vendor = "ACME", .fileVersion = "1.2", .description = x5000.substr(0, 79)}},
        {"bare minor after 5000 zeros", "5." + std::string(5000, '0') + "9 tail", 0,
         {.major = 5, .minor = 9, .fileVersion = "5.9"}},
        {"@@ after a FixPak of 5000", Ext("BLD01:F123:EN:US:27:U:" + std::string(5000, 'F') + "@@ tail"), 0,
         longFixPak},
        {"build machine of 5000", Ext(std::string(5000, 'M') + ":F123:EN:US:27:U:FP3@@ d"), 0, longMachine},
        {"level 2 after a 5000-character vendor",
         "@#" + std::string(5000, 'v') + ":2.10#@##2##" + kDate + " BLD01:F123:EN:US:27:U:FP3@@ d",
         FILEVER_ERROR_FORMAT_LEVEL, farLevel},
    };
    for (const Case &c : cases) {
        // The name alone, unlike in RunCases, as the texts would flood a failure message with
        // thousands of characters.
        SCOPED_TRACE(c.name);
        FILEVERINFO info;
        // Only the public route is taken, so the table does not go through RunCases, which runs
        // both.
        EXPECT_EQ(Parse(c.text, info, Via::Public), c.code);
        ExpectRecord(info, c.rec);
    }
}

// A record reused for a smaller form keeps nothing of the earlier result.
TEST(SignatureParser, ReusedRecordKeepsNothingOfAnEarlierResult) {
    // The three smaller forms, each leaving out fields that the extended example fills. The
    // VerStamp text keeps the blank behind its prefix in the description, where a signature's
    // description loses it.
    const struct {
        const char *text;
        Rec rec;
    } cases[] = {
        {"@#ACME:2.10#@ Serial port driver",
         {.major = 2, .minor = 10, .vendor = "ACME", .fileVersion = "2.10", .description = "Serial port driver"}},
        {"3.7 extra text", {.major = 3, .minor = 7, .fileVersion = "3.7"}},
        {"VerStamp: 5.20",
         {.flags = FV_VERSTAMP_FORMAT, .major = 5, .minor = 20, .fileVersion = "5.20", .description = " 5.20"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        FILEVERINFO info;
        // Called directly, because Parse would supply a new record each time and there would be no
        // earlier result to find. The test ends here on failure, since without a filled record the
        // second call proves nothing.
        ASSERT_EQ(ParseVersionString(kExtendedExample, &info), FILEVER_OK);
        EXPECT_EQ(ParseVersionString(c.text, &info), FILEVER_OK);
        ExpectRecord(info, c.rec);
    }
}

}  // namespace
