// filever set and unset: a file's version signature kept in its
// ".ENHVERSION" attribute (or, with --old, its ".VERSION" attribute), which
// the library reads as the Linux extended attribute "user." + name.
#ifndef FILEVER_COMMAND_ATTRIBUTE_COMMANDS_H
#define FILEVER_COMMAND_ATTRIBUTE_COMMANDS_H

#include <cstddef>
#include <string>
#include <vector>

// The longest text that the library reads back from an attribute of a name
// of nameLength characters.
std::size_t LongestAttributeText(std::size_t nameLength);

// args[0] is "set": [--old] FILE TEXT|@PATH. Returns the exit status.
int RunSet(const std::vector<std::string> &args);

// args[0] is "unset": [--old] FILE. Returns the exit status.
int RunUnset(const std::vector<std::string> &args);

#endif  // FILEVER_COMMAND_ATTRIBUTE_COMMANDS_H
