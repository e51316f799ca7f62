// Bytes made fit for one field of one line: a path, a version text or a
// record field printed between TABs, or named in an error line.
#ifndef FILEVER_COMMAND_FIELD_TEXT_H
#define FILEVER_COMMAND_FIELD_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

// Appends the bytes with every byte below 0x20, 0x7F and the backslash
// written as \xNN (lower-case hex), so that a field holds no TAB or line
// break and the escape stays readable back; other bytes pass unchanged.
void AppendFieldText(std::string &out, std::string_view bytes);

// The same for a name in the path of an archive's member, which also
// writes ':' as \x3a: the ':'s left in such a path part its names.
void AppendNameText(std::string &out, std::string_view bytes);

// The bytes as AppendFieldText writes them.
std::string FieldText(std::string_view bytes);

// The bytes as AppendFieldText writes them, between double quotes.
std::string Quoted(std::string_view bytes);

// A revision as the command shows it: the major, a '.', and the minor with
// at least two digits (2.01).
std::string RevisionText(uint32_t major, uint32_t minor);

#endif  // FILEVER_COMMAND_FIELD_TEXT_H
