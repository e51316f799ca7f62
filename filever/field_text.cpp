/*
 * Writes bytes so that they stay within one field of one line, turning each byte that could break
 * it into \x and two hex digits.
 */
#include "field_text.h"

#include <cstdio>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// A TAB becomes \x09. The backslash is escaped too, as \x5c, so that a literal one cannot be taken
// for an escape; bytes from 0x80 up pass unchanged.
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

void AppendEscaped(std::string &out, std::string_view bytes, bool colon) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte) || (colon && c == ':')) {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

}  // namespace

void AppendFieldText(std::string &out, std::string_view bytes) { AppendEscaped(out, bytes, false); }

void AppendNameText(std::string &out, std::string_view bytes) { AppendEscaped(out, bytes, true); }

std::string FieldText(std::string_view bytes) {
    std::string out;
    AppendFieldText(out, bytes);
    return out;
}

std::string Quoted(std::string_view bytes) {
    std::string quoted(1, '"');
    AppendFieldText(quoted, bytes);
    quoted += '"';
    return quoted;
}

// The minor number has at least two digits: 4 and 2 give "4.02", 4 and 123 give "4.123".
std::string RevisionText(uint32_t major, uint32_t minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return text;
}
