// JSON text written into a string: objects, arrays, strings, numbers and
// null, the commas between members placed by the writer.
//
// Strings are bytes, as file names and version texts are, and come out
// exact: bytes that are valid UTF-8 are written as the characters they
// encode. A member whose bytes are not valid UTF-8 is written readably, each
// invalid sequence as U+FFFD, and is followed by its twin, the member
// NAME_base64, whose value is the exact bytes in base64 (RFC 4648, with
// padding). A consumer takes NAME_base64 when it is there, else NAME.
#ifndef FILEVER_COMMAND_JSON_WRITER_H
#define FILEVER_COMMAND_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The suffix of the name of a member's twin.
inline constexpr char kBase64Suffix[] = "_base64";

// Appends the bytes as a JSON string: quoted; '"' and '\' escaped; the
// control characters U+0000-U+001F, U+007F and U+0080-U+009F, and the line
// and paragraph separators U+2028 and U+2029 as \uXXXX (lower-case hex), so
// that no reader splits a line of JSON Lines at a character inside it and
// no terminal acts on one; other characters as they are. Each maximal
// invalid sequence (the longest start of a valid one, or else one byte) is
// written as U+FFFD, as a decoder that replaces errors reads it. Returns
// whether the bytes were valid UTF-8, that is, whether the string holds
// them exactly.
bool AppendJsonString(std::string &out, std::string_view bytes);

class JsonWriter {
public:
    explicit JsonWriter(std::string &out) : out_(out) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The name of the next member of the object being written.
    void Key(std::string_view name);
    // The bytes as a string. A member's bytes that are not valid UTF-8 get
    // its twin NAME_base64 behind it; an array's strings have no name for
    // a twin, and are meant for words of the command's own.
    void String(std::string_view bytes);
    // The bytes as a string without a twin, for a format whose objects
    // take no members but their own: each invalid sequence as U+FFFD.
    // Returns whether the string holds the bytes exactly.
    bool StringWithoutTwin(std::string_view bytes);
    // The bytes in base64, as a twin holds them.
    void Base64(std::string_view bytes);
    // The member's value as an array of strings. When one of them is not
    // valid UTF-8, the twin NAME_base64 follows: an array of every string
    // in base64, in the same order.
    void StringArray(const std::vector<std::string> &items);
    // A whole number: a result code, a record field, or a byte offset, which
    // passes 4 GiB in large files.
    void Number(uint64_t value);
    void Null();

private:
    // Before a value: a comma unless it is the first of its container or
    // follows its key.
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);

    std::string &out_;
    std::vector<bool> empty_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
    std::string key_;  // the name of the member being written
};

#endif  // FILEVER_COMMAND_JSON_WRITER_H
