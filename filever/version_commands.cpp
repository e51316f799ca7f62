#include "version_commands.h"

#include "bit_names.h"
#include "field_text.h"
#include "library_answers.h"
#include "lint_rules.h"
#include "operand_text.h"
#include "output.h"
#include "release_order.h"

#include <compare>
#include <optional>
#include <utility>

namespace {

// The names of the bits of word that the table names, each after a blank.
template <std::size_t N>
std::string NameList(uint32_t word, const BitName (&table)[N]) {
    std::string list;
    for (const char *name : NamesOfSetBits(word, table))
        list += std::string(" ") + name;
    return list;
}

// An operation's code that no text checked before it should give.
int ReportInternal(const std::string &what, uint32_t code) {
    ReportError(FieldText(what) + ": " + ReasonFor(Outcome::kInternal, code, what, ""));
    return kStatusUnreadable;
}

// A 32-bit unsigned number, decimal or with "0x" hexadecimal, with nothing
// before or after it.
std::optional<uint32_t> ParseWord(const std::string &word) {
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::size_t start = hex ? 2 : 0;
    if (word.size() <= start)
        return std::nullopt;
    const unsigned base = hex ? 16 : 10;
    uint64_t value = 0;
    for (std::size_t i = start; i < word.size(); ++i) {
        const char c = word[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// The three bits of which one is set when the first text's version is not
// above the second's: major lower, or minor lower, or build not higher.
constexpr uint32_t kNotHigherBits = FVC_MAJOR_LOWER | FVC_MINOR_LOWER | FVC_BUILD_NOT_HIGHER;

// One side of test: its version in the order of releases, and its text
// when it is a version text; a bare version has none, and so no vendor.
struct TestSide {
    ReleaseVersion version;
    std::optional<std::string> text;
};

// The side an operand gives. An operand that begins with a digit is a bare
// version; any other is a version text or @PATH. One without a version is
// reported, and leaves status at 1 or, for a file that cannot be read, 3.
std::optional<TestSide> TestSideOf(const std::string &operand, int &status) {
    if (!operand.empty() && operand[0] >= '0' && operand[0] <= '9') {
        if (std::optional<ReleaseVersion> bare = BareVersion(operand))
            return TestSide{std::move(*bare), std::nullopt};
        ReportError(FieldText(operand) +
                    ": not a version: a bare version is MAJOR.MINOR, MAJOR.MINOR.PART or MAJOR.MINOR.PART.BUILD, "
                    "each a decimal number of at most 4294967295");
        status = WorseStatus(status, kStatusNotFound);
        return std::nullopt;
    }
    std::optional<std::string> text = TextOf(operand, status);
    if (!text)
        return std::nullopt;
    FILEVERINFO record;
    if (const uint32_t code = FileVerParseVersionString(text->c_str(), FILEVER_INFO_LEVEL, &record);
        code != FILEVER_OK) {
        ReportInternal("test", code);
        status = WorseStatus(status, kStatusUnreadable);
        return std::nullopt;
    }
    return TestSide{ReleaseVersionOf(record, *text), std::move(text)};
}

constexpr std::pair<std::string_view, Relation> kRelationNames[] = {
    {"lt", Relation::kLess},           {"le", Relation::kLessOrEqual},    {"eq", Relation::kEqual},
    {"ne", Relation::kNotEqual},       {"ge", Relation::kGreaterOrEqual}, {"gt", Relation::kGreater},
};

}  // namespace

std::optional<Relation> RelationNamed(std::string_view name) {
    for (const auto &[relationName, relation] : kRelationNames)
        if (name == relationName)
            return relation;
    return std::nullopt;
}

int RunCompare(const std::string &first, const std::string &second, bool prerequisite) {
    int status = kStatusOk;
    const std::optional<std::string> a = TextOf(first, status);
    const std::optional<std::string> b = TextOf(second, status);
    if (!a || !b)
        return status;
    uint32_t bits = 0;
    const uint32_t code = prerequisite ? BaseModuleDependencyCheckPrerequisite(a->c_str(), b->c_str(), &bits)
                                       : FileVerCompareVersions(a->c_str(), b->c_str(), &bits);
    if (code != FILEVER_OK)
        return ReportInternal(prerequisite ? "prereq" : "compare", code);
    return PrintLine(WordText(bits) + NameList(bits, kComparisonBitNames));
}

uint32_t OrderTexts(const char *first, const char *second, TextOrder &order) {
    // The library compares one way: A not above B. Asked both ways, it
    // gives the whole order without a second rule for it.
    uint32_t forward = 0;
    uint32_t backward = 0;
    uint32_t code = FileVerCompareVersions(first, second, &forward);
    if (code == FILEVER_OK)
        code = FileVerCompareVersions(second, first, &backward);
    if (code != FILEVER_OK)
        return code;
    // FVC_VENDOR_DIFFERS is set when the second text has a vendor that the
    // first does not share: set either way round, one of them names a
    // vendor the other does not; set both ways, both name one, and they
    // differ.
    order.notAbove = (forward & kNotHigherBits) != 0;
    order.notBelow = (backward & kNotHigherBits) != 0;
    order.vendorsDiffer = ((forward | backward) & FVC_VENDOR_DIFFERS) != 0;
    order.namedVendorsDiffer = (forward & backward & FVC_VENDOR_DIFFERS) != 0;
    return FILEVER_OK;
}

int RunTest(const std::string &first, Relation relation, const std::string &second) {
    int status = kStatusOk;
    const std::optional<TestSide> a = TestSideOf(first, status);
    const std::optional<TestSide> b = TestSideOf(second, status);
    // A side without a version makes the question unanswerable: a 1 would
    // read as "does not hold", so it has a status of its own; a file that
    // cannot be read keeps its 3.
    if (!a || !b)
        return status == kStatusNotFound ? kStatusNoVersion : status;

    // Two texts agree on their vendors as the library's comparison says: a
    // text without a vendor (a bare number, a VerStamp text) differs from
    // any text with one, and two texts without agree. A bare version
    // operand has no text, and agrees with every side.
    bool vendorsDiffer = false;
    if (a->text && b->text) {
        TextOrder texts;
        if (const uint32_t code = OrderTexts(a->text->c_str(), b->text->c_str(), texts); code != FILEVER_OK)
            return ReportInternal("test", code);
        vendorsDiffer = texts.vendorsDiffer;
    }
    const std::strong_ordering order = CompareReleases(a->version, b->version);
    bool holds = false;
    switch (relation) {
    case Relation::kLess:
        holds = order < 0;
        break;
    case Relation::kLessOrEqual:
        holds = order <= 0;
        break;
    case Relation::kEqual:
        holds = order == 0;
        break;
    case Relation::kNotEqual:
        holds = order != 0;
        break;
    case Relation::kGreaterOrEqual:
        holds = order >= 0;
        break;
    case Relation::kGreater:
        holds = order > 0;
        break;
    }
    if (vendorsDiffer)
        holds = relation == Relation::kNotEqual;
    return holds ? kStatusOk : kStatusNotFound;
}

int RunPack(const std::string &operand) {
    int status = kStatusOk;
    const std::optional<std::string> text = TextOf(operand, status);
    if (!text)
        return status;
    uint32_t word = 0;
    if (const uint32_t code = FileVerCreateModuleVersion(text->c_str(), &word); code != FILEVER_OK)
        return ReportInternal("pack", code);
    // The word is what the library packs, and is printed all the same; that
    // it lost a number is told beside it, in the words of lint.
    for (const Finding &finding : LintText(*text))
        if (finding.kind == FindingKind::kWraps)
            ReportError("pack: warning: " + finding.what);
    // A text that parses only by chance packs too; show would take no such
    // text as a file's answer.
    const FILEVERTEXT judged{FILEVER_SOURCE_BYTES, static_cast<uint32_t>(text->size()), 0, text->c_str()};
    FILEVERANSWER answer;
    if (FileVerJudgeTextCtx(&MainContext(), &judged, &answer) == FILEVER_OK && answer.ulKind == FILEVER_KIND_UNLIKELY)
        ReportError("pack: warning: " + FieldText(*text) + ": no plausible signature (its vendor is no printable ASCII " +
                    "name, or no digit follows its ':'): it packs to " + WordText(word));
    return PrintLine(WordText(word));
}

int RunUnpack(const std::string &word) {
    const std::optional<uint32_t> value = ParseWord(word);
    if (!value) {
        ReportUsageError("not a 32-bit number (decimal, or hexadecimal after 0x): " + FieldText(word));
        return kStatusUsage;
    }
    MODULEVERINFO info;
    const uint32_t code = FileVerParseModuleVersion(*value, FILEVER_INFO_LEVEL, &info);
    if (code == FILEVER_ERROR_NOT_FOUND) {
        ReportError(FieldText(word) + ": holds no version");
        return kStatusNotFound;
    }
    if (code != FILEVER_OK)
        return ReportInternal(word, code);
    return PrintLine(UnpackedText(info) + NameList(info.flFlags, kModuleFlagNames));
}
