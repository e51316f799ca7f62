// filever lint: the rules over a table of hand-made texts, each with every
// finding it must give and no other, and the command's lines, JSON and exit
// statuses over texts and files.
#include "field_text.h"
#include "filever_tool.h"
#include "lint_rules.h"
#include "module_writer.h"
#include "run_tool.h"
#include "show_output.h"
#include "temp_dir.h"
#include "user_attribute.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An @PATH operand.
std::string AtPath(const std::string &path) {
    std::string operand(1, '@');
    operand += path;
    return operand;
}

using namespace std::string_literals;

struct Expected {
    FindingKind kind;
    std::string field;
    std::string says;  // a part of FindingText
};

struct LintCase {
    std::string text;
    std::vector<Expected> findings;
};

const std::string kDate = "Thu Oct 05 14:51:59 2000";
const std::string kExtended = "@#ACME:2.10#@##1##" + kDate + " BLD01:F123:EN:US:27:U:FP3@@ Serial port driver";

// The text of the extended form with fields between "##1##" and "@@".
std::string Extended(const std::string &fields) { return "@#ACME:1.0#@##1##" + fields + "@@ driver"; }

TEST(FileverLintRules, FindEachKindOfMistake) {
    using K = FindingKind;
    const LintCase cases[] = {
        // Clean: the forms as they should be written.
        {"@#ACME:2.10#@ Serial port driver", {}},
        {kExtended, {}},
        {"@#ACME:2.10#@", {}},
        {Extended("Thu Oct  5 14:51:59 2000 BLD01::::::"), {}},
        {"VerStamp: LAN 5.20 built 10/05/2000 -- On BLD01", {}},
        {"@#ACME:2.10#@ 100% sure, 2 a.m., costs $5 (a@b)", {}},

        // Not a version text, and the rule that refuses it.
        {"", {{K::kRefused, "text", "empty: not a version text"}}},
        {"hello", {{K::kRefused, "text", "no \"#@\" behind the revision"}}},
        {"@#ACME:1.0#@##2##" + kDate + " B::::::@@ d", {{K::kRefused, "level", "format level 2, where only level 1"}}},
        {"@#ACME:1.0#@##1", {{K::kRefused, "level", "no \"##\" closes the format level"}}},
        {"@#ACME:1.0#@##1##Thu Oct 05", {{K::kRefused, "date", "the text ends inside the date field"}}},
        {"@#ACME:1.0#@##1##" + kDate + " B:F:EN:US:27:U:FP3 driver",
         {{K::kRefused, "FixPak", "no \"@@\" ends the FixPak version"}}},
        {"1.2", {{K::kNotSignature, "text", "a bare version number, not a signature"}}},
        {"ACME:1.0#@ x", {{K::kNotSignature, "marks", "does not begin with \"@#\", so the file scanner"}}},

        // Too few and too many ':' between the fields.
        {Extended(kDate + " BLD01:F123:EN:US:27:U"),
         {{K::kRefused, "uniprocessor", "uniprocessor \"U@@ driver\": not a version text: no ':' closes it"},
          {K::kFieldCount, "fields", "6 fields from the build machine to \"@@\", not the seven"}}},
        {Extended(kDate + " BLD01:F123:EN:US:27:U:F:P"),
         {{K::kFieldCount, "fields", "fields \"BLD01:F123:EN:US:27:U:F:P\": 8 fields"}}},

        // Dates that are no date, that run into the machine, a machine
        // that begins with blanks.
        {Extended("2002-09-17 12:57:21 BLD01:F123:EN:US:27:U:FP3"),
         {{K::kDate, "date", "date \"2002-09-17 12:57:21 BLD0\": not a date and time of the form"},
          {K::kDate, "date", "runs into the build machine: the character behind its 24 is \"1\", not a blank, and "
                             "the machine reads as \"\""}}},
        {Extended("17.9.2002 12:57:21\tBLD01:F:EN:US:1:U:FP"),
         {{K::kRefused, "uniprocessor", "no ':' closes it"},
          {K::kDate, "date", "date \"17.9.2002 12:57:21\\x09BLD01\": not a date"},
          {K::kDate, "date", "the machine reads as \"F\""},
          {K::kFieldCount, "fields", "6 fields"},
          {K::kControl, "date", "control byte \\x09 in the text"}}},
        {Extended("Thu Oct 5 14:51:59 2000 BLD01::::::"),
         {{K::kDate, "date", "not a date and time"}, {K::kDate, "date", "the machine reads as \"LD01\""}}},
        {Extended("Fri Oct 05 14:51:59 2000 B::::::"), {{K::kDate, "date", "wrong weekday: Oct 5 2000 is a Thu"}}},
        {Extended("Thu Oct 05 14:51:59 2000   BLD01::::::"),
         {{K::kDate, "build machine", "build machine \"  BLD01\": begins with blanks"}}},

        // Placeholders the build never expanded, in any field.
        {"@#$(VENDOR):${VERSION}#@ built %F on %HOSTNAME% by @USER@",
         {{K::kRevision, "revision", "revision \"${VERSION}\": not decimal numbers"},
          {K::kPlaceholder, "vendor", "vendor \"$(VENDOR)\": an unexpanded placeholder"},
          {K::kPlaceholder, "revision", "\"${VERSION}\": an unexpanded placeholder"},
          {K::kPlaceholder, "description", "description \"%F\": an unexpanded date format"},
          {K::kPlaceholder, "description", "\"%HOSTNAME%\": an unexpanded placeholder"},
          {K::kPlaceholder, "description", "\"@USER@\": an unexpanded placeholder"}}},
        {Extended("%a %b %d %H:%M:%S %Y     m::::::"),
         {{K::kDate, "date", "not a date"}, {K::kPlaceholder, "date", "\"%a\""}, {K::kPlaceholder, "date", "\"%b\""},
          {K::kPlaceholder, "date", "\"%d\""}, {K::kPlaceholder, "date", "\"%H\""}, {K::kPlaceholder, "date", "\"%M\""},
          {K::kPlaceholder, "date", "\"%S\""}, {K::kPlaceholder, "date", "\"%Y\""}}},

        // Control bytes at the end, and inside.
        {"@#ACME:1.0#@ line\r\n",
         {{K::kControl, "description", "control bytes \\x0d\\x0a at the end of the text (a line end or Ctrl-Z"}}},
        {"@#ACME:1.0#@ z\x1a", {{K::kControl, "description", "control byte \\x1a at the end of the text"}}},
        {"@#AC\x7f" "ME:1.0#@ z", {{K::kControl, "vendor", "vendor \"AC\\x7fME\": control byte \\x7f in the text"}}},

        // The vendor.
        {"@#:1.0#@ x", {{K::kVendor, "vendor", "vendor \"\": empty"}}},
        {"@#ACME 1.0#@ x", {{K::kRevision, "vendor", "no ':' between vendor and revision"}}},
        {"@#" + std::string(40, 'V') + ":1.0#@ x",
         {{K::kCut, "vendor", "40 characters, where its field holds 31: it reads back as \"" + std::string(31, 'V')},
          {K::kVendor, "vendor", "more than 37 characters from \"@#\" to the ':'"}}},
        {"@#Caf\xe9:1.0#@ x", {{K::kVendor, "vendor", "holds bytes of 0x80 and above"}}},

        // Fields cut to their room.
        {Extended(kDate + " BUILDHOST012:FEATURE1234X:ENGL:USAX:1:U:FP123456789X"),
         {{K::kCut, "build machine", "\"BUILDHOST012\": 12 characters, where its field holds 11: it reads back as "
                                     "\"BUILDHOST01\""},
          {K::kCut, "ASD feature", "12 characters, where its field holds 11"},
          {K::kCut, "language", "\"ENGL\": 4 characters, where its field holds 3: it reads back as \"ENG\""},
          {K::kCut, "country", "4 characters, where its field holds 3"},
          {K::kCut, "FixPak", "12 characters, where its field holds 11"}}},
        {"@#ACME:1.0#@ " + std::string(80, 'd'), {{K::kCut, "description", "80 characters, where its field holds 79"}}},
        {"@#ACME:1234567.8901#@ x",
         {{K::kWraps, "revision", "major 1234567 does not fit the module version word, which holds 0 to 255"},
          {K::kWraps, "revision", "minor 8901 does not fit the module version word, which holds 0 to 2047: it "
                                  "packs to 0x808758A0, which unpacks as 135.709.0"},
          {K::kCut, "file version", "file version \"1234567.8901\": 12 characters"}}},

        // Revisions and fields that read or show otherwise.
        {"@#ACME:1.2.0#@ x",
         {{K::kRevisionParts, "revision",
           "revision \"1.2.0\": parts beyond major.minor, which neither the packing nor the comparison keep: it "
           "packs as 0x80010040 (1.2, build 0), sigview shows 1.02.0, filever show 1.02 with the file version 1.2"}}},
        {"@#ACME:2.1.123456789#@ x", {{K::kRevisionParts, "revision", "sigview shows 2.01, filever show 2.01"}}},
        {"@#ACME:1.99999999999#@ x",
         {{K::kRevision, "revision", "not decimal numbers of at most 2147483647 separated by '.': it reads as "
                                     "1.1215752191"},
          {K::kWraps, "revision", "minor 1215752191 does not fit"},
          {K::kCut, "file version", "\"1.1215752191\": 12 characters"}}},
        {"@#A.B:2.1#@ x",
         {{K::kRevision, "revision", "sigview shows it as 2.01.1, not 2.01: it shows what follows the second '.' of "
                                     "the whole text up to a '#', and the vendor holds a '.'"}}},
        {"@#ACME:1.2#@ v.1 #2",
         {{K::kRevision, "revision", "sigview shows it as 1.02.1 , not 1.02"},
          {K::kField, "description", "'#' reads back as '*'"}}},
        // Numbers that the module version word does not hold, in the field
        // that gives them: the revision, the build, or the whole text when
        // it has no fields. A negative number is the unsigned one it reads as.
        {Extended(kDate + " B::::32::"),
         {{K::kWraps, "build", "build \"32\": build 32 does not fit the module version word, which holds 0 to 31: "
                               "it packs to 0x80010000, which unpacks as 1.0.0"}}},
        {"@#A:-1.0#@ x",
         {{K::kRevision, "revision", "it reads as 4294967295.00"},
          {K::kWraps, "revision", "major 4294967295 does not fit the module version word, which holds 0 to 255: it "
                                  "packs to 0x80FF0000, which unpacks as 255.0.0"}}},
        {"300.1",
         {{K::kNotSignature, "text", "a bare version number"},
          {K::kWraps, "text", "text: major 300 does not fit"}}},
        {"VerStamp: LAN 5.2048 built 10/05/2000", {{K::kWraps, "text", "text: minor 2048 does not fit"}}},
        {Extended(kDate + " B::::x9:MP:"),
         {{K::kField, "build", "build \"x9\": not a decimal number of at most 2147483647: it reads as 0"},
          {K::kField, "uniprocessor", "uniprocessor \"MP\": marks nothing"}}},
    };
    for (const LintCase &c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<Finding> findings = LintText(c.text);
        std::string all;
        for (const Finding &f : findings)
            all += FindingText(f) + "\n";
        ASSERT_EQ(findings.size(), c.findings.size()) << all;
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].kind, c.findings[i].kind) << all;
            EXPECT_EQ(findings[i].field, c.findings[i].field) << all;
            EXPECT_NE(FindingText(findings[i]).find(c.findings[i].says), std::string::npos)
                << c.findings[i].says << "\nnot in:\n" << all;
        }
    }
}

TEST(FileverLint, LinesStatusesAndFiles) {
    TempDir dir;
    const std::string clean = dir.Write("clean.bin", "code\0"s + kExtended + "\0more"s);
    const std::string faulty = dir.Write("faulty.bin", "code\0@#ACME:1.0#@ z\x1a\n"s);
    const std::string none = dir.Write("none.txt", "nothing here\n");

    const ToolRun ok = Filever({"lint", kExtended, AtPath(clean), "@#ACME:2.10#@ x"});
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(ok.status, 0);

    const ToolRun found = Filever({"lint", "@#:1.0#@ x", AtPath(faulty), kExtended, AtPath(none), "two\nlines"});
    EXPECT_EQ(found.out, "@#:1.0#@ x: vendor \"\": empty\n" +
                         AtPath(faulty) + ": description \" z\\x1a\": control byte \\x1a at the end of the text (a line "
                         "end or Ctrl-Z copied from a text file?)\n" +
                         AtPath(none) + ": file: no version signature or VerStamp text\n"
                         "two\\x0alines: text: not a version text: no \"#@\" behind the revision, and no number at "
                         "its start\n"
                         "two\\x0alines: text: control byte \\x0a in the text\n");
    EXPECT_EQ(found.err, "");
    EXPECT_EQ(found.status, 1);

    // A file that cannot be read is an error, and the others are still checked.
    const ToolRun unreadable = Filever({"lint", AtPath(dir / "missing"), AtPath(dir.Path()), "1.2"});
    EXPECT_EQ(unreadable.out, "1.2: text: a bare version number, not a signature: without \"#@\" it has no vendor "
                              "and no description\n");
    EXPECT_EQ(unreadable.err, "filever: " + (dir / "missing") + ": cannot open: No such file or directory\n"
                              "filever: " + dir.Path() + ": cannot open: is a directory\n");
    EXPECT_EQ(unreadable.status, 3);

    // What make prints is clean to the command too.
    const ToolRun made = Filever({"make", "--vendor", "ACME", "--revision", "3.1", "--description", "x", "--date",
                                  "@1798700400", "--machine", "BLD01", "--build", "4", "--uniprocessor"});
    ASSERT_EQ(made.status, 0) << made.err;
    const ToolRun lintMade = Filever({"lint", made.out.substr(0, made.out.size() - 1)});
    EXPECT_EQ(lintMade.out, "");
    EXPECT_EQ(lintMade.status, 0);

    const struct {
        std::vector<std::string> args;
        std::string err;
    } usage[] = {
        {{"lint"}, Usage("lint: no TEXT given")},
        {{"lint", "--json"}, Usage("lint: no TEXT given")},
        {{"lint", "--json", "--json", "1.2"}, Usage("lint: --json given twice")},
        {{"lint", "--strict", "1.2"}, Usage("lint: unknown option: --strict")},
    };
    for (const auto &u : usage) {
        const ToolRun run = Filever(u.args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, u.err);
        EXPECT_EQ(run.status, 2);
    }
    // After "--" an operand may begin with '-'.
    EXPECT_EQ(Filever({"lint", "--", "-x"}).out,
              "-x: text: not a version text: no \"#@\" behind the revision, and no number at its start\n");
}

// At and around the room of each number in the module version word: make
// prints the text with a warning, lint finds the same, and pack prints the
// word with the warning; each names the number and the word it packs to.
TEST(FileverLint, NumbersThatTheModuleVersionWordDoesNotHold) {
    struct Wrapped {
        std::string part;    // FIELD "PART"
        std::string number;  // NAME VALUE
        std::string most;
    };
    struct Case {
        std::string revision, build, word, unpacked;
        std::vector<Wrapped> wrapped;
    };
    const Case cases[] = {
        {"255.2047", "31", "0x80FFFFFF", "255.2047.31", {}},
        {"256.2047", "31", "0x8000FFFF", "0.2047.31", {{"revision \"256.2047\"", "major 256", "255"}}},
        {"255.2048", "31", "0x80FF001F", "255.0.31", {{"revision \"255.2048\"", "minor 2048", "2047"}}},
        {"255.2047", "32", "0x80FFFFE0", "255.2047.0", {{"build \"32\"", "build 32", "31"}}},
        {"300.3000",
         "33",
         "0x802C7701",
         "44.952.1",
         {{"revision \"300.3000\"", "major 300", "255"},
          {"revision \"300.3000\"", "minor 3000", "2047"},
          {"build \"33\"", "build 33", "31"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.revision + " build " + c.build);
        const std::string text = "@#A:" + c.revision + "#@##1##Thu Jan 01 00:00:00 1970 m::::" + c.build + "::@@";
        std::string makeWarnings, findings, packWarnings;
        for (const Wrapped &w : c.wrapped) {
            const std::string what = w.number + " does not fit the module version word, which holds 0 to " + w.most +
                                     ": it packs to " + c.word + ", which unpacks as " + c.unpacked;
            makeWarnings += "filever: make: warning: " + w.part + ": " + what + "\n";
            findings += text + ": " + w.part + ": " + what + "\n";
            packWarnings += "filever: pack: warning: " + what + "\n";
        }
        const ToolRun made = Filever({"make", "--vendor", "A", "--revision", c.revision, "--build", c.build, "--date",
                                      "@0", "--machine", "m"});
        EXPECT_EQ(made.out, text + "\n");
        EXPECT_EQ(made.err, makeWarnings);
        EXPECT_EQ(made.status, 0);
        const ToolRun linted = Filever({"lint", text});
        EXPECT_EQ(linted.out, findings);
        EXPECT_EQ(linted.status, c.wrapped.empty() ? 0 : 1);
        const ToolRun packed = Filever({"pack", text});
        EXPECT_EQ(packed.out, c.word + "\n");
        EXPECT_EQ(packed.err, packWarnings);
        EXPECT_EQ(packed.status, 0);
    }
}

// lint @FILE holds the file's other texts that parse against the one that
// answers: each that tells another version, or another vendor, is a
// finding; texts that say the same again, and texts that do not parse, are
// none.
TEST(FileverLint, TextsOfAFileThatDisagreeWithItsAnswer) {
    struct Other {
        std::string text;   // a text of the file, after the answer
        std::string says;   // what it says
    };
    struct Case {
        std::string bytes;  // the answer is the first text among them
        std::string answerSays;
        std::vector<Other> disagreeing;
    };
    const Case cases[] = {
        // A stale signature behind the answer, in another version.
        {"code\0@#A:1.0#@ a\0data\0@#A:1.1#@ b\0"s, "vendor \"A\" version 1.0",
         {{"@#A:1.1#@ b", "vendor \"A\" version 1.1"}}},
        // Its bytes escaped as in every line of the command.
        {"@#A:1.0#@ a\0@#A:1.1#@ b\x01\\\xff\0"s, "vendor \"A\" version 1.0",
         {{"@#A:1.1#@ b\x01\\\xff", "vendor \"A\" version 1.1"}}},
        // The same vendor and version again, however described, and with the
        // vendor in other letter case.
        {"@#A:1.0#@ a\0@#A:1.0#@ a\0@#a:1.00#@ b\0"s, "", {}},
        // Another vendor; another build.
        {"@#A:1.0#@\0@#B:1.0#@\0"s, "vendor \"A\" version 1.0", {{"@#B:1.0#@", "vendor \"B\" version 1.0"}}},
        {"@#A:1.0#@##1##Thu Oct 05 14:51:59 2000 m::::2::@@\0@#A:1.0#@##1##Thu Oct 05 14:51:59 2000 m::::3::@@\0"s,
         "vendor \"A\" version 1.0.2",
         {{"@#A:1.0#@##1##Thu Oct 05 14:51:59 2000 m::::3::@@", "vendor \"A\" version 1.0.3"}}},
        // A VerStamp text names no vendor: only its version counts.
        {"@#A:5.20#@ a\0VerStamp: LAN 5.20 built 10/05/2000\0"s, "", {}},
        {"@#A:5.20#@ a\0VerStamp: LAN 5.10 built 10/05/2000\0"s, "vendor \"A\" version 5.20",
         {{"VerStamp: LAN 5.10 built 10/05/2000", "version 5.10"}}},
        // A text that does not parse tells nothing, nor does one that is
        // not plausible (its vendor of a control byte), which never answers.
        {"@#A:1.0#@ a\0@#A:2.0 without its end\0@#\x01:2.0#@ b\0"s, "", {}},
    };
    TempDir dir;
    int n = 0;
    for (const Case &c : cases) {
        const std::string path = dir.Write("f" + std::to_string(++n) + ".bin", c.bytes);
        SCOPED_TRACE(FieldText(c.bytes));
        const std::size_t answerAt = c.bytes.find("@#");
        const std::string answer = c.bytes.substr(answerAt, c.bytes.find('\0', answerAt) - answerAt);
        std::string expected;
        for (const Other &other : c.disagreeing)
            expected += AtPath(path) + ": file " + Quoted(other.text) + ": a text in bytes at offset " +
                        std::to_string(c.bytes.find(other.text)) + " says " + other.says +
                        ", but the text that answers, " + Quoted(answer) + " in bytes at offset " +
                        std::to_string(answerAt) + ", says " + c.answerSays + "\n";
        const ToolRun run = Filever({"lint", AtPath(path)});
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.disagreeing.empty() ? 0 : 1);
    }
}

// Re-stamped through its attribute, a file whose bytes still hold the old
// signature: the attribute answers, and the old signature is the finding.
TEST(FileverLint, AStaleSignatureBehindItsAttribute) {
    TempDir dir;
    const std::string path = dir.Write("driver.bin", "code\0@#A:1.0#@old\0"s);
    if (!SetUserAttribute(path, ".ENHVERSION", MultiValuedText("@#A:2.0#@new")))
        GTEST_SKIP() << "the file system here keeps no user. attributes: " << std::strerror(errno);
    const std::string what = "a text in bytes at offset 5 says vendor \"A\" version 1.0, but the text that answers, "
                             "\"@#A:2.0#@new\" in .ENHVERSION, says vendor \"A\" version 2.0";
    const ToolRun run = Filever({"lint", AtPath(path)});
    EXPECT_EQ(run.out, AtPath(path) + ": file \"@#A:1.0#@old\": " + what + "\n");
    EXPECT_EQ(run.status, 1);

    std::string escaped;
    for (const char c : what)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    const ToolRun json = Filever({"lint", "--json", AtPath(path)});
    EXPECT_EQ(json.out, "{\"operand\":\"" + AtPath(path) + "\",\"text\":\"@#A:2.0#@new\",\"findings\":[{\"field\":"
                        "\"file\",\"part\":\"@#A:1.0#@old\",\"what\":\"" + escaped + "\"}],\"error\":null}\n");
    EXPECT_EQ(json.status, 1);
}

TEST(FileverLint, JsonHasOneObjectPerOperand) {
    TempDir dir;
    const std::string none = dir.Write("none.txt", "nothing here\n");
    const std::string latin1 = "@#ACME:1.2.0#@ caf\xe9\r";
    const ToolRun run = Filever({"lint", "--json", kExtended, latin1, AtPath(none), AtPath(dir / "missing")});
    EXPECT_EQ(run.out,
              "{\"operand\":\"" + kExtended + "\",\"text\":\"" + kExtended + "\",\"findings\":[],\"error\":null}\n"
              // The Latin-1 byte E9 is no UTF-8: U+FFFD, and the bytes in each
              // string's base64 twin.
              "{\"operand\":\"@#ACME:1.2.0#@ caf\xef\xbf\xbd\\u000d\",\"operand_base64\":\"" +
              Base64(latin1) + "\",\"text\":\"@#ACME:1.2.0#@ caf\xef\xbf\xbd\\u000d\",\"text_base64\":\"" +
              Base64(latin1) +
              "\",\"findings\":[{\"field\":\"revision\",\"part\":\"1.2.0\",\"what\":\"parts beyond major.minor, which "
              "neither the packing nor the comparison keep: it packs as 0x80010040 (1.2, build 0), sigview shows "
              "1.02.0, filever show 1.02 with the file version 1.2\"},{\"field\":\"description\",\"part\":\" "
              "caf\xef\xbf\xbd\\u000d\",\"part_base64\":\"" + Base64(" caf\xe9\r") +
              "\",\"what\":\"control byte \\\\x0d at the end of the text (a line end or Ctrl-Z "
              "copied from a text file?)\"}],\"error\":null}\n"
              "{\"operand\":\"" + AtPath(none) + "\",\"text\":null,\"findings\":[{\"field\":\"file\",\"part\":null,"
              "\"what\":\"no version signature or VerStamp text\"}],\"error\":null}\n"
              "{\"operand\":\"" + AtPath(dir / "missing") + "\",\"text\":null,\"findings\":[],"
              "\"error\":\"cannot open: No such file or directory\"}\n");
    EXPECT_EQ(run.err, "filever: " + (dir / "missing") + ": cannot open: No such file or directory\n");
    EXPECT_EQ(run.status, 3);
}

}  // namespace
