// How the library's words and the tools' lines write bytes, revisions,
// module version words and findings, kept in one place for both: the lint
// and make operations put them into their findings and refusals, the
// filever command into every line it prints, and sigview into its revision
// line, so they never disagree.
// Every function is inline and the header defines no symbol of its own.
#ifndef FILEVER_SHOWN_TEXT_H
#define FILEVER_SHOWN_TEXT_H

#include "filever.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace shown_text_detail {

// Appends the bytes with every byte below 0x20, 0x7F and the backslash
// (and ':' when `colon`) written as \xNN in lower-case hex.
inline void AppendEscaped(std::string &out, std::string_view bytes, bool colon) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\' || (colon && c == ':')) {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

}  // namespace shown_text_detail

// Appends the bytes with every byte below 0x20, 0x7F and the backslash
// written as \xNN (lower-case hex), so that a field holds no TAB or line
// break and the escape stays readable back; other bytes pass unchanged.
inline void AppendFieldText(std::string &out, std::string_view bytes) {
    shown_text_detail::AppendEscaped(out, bytes, false);
}

// The same for a name in the path of an archive's member, which also
// writes ':' as \x3a: the ':'s left in such a path part its names.
inline void AppendNameText(std::string &out, std::string_view bytes) {
    shown_text_detail::AppendEscaped(out, bytes, true);
}

// The bytes as AppendFieldText writes them.
inline std::string FieldText(std::string_view bytes) {
    std::string out;
    AppendFieldText(out, bytes);
    return out;
}

// The bytes as AppendFieldText writes them, between double quotes.
inline std::string Quoted(std::string_view bytes) {
    std::string quoted(1, '"');
    AppendFieldText(quoted, bytes);
    quoted += '"';
    return quoted;
}

// A revision as the tools show it: the major, a '.', and the minor with at
// least two digits (2.01).
inline std::string RevisionText(uint32_t major, uint32_t minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return text;
}

// What sigview shows behind major and minor on its revision line, such as
// ".7" of 2.1.7, which the record does not hold: from the text's second '.'
// (both dots counted in the whole text) up to the first '#' within the 10
// characters that begin there. Empty when the text has fewer than two dots
// or no '#' lies within reach.
inline std::string RevisionSuffix(std::string_view text) {
    constexpr std::size_t kReach = 10;
    const std::size_t first = text.find('.');
    if (first == std::string_view::npos)
        return {};
    const std::size_t second = text.find('.', first + 1);
    if (second == std::string_view::npos)
        return {};
    const std::string_view reach = text.substr(second, kReach);
    const std::size_t mark = reach.find('#');
    return mark == std::string_view::npos ? std::string() : std::string(reach.substr(0, mark));
}

// The file version that the parser builds for a record, uncut:
// "major.minor", or "major.minor.build" when there is a build, in signed
// decimals.
inline std::string FullFileVersion(const FILEVERINFO &record) {
    char text[48];
    const auto major = static_cast<int32_t>(record.ulMajor);
    const auto minor = static_cast<int32_t>(record.ulMinor);
    const auto build = static_cast<int32_t>(record.ulBuild);
    if (build != 0)
        std::snprintf(text, sizeof text, "%d.%d.%d", major, minor, build);
    else
        std::snprintf(text, sizeof text, "%d.%d", major, minor);
    return text;
}

// "0xXXXXXXXX": a module version or comparison word.
inline std::string WordText(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

// "MAJOR.MINOR.BUILD" of an unpacked module version word.
inline std::string UnpackedText(const MODULEVERINFO &info) {
    return std::to_string(info.ulMajor) + "." + std::to_string(info.ulMinor) + "." + std::to_string(info.ulBuild);
}

// One finding in one line: "FIELD \"PART\": WHAT", or "FIELD: WHAT" about
// no one part.
inline std::string FindingLine(std::string_view field, const std::string_view *part, std::string_view what) {
    std::string line(field);
    if (part != nullptr) {
        line += ' ';
        line += Quoted(*part);
    }
    line += ": ";
    line += what;
    return line;
}

#endif  // FILEVER_SHOWN_TEXT_H
