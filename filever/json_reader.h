// A JSON value read from one line of text, as diff reads the lines of a
// saved inventory: objects, arrays, strings, numbers, true, false and null.
// Strings come back as their UTF-8 bytes; a member NAME_base64 (the twin
// that the JSON writer adds for bytes that are not UTF-8) gives a member's
// exact bytes, which StringMember prefers.
#ifndef FILEVER_COMMAND_JSON_READER_H
#define FILEVER_COMMAND_JSON_READER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
    Type type = Type::kNull;
    bool boolean = false;
    bool whole = false;      // a number without fraction or exponent, which fits number
    uint64_t number = 0;
    std::string text;        // a string's bytes
    std::vector<JsonValue> items;
    // An object's members in their order: a line of ours has a few dozen,
    // which a search along them finds as fast as any index.
    std::vector<JsonMember> members;
    std::string firstKey;    // an object's first member's name

    const JsonValue *Member(const std::string &name) const;
    // A string member, its NAME_base64 twin first; nothing when the member
    // is missing or no string (or its twin is no valid base64).
    std::optional<std::string> StringMember(const std::string &name) const;
    // A whole number member; nothing when missing or another type.
    std::optional<uint64_t> NumberMember(const std::string &name) const;
    bool IsNullMember(const std::string &name) const;
};

// One member of an object: a name and its value. A type of its own, since a
// pair of a value not yet complete may not be made.
struct JsonMember {
    std::string name;
    JsonValue value;
};

// The value the text holds, with nothing but blanks around it; nothing
// for a text that is no JSON. Nesting deeper than 64 levels is refused.
std::optional<JsonValue> ParseJson(std::string_view text);

// The bytes base64 (RFC 4648, with padding) encodes; nothing when it is no
// such text.
std::optional<std::string> DecodeBase64(std::string_view text);

#endif  // FILEVER_COMMAND_JSON_READER_H
