#include "json_writer.h"

#include <cstddef>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The code of a sequence that is no character.
constexpr uint32_t kInvalid = UINT32_MAX;

// One step through bytes read as UTF-8.
struct Utf8Step {
    std::size_t size;  // the bytes taken: at least 1
    uint32_t code;     // the character they encode, or kInvalid
};

// The character that begins at bytes[at], or the maximal invalid sequence
// there. The well-formed sequences are Unicode's: a lead byte C2-F4 and the
// continuation bytes it needs, the first of which is narrowed for E0 and F0
// (no overlong form), ED (no surrogate D800-DFFF) and F4 (nothing above
// U+10FFFF). An invalid sequence is the lead byte with the continuation bytes
// that fit so far, or a byte that leads nothing (80-C1, F5-FF).
Utf8Step NextCharacter(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return {1, lead};
    std::size_t continuations = 0;
    uint32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        code = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return {1, kInvalid};
    }
    std::size_t size = 1;
    for (; size <= continuations; ++size) {
        if (at + size == bytes.size())
            return {size, kInvalid};
        const auto next = static_cast<unsigned char>(bytes[at + size]);
        if (next < low || next > high)
            return {size, kInvalid};
        code = code << 6 | (next & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {size, code};
}

// The characters written as \uXXXX though JSON lets them stand: U+007F and
// the C1 controls, which terminals act on, and U+0085, U+2028 and U+2029,
// where some readers break lines.
bool EscapedCharacter(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

constexpr char kReplacement[] = "\xef\xbf\xbd";  // U+FFFD

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The bytes in base64, as a JSON string (its digits need no escape).
void AppendBase64String(std::string &out, std::string_view bytes) {
    out += '"';
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t n = bytes.size() - at < 3 ? bytes.size() - at : 3;
        uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < n ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        for (std::size_t i = 0; i < 4; ++i)
            out += i <= n ? kBase64Digits[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
    out += '"';
}

}  // namespace

bool AppendJsonString(std::string &out, std::string_view bytes) {
    bool valid = true;
    out += '"';
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = NextCharacter(bytes, at);
        if (step.code == kInvalid) {
            valid = false;
            out += kReplacement;
        } else if (step.code == '"' || step.code == '\\') {
            out += '\\';
            out += static_cast<char>(step.code);
        } else if (EscapedCharacter(step.code)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(step.code >> shift) & 0x0F];
        } else {
            out.append(bytes.substr(at, step.size));
        }
        at += step.size;
    }
    out += '"';
    return valid;
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back())
            out_ += ',';
        empty_.back() = false;
    }
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    out_ += bracket;
    empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
    out_ += bracket;
    empty_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    AppendJsonString(out_, name);
    out_ += ':';
    afterKey_ = true;
    key_ = name;
}

void JsonWriter::String(std::string_view bytes) {
    const bool member = afterKey_;
    BeforeValue();
    if (AppendJsonString(out_, bytes) || !member)
        return;
    out_ += ',';
    AppendJsonString(out_, key_ + kBase64Suffix);
    out_ += ':';
    AppendBase64String(out_, bytes);
}

bool JsonWriter::StringWithoutTwin(std::string_view bytes) {
    BeforeValue();
    return AppendJsonString(out_, bytes);
}

void JsonWriter::Base64(std::string_view bytes) {
    BeforeValue();
    AppendBase64String(out_, bytes);
}

void JsonWriter::StringArray(const std::vector<std::string> &items) {
    BeginArray();
    bool valid = true;
    for (const std::string &item : items)
        valid = StringWithoutTwin(item) && valid;
    EndArray();
    if (valid)
        return;
    Key(key_ + kBase64Suffix);
    BeginArray();
    for (const std::string &item : items)
        Base64(item);
    EndArray();
}

void JsonWriter::Number(uint64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
}
