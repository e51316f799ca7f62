/*
 * Parses a JSON text by recursive descent into a tree of JsonValue and looks up members in that
 * tree. Parser keeps one position, at_, that its methods share: Value skips blanks and chooses a
 * method by the next byte, and Object and Array call Value again for what they hold. The first
 * false ends the whole parse, so position and half-filled values needn't be restored. StringMember
 * also reads a string stored in Base64 under the name with a suffix, by way of DecodeBase64.
 */
#include "json_reader.h"

#include "json_writer.h"

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Exactly one value, with blanks allowed around it; anything behind it refuses the text.
    std::optional<JsonValue> Document() {
        JsonValue value;
        if (!Value(value, 0))
            return std::nullopt;
        Blanks();
        if (at_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }

    // Near the end substr yields a shorter piece, which then differs from word. What follows the
    // word is left to the caller: "truex" fails because the x is neither a separator nor the end.
    bool Literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    bool Value(JsonValue &value, int depth) {
        // Bounds the recursion, so that a text of endless '[' can't exhaust the stack. The
        // outermost value has depth 0, so 65 nested arrays pass and a 66th fails.
        if (depth > 64)
            return false;
        Blanks();
        if (at_ >= text_.size())
            return false;
        switch (text_[at_]) {
        case '{':
            return Object(value, depth);
        case '[':
            return Array(value, depth);
        case '"':
            value.type = JsonValue::Type::kString;
            return String(value.text);
        case 't':
            value.type = JsonValue::Type::kBool;
            value.boolean = true;
            return Literal("true");
        case 'f':
            value.type = JsonValue::Type::kBool;
            return Literal("false");
        case 'n':
            value.type = JsonValue::Type::kNull;
            return Literal("null");
        default:
            // Any other byte lands here, and Number refuses it when it finds no digit.
            return Number(value);
        }
    }

    bool Object(JsonValue &value, int depth) {
        value.type = JsonValue::Type::kObject;
        ++at_;
        Blanks();
        // The empty object is settled before the loop, so that a name must follow each ',':
        // {"a":1,} is refused.
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            Blanks();
            std::string key;
            // The quote is checked here because String steps over its first byte without looking.
            if (at_ >= text_.size() || text_[at_] != '"' || !String(key))
                return false;
            Blanks();
            if (at_ >= text_.size() || text_[at_] != ':')
                return false;
            ++at_;
            JsonValue member;
            if (!Value(member, depth + 1))
                return false;
            // Recorded for the first member only, and before key is moved from below.
            if (value.members.empty())
                value.firstKey = key;
            // A name given twice is no object of ours.
            if (value.Member(key) != nullptr)
                return false;
            value.members.push_back(JsonMember{std::move(key), std::move(member)});
            Blanks();
            if (at_ >= text_.size())
                return false;
            if (text_[at_] == '}') {
                ++at_;
                return true;
            }
            if (text_[at_] != ',')
                return false;
            ++at_;
        }
    }

    bool Array(JsonValue &value, int depth) {
        value.type = JsonValue::Type::kArray;
        ++at_;
        Blanks();
        // As in Object, only here may ']' come without an item before it; in "[1,]" Value meets
        // the ']' and fails.
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!Value(item, depth + 1))
                return false;
            value.items.push_back(std::move(item));
            Blanks();
            if (at_ >= text_.size())
                return false;
            if (text_[at_] == ']') {
                ++at_;
                return true;
            }
            if (text_[at_] != ',')
                return false;
            ++at_;
        }
    }

    // Checks the form of any JSON number but keeps the value only of an unsigned whole one of at
    // most 19 digits. -1, 1.5 and 1e3 parse as kNumber without whole being set here.
    bool Number(JsonValue &value) {
        value.type = JsonValue::Type::kNumber;
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        const std::size_t digits = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            ++at_;
        // Refuses a missing digit, as in "-", and a leading zero, as in "01"; "0" itself passes.
        if (at_ == digits || (text_[digits] == '0' && at_ - digits > 1))
            return false;
        bool whole = text_[start] != '-';
        if (at_ < text_.size() && text_[at_] == '.') {
            whole = false;
            // Steps over the '.' and marks the first digit behind it, so "1." is refused.
            const std::size_t fraction = ++at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            if (at_ == fraction)
                return false;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            whole = false;
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            const std::size_t exponent = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            if (at_ == exponent)
                return false;
        }
        // Nineteen nines still fit in 64 bits, so the sum can't overflow; a number of 20 digits is
        // left out even if it would fit. With no sign, fraction or exponent, digits to at_ is the
        // entire number.
        if (whole && at_ - digits <= 19) {
            uint64_t n = 0;
            for (std::size_t i = digits; i < at_; ++i)
                n = n * 10 + static_cast<uint64_t>(text_[i] - '0');
            value.whole = true;
            value.number = n;
        }
        return true;
    }

    bool Hex4(uint32_t &unit) {
        if (at_ + 4 > text_.size())
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // cp is never a surrogate, as String has joined or refused those. 0x20AC takes the third
    // branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which is E2 82 AC.
    static void AppendUtf8(std::string &out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Starts on the opening quote and ends behind the closing one, appending the unescaped text to
    // out. Bytes from 0x80 up are copied without a check that they form UTF-8.
    bool String(std::string &out) {
        ++at_;
        for (;;) {
            if (at_ >= text_.size())
                return false;
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"')
                return true;
            // A control byte may stand in a string only as an escape.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                // The run of plain bytes up to the next quote, backslash
                // or control byte, at once.
                std::size_t end = at_;
                while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
                       static_cast<unsigned char>(text_[end]) >= 0x20)
                    ++end;
                // c was already taken, so the run starts one byte before at_ and is one longer
                // than end - at_.
                out.append(text_.data() + at_ - 1, end - at_ + 1);
                at_ = end;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            switch (text_[at_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t unit = 0;
                if (!Hex4(unit))
                    return false;
                if (unit >= 0xD800 && unit < 0xDC00) {
                    uint32_t low = 0;
                    if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                } else if (unit >= 0xDC00 && unit < 0xE000) {
                    // A low surrogate without a high one before it stands for no character.
                    return false;
                }
                AppendUtf8(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    std::string_view text_;
    // Never more than text_.size(), which the substr in Literal relies on.
    std::size_t at_ = 0;
};

// Returns -1 for a character outside the alphabet, '=' included; padding is DecodeBase64's matter.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

// Searches from the front. The pointer leads into members and holds only until that vector
// changes. Object uses it to find a name given twice.
const JsonValue *JsonValue::Member(const std::string &name) const {
    for (const auto &[key, value] : members)
        if (key == name)
            return &value;
    return nullptr;
}

// Looks for name and for name with kBase64Suffix behind it. Comparing the lengths first avoids
// building the longer name and passes over most other keys cheaply.
std::optional<std::string> JsonValue::StringMember(const std::string &name) const {
    // The member and its twin, in one look along the members.
    const JsonValue *value = nullptr;
    const JsonValue *twin = nullptr;
    const std::string_view suffix = kBase64Suffix;
    for (const auto &[key, member] : members) {
        if (key.size() == name.size() && key == name)
            value = &member;
        else if (key.size() == name.size() + suffix.size() && key.compare(0, name.size(), name) == 0 &&
                 key.compare(name.size(), suffix.size(), suffix) == 0)
            twin = &member;
    }
    // The twin alone decides when it is there: if it is no string or doesn't decode, the result is
    // nothing, even with a plain member beside it.
    if (twin != nullptr) {
        if (twin->type != Type::kString)
            return std::nullopt;
        return DecodeBase64(twin->text);
    }
    if (value == nullptr || value->type != Type::kString)
        return std::nullopt;
    return value->text;
}

// Negative, fractional, exponent and over-long numbers give nothing, just as a missing member
// does, while a 0 comes back as a value.
std::optional<uint64_t> JsonValue::NumberMember(const std::string &name) const {
    const JsonValue *value = Member(name);
    if (value == nullptr || value->type != Type::kNumber || !value->whole)
        return std::nullopt;
    return value->number;
}

// A missing member is not a null one: this is true only when the name is there with null as its
// value.
bool JsonValue::IsNullMember(const std::string &name) const {
    const JsonValue *value = Member(name);
    return value != nullptr && value->type == Type::kNull;
}

// The tree holds copies of its strings, so text is needed only during the call.
std::optional<JsonValue> ParseJson(std::string_view text) { return Parser(text).Document(); }

// Demands full groups of four with their padding, and no line breaks. An empty text decodes to an
// empty string, not to a failure.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        int d[4];
        int pad = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[at + static_cast<std::size_t>(i)];
            // '=' may stand only in the last two places of the last group. Once one is seen, pad
            // refuses any other character behind it, as in "QQ=A".
            if (c == '=' && at + 4 == text.size() && i >= 2) {
                d[i] = 0;
                ++pad;
            } else if (pad != 0 || (d[i] = Base64Digit(c)) < 0) {
                return std::nullopt;
            }
        }
        // Four digits of 6 bits make three bytes, first digit highest. "QUI=" is 16, 20, 8 and 0,
        // giving 0x414200; with one pad the last byte is dropped and "AB" remains.
        const uint32_t bits = static_cast<uint32_t>(d[0] << 18 | d[1] << 12 | d[2] << 6 | d[3]);
        out += static_cast<char>(bits >> 16);
        if (pad < 2)
            out += static_cast<char>((bits >> 8) & 0xFF);
        if (pad < 1)
            out += static_cast<char>(bits & 0xFF);
    }
    return out;
}
