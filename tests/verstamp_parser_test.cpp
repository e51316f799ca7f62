// The "VerStamp:" parser, directly and through the signature parser and the
// public parse operation, and the shared decimal conversion SafeAtoL.
#include "expect_record.h"
#include "filever.h"
#include "text_fields.h"
#include "version_parsers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// Expected records are written with designated initialisers that name only
// the fields a form fills; the others keep their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace std::literals;

// Runs texts through the parser and compares the return code and the filled record with what each
// text should give. Via picks which of the three entry points Parse calls, and ViaName turns that
// choice into the label shown with a failure. ExpectAllRoads repeats one text over the three entry
// points, while the refusal and truncation tests call Parse for the direct one only. The tests
// share no state: each Parse call builds its own text block and record. The last two tests leave
// records aside and feed string views straight to SafeAtoL.
enum class Via { VerStamp, Signature, Public };

const char *ViaName(Via via) {
    switch (via) {
        case Via::VerStamp: return "ParseVerStamp";
        case Via::Signature: return "ParseVersionString";
        case Via::Public: return "FileVerParseVersionString";
    }
    // Reached only by a value outside the enumerators, so that the function never runs off its end
    // without returning.
    return "?";
}

// Parses the text from a heap block of exactly its size (so that a read past
// its NUL is caught) into a heap record that held garbage (so that a field
// left uncleared shows), and checks that the text was not changed.
uint32_t Parse(const std::string &text, FILEVERINFO &out, Via via) {
    // The extra one counts the NUL, so the copy below and the later comparison both cover the
    // terminator.
    const std::size_t size = text.size() + 1;
    auto buf = std::make_unique<char[]>(size);
    std::memcpy(buf.get(), text.c_str(), size);
    auto rec = std::make_unique<FILEVERINFO>();
    // make_unique value-initialises the record to zeros, which would pass for cleared fields.
    // Filling it with 0xA5 makes a field the parser forgets to clear differ from an empty one.
    std::memset(rec.get(), 0xA5, sizeof *rec);
    uint32_t code = 0;
    switch (via) {
        case Via::VerStamp: code = ParseVerStamp(buf.get(), rec.get()); break;
        case Via::Signature: code = ParseVersionString(buf.get(), rec.get()); break;
        case Via::Public: code = FileVerParseVersionString(buf.get(), FILEVER_INFO_LEVEL, rec.get()); break;
    }
    // A non-fatal check: the record is still copied out and the code still returned, so the
    // caller's own comparisons run too.
    EXPECT_EQ(std::memcmp(buf.get(), text.c_str(), size), 0) << "the caller's text was changed";
    // Copied by value because the heap record is freed on return.
    out = *rec;
    return code;
}

// A "VerStamp:" text gives the same code and record on all three roads.
void ExpectAllRoads(const std::string &text, uint32_t code, const Rec &expected) {
    for (Via via : {Via::VerStamp, Via::Signature, Via::Public}) {
        SCOPED_TRACE(ViaName(via));
        // Left uninitialised because Parse assigns the whole record, whatever the code is.
        FILEVERINFO info;
        EXPECT_EQ(Parse(text, info, via), code);
        ExpectRecord(info, expected);
    }
}

constexpr uint32_t kVS = FV_VERSTAMP_FORMAT;

// ---------------------------------------------------------------------------

TEST(VerStampParser, WorkedExample) {
    const std::string text = "VerStamp: Network requester 5.20 built 10/05/2000 14:51 -- On BLD01";
    const std::string description = " Network requester 5.20 built 10/05/2000 14:51 -- On BLD01";
    // At 58 characters the description stays below the 79 the field keeps, so the example shows it
    // uncut. A slip in the literal stops the test here, before the parser is blamed.
    ASSERT_EQ(description.size(), 58u);
    ExpectAllRoads(text, FILEVER_OK,
                   {.flags = kVS, .major = 5, .minor = 20, .dateTime = "10/05/2000 14:51", .machine = " BLD01",
                    .fileVersion = "5.20", .description = description});
}

// The version starts at the first digit, and the minor is the digits directly after the first dot
// behind it. The version text runs from that first digit to the end of the minor, cut to 11
// characters. In "Unit2 rel 1.4" the major is 2, the dot found is the one in "1.4", so the minor
// is 4 and the text is "2 rel 1.4".
TEST(VerStampParser, PiecesOfTheText) {
    std::string t100;
    // Neighbouring letters differ, so a cut that is one off at either end changes the text. The 79
    // characters kept of a description end in 'a', and the 25 kept of a date end in 'y'.
    for (int i = 0; i < 100; ++i) t100 += static_cast<char>('a' + i % 26);

    // The date starts one character after the first "built", whatever that character is, and ends
    // at " -- On". The marker counts only from the date's start on: in "built -- On" its blank is
    // the skipped character, so "-- On" stays in the date, and without "built" no machine is
    // found. The machine keeps the blank after "On".
    const struct {
        const char *name;
        // A text that ends with "built", or one character later, leaves the date empty, so the
        // skip must not step over the NUL.
        std::string text;
        Rec rec;
    } cases[] = {
        {"prefix alone", "VerStamp:", {.flags = kVS}},
        {"no digit anywhere", "VerStamp: no version here", {.flags = kVS, .description = " no version here"}},
        {"major only", "VerStamp: 5", {.flags = kVS, .major = 5, .fileVersion = "5", .description = " 5"}},
        {"dot at the end", "VerStamp: 5.", {.flags = kVS, .major = 5, .fileVersion = "5.", .description = " 5."}},
        {"dot before the first digit does not count", "VerStamp:.5",
         {.flags = kVS, .major = 5, .fileVersion = "5", .description = ".5"}},
        {"leading zeros stay in the text", "VerStamp: 5.020",
         {.flags = kVS, .major = 5, .minor = 20, .fileVersion = "5.020", .description = " 5.020"}},
        {"leading zeros of the major too", "VerStamp: 007.08",
         {.flags = kVS, .major = 7, .minor = 8, .fileVersion = "007.08", .description = " 007.08"}},
        {"letter after the dot", "VerStamp: 7.x",
         {.flags = kVS, .major = 7, .fileVersion = "7.", .description = " 7.x"}},
        {"sign after the dot is no minor", "VerStamp: 5.-3",
         {.flags = kVS, .major = 5, .fileVersion = "5.", .description = " 5.-3"}},
        {"blank after the dot is no minor", "VerStamp: 5. 3",
         {.flags = kVS, .major = 5, .fileVersion = "5.", .description = " 5. 3"}},
        {"letters after the minor", "VerStamp: 7.12b3",
         {.flags = kVS, .major = 7, .minor = 12, .fileVersion = "7.12", .description = " 7.12b3"}},
        {"three parts", "VerStamp: 5.3.9",
         {.flags = kVS, .major = 5, .minor = 3, .fileVersion = "5.3", .description = " 5.3.9"}},
        {"first digit inside a word", "VerStamp: Unit2 rel 1.4",
         {.flags = kVS, .major = 2, .minor = 4, .fileVersion = "2 rel 1.4", .description = " Unit2 rel 1.4"}},
        {"first dot is in the date", "VerStamp: 5 built 10.05",
         {.flags = kVS, .major = 5, .minor = 5, .dateTime = "10.05", .fileVersion = "5 built 10.",
          .description = " 5 built 10.05"}},
        {"no dot: the rest of the text, cut to 11", "VerStamp: v1 of the network requester",
         {.flags = kVS, .major = 1, .fileVersion = "1 of the ne", .description = " v1 of the network requester"}},
        {"numbers wrap modulo 2^32", "VerStamp: 4294967297.4294967298",
         {.flags = kVS, .major = 1, .minor = 2, .fileVersion = "4294967297.",
          .description = " 4294967297.4294967298"}},
        {"description keeps # and its leading blank", "VerStamp: a#b 1.2",
         {.flags = kVS, .major = 1, .minor = 2, .fileVersion = "1.2", .description = " a#b 1.2"}},
        {"signature marks inside are plain text", "VerStamp: 1.2 #@##2## x",
         {.flags = kVS, .major = 1, .minor = 2, .fileVersion = "1.2", .description = " 1.2 #@##2## x"}},
        {"description of 100", "VerStamp:" + t100, {.flags = kVS, .description = t100.substr(0, 79)}},

        {"built inside a word", "VerStamp: 1.0 rebuilt Monday",
         {.flags = kVS, .major = 1, .dateTime = "Monday", .fileVersion = "1.0",
          .description = " 1.0 rebuilt Monday"}},
        {"text ends with built", "VerStamp: 1.0 built",
         {.flags = kVS, .major = 1, .fileVersion = "1.0", .description = " 1.0 built"}},
        {"text ends one after built", "VerStamp: 1.0 builtX",
         {.flags = kVS, .major = 1, .fileVersion = "1.0", .description = " 1.0 builtX"}},
        {"date keeps a second blank", "VerStamp: 1.0 built  x",
         {.flags = kVS, .major = 1, .dateTime = " x", .fileVersion = "1.0", .description = " 1.0 built  x"}},
        {"first built wins", "VerStamp: built A built B",
         {.flags = kVS, .dateTime = "A built B", .description = " built A built B"}},
        {"machine without a blank", "VerStamp: 1.0 built D -- OnM",
         {.flags = kVS, .major = 1, .dateTime = "D", .machine = "M", .fileVersion = "1.0",
          .description = " 1.0 built D -- OnM"}},
        {"marker in small letters is not found", "VerStamp: 1.0 built D -- on M",
         {.flags = kVS, .major = 1, .dateTime = "D -- on M", .fileVersion = "1.0",
          .description = " 1.0 built D -- on M"}},
        {"machine without built", "VerStamp: 1.0 -- On M",
         {.flags = kVS, .major = 1, .fileVersion = "1.0", .description = " 1.0 -- On M"}},
        {"machine before built", "VerStamp: 1.0 -- On M built D",
         {.flags = kVS, .major = 1, .dateTime = "D", .fileVersion = "1.0",
          .description = " 1.0 -- On M built D"}},
        {"first marker ends the date", "VerStamp: 1.0 built D -- On A -- On B",
         {.flags = kVS, .major = 1, .dateTime = "D", .machine = " A -- On B", .fileVersion = "1.0",
          .description = " 1.0 built D -- On A -- On B"}},
        {"marker's blank swallowed by built", "VerStamp:built -- On",
         {.flags = kVS, .dateTime = "-- On", .description = "built -- On"}},
        {"marker right at the date's start", "VerStamp: built  -- On X",
         {.flags = kVS, .machine = " X", .description = " built  -- On X"}},
        {"date cut to 25", "VerStamp: built " + t100.substr(0, 30),
         {.flags = kVS, .dateTime = t100.substr(0, 25), .description = " built " + t100.substr(0, 30)}},
        {"machine cut to 11", "VerStamp: built D -- On ABCDEFGHIJKLMNOP",
         {.flags = kVS, .dateTime = "D", .machine = " ABCDEFGHIJ",
          .description = " built D -- On ABCDEFGHIJKLMNOP"}},
        {"8-bit bytes", "VerStamp:\xb2\xb3 built \xff -- On \xfe",
         {.flags = kVS, .dateTime = "\xff", .machine = " \xfe", .description = "\xb2\xb3 built \xff -- On \xfe"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": [" + c.text + "]");
        // Each row expects success, even the bare prefix: once the prefix matches, missing pieces
        // leave their fields empty and are no error.
        ExpectAllRoads(c.text, FILEVER_OK, c.rec);
    }
}

// Only an exact "VerStamp:" at the very start is the prefix; anything else is
// refused with the record left cleared.
TEST(VerStampParser, RefusesTextsWithoutThePrefix) {
    // "VerStamp" lacks only the colon, so the comparison has to stop at the NUL. "VerStamp; 5.20"
    // differs in the ninth and last character of the prefix.
    for (const char *text : {"", "VerStamp", "verstamp: 5.20", "VERSTAMP: 5.20", " VerStamp: 5.20",
                             "VerStamp; 5.20", "@#VerStamp: 5.20", "@#ACME:1.2#@x", "5.20 VerStamp:"}) {
        SCOPED_TRACE(text);
        FILEVERINFO info;
        EXPECT_EQ(Parse(text, info, Via::VerStamp), FILEVER_ERROR_MALFORMED);
        // The record held 0xA5 bytes before the call, so matching an empty Rec proves that the
        // refusal itself cleared it.
        ExpectRecord(info, {});
    }
}

// Cut at every length, the example is refused while the prefix is incomplete
// and parses from then on, its description always the rest of the text.
TEST(VerStampParser, EveryTruncationOfTheExample) {
    const std::string full = "VerStamp: Network requester 5.20 built 10/05/2000 14:51 -- On BLD01";
    // The bound is inclusive so that the whole example is tried as well as the empty text.
    for (std::size_t len = 0; len <= full.size(); ++len) {
        const std::string text = full.substr(0, len);
        SCOPED_TRACE("[" + text + "]");
        FILEVERINFO info;
        const uint32_t code = Parse(text, info, Via::VerStamp);
        // The prefix has nine characters with its colon. At length 9 the text is the prefix alone,
        // which is accepted with an empty description.
        if (len < 9) {
            EXPECT_EQ(code, FILEVER_ERROR_MALFORMED);
            ExpectRecord(info, {});
            continue;
        }
        EXPECT_EQ(code, FILEVER_OK);
        const uint32_t flags = info.flFlags;
        EXPECT_EQ(flags, kVS);
        // No cut to 79 is needed here, as the longest remainder is 58 characters.
        EXPECT_EQ(FieldText(info.szDescription, "szDescription"), text.substr(9));
        FieldText(info.szDateTime, "szDateTime");
        FieldText(info.szBuildMachine, "szBuildMachine");
        // The values of these three fields are not compared because they change with the cut: at
        // length 29 the version text is "5", at 30 "5." and at 32 "5.20".
        FieldText(info.szFileVersion, "szFileVersion");
    }
}

// A text far longer than the library's buffer is parsed whole.
TEST(VerStampParser, LongTextParsesWhole) {
    // The filler has no digit, dot or "built", so the version, date and machine are all found
    // behind it, the first digit at offset 5011.
    const std::string filler(5000, 'x');
    const std::string text = "VerStamp: " + filler + " 3.4 built D -- On M";
    ExpectAllRoads(text, FILEVER_OK,
                   {.flags = kVS, .major = 3, .minor = 4, .dateTime = "D", .machine = " M",
                    .fileVersion = "3.4", .description = (" " + filler).substr(0, 79)});
}

// ---------------------------------------------------------------------------

TEST(SafeAtoLConversion, Table) {
    // Leading white space is skipped, then at most one sign, then digits are read up to the first
    // other character; with no digit the result is 0. Values wrap modulo 2^32 and are read as
    // signed: 4294967295 gives -1, and 4294967297 leaves 1, or -1 with a minus sign.
    const struct {
        // A view carries its own length, so the row with the sv suffix holds three bytes, '7', NUL
        // and '8', and shows that a NUL ends the number. The split literal "\xa0" "5" keeps the 5
        // out of the hex escape.
        std::string_view text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"056", 56},
        {" +9", 9},
        {"-5", -5},
        {"12b3", 12},
        {"x9", 0},
        {"", 0},
        {"   ", 0},
        {"+", 0},
        {"-", 0},
        {"+-5", 0},
        {"--5", 0},
        {"- 5", 0},
        {" \t\n\v\f\r42", 42},
        {"\xa0" "5", 0},  // an 8-bit blank is not white space
        {"\xb2", 0},      // nor is a superscript two a digit
        {"0x1F", 0},
        {"1.9", 1},
        {"7\0" "8"sv, 7},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-4294967297", -1},
        {"99999999999999999999", 1661992959},
        {"-99999999999999999999", -1661992959},
        {"000000000000000000000000000000123", 123},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(SafeAtoL(c.text), c.value);
    }
    // Stored in a 32-bit unsigned field, -1 is all ones.
    EXPECT_EQ(static_cast<uint32_t>(SafeAtoL("-1")), 0xFFFFFFFFu);
}

// The conversion reads no further than the view: here it ends at the last
// byte of a heap block without any NUL behind it.
TEST(SafeAtoLConversion, StopsAtTheEndOfTheView) {
    const std::string_view digits = "123456";
    auto block = std::make_unique<char[]>(3);
    std::memcpy(block.get(), digits.data(), 3);
    EXPECT_EQ(SafeAtoL(std::string_view(block.get(), 3)), 123);
    // The byte behind this view is the digit 3, so reading one too far would give 123 instead of
    // 12.
    EXPECT_EQ(SafeAtoL(digits.substr(0, 2)), 12);
    // Blanks and sign use up the whole block, so the end must also be checked after the sign,
    // before a digit is looked for.
    std::memcpy(block.get(), "  -", 3);
    EXPECT_EQ(SafeAtoL(std::string_view(block.get(), 3)), 0);
}

}  // namespace
