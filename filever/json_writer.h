// JSON text written into a string: objects, arrays, strings, numbers and
// null, the commas between members placed by the writer.
//
// Strings are bytes, as file names and version texts are: each byte stands
// for the character of the same number (bytes 0x80-0xFF read as Latin-1 and
// written as UTF-8), so every byte sequence gives valid JSON and reads back
// to the same bytes.
#ifndef FILEVER_COMMAND_JSON_WRITER_H
#define FILEVER_COMMAND_JSON_WRITER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Appends the bytes as a JSON string: quoted, '"' and '\' escaped, bytes
// below 0x20 and 0x7F as \u00XX (lower-case hex), 0x80-0xFF as UTF-8.
void AppendJsonString(std::string &out, std::string_view bytes);

class JsonWriter {
public:
    explicit JsonWriter(std::string &out) : out_(out) {}

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The name of the next member of the object being written.
    void Key(std::string_view name);
    void String(std::string_view bytes);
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
};

#endif  // FILEVER_COMMAND_JSON_WRITER_H
