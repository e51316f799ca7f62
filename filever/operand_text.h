// The version text an operand stands for: the operand itself, or "@PATH"
// for the version signature of the file PATH.
#ifndef FILEVER_COMMAND_OPERAND_TEXT_H
#define FILEVER_COMMAND_OPERAND_TEXT_H

#include <optional>
#include <string>

// An operand that begins with '@' but not with "@#" names a file; a text
// that begins with "@#" is a signature.
bool NamesFile(const std::string &operand);

// The text an operand stands for, checked to parse. A text that does not
// parse, a file without a signature or one that cannot be read is
// reported, and leaves status at its worst.
std::optional<std::string> TextOf(const std::string &operand, int &status);

#endif  // FILEVER_COMMAND_OPERAND_TEXT_H
