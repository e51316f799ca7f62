#include "version_commands.h"

#include "bit_names.h"
#include "field_text.h"
#include "file_lookup.h"
#include "operand_text.h"
#include "output.h"

#include <cstdio>
#include <optional>

namespace {

// The names of the bits of word that the table names, each after a blank.
template <std::size_t N>
std::string NameList(uint32_t word, const BitName (&table)[N]) {
    std::string list;
    for (const char *name : NamesOfSetBits(word, table))
        list += std::string(" ") + name;
    return list;
}

std::string Hex32(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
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

}  // namespace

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
    return PrintLine(Hex32(bits) + NameList(bits, kComparisonBitNames));
}

int RunPack(const std::string &operand) {
    int status = kStatusOk;
    const std::optional<std::string> text = TextOf(operand, status);
    if (!text)
        return status;
    uint32_t word = 0;
    const uint32_t code = FileVerCreateModuleVersion(text->c_str(), &word);
    if (code != FILEVER_OK)
        return ReportInternal("pack", code);
    return PrintLine(Hex32(word));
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
    return PrintLine(std::to_string(info.ulMajor) + "." + std::to_string(info.ulMinor) + "." +
                     std::to_string(info.ulBuild) + NameList(info.flFlags, kModuleFlagNames));
}
