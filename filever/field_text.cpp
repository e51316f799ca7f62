#include "field_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

}  // namespace

void AppendFieldText(std::string &out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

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
