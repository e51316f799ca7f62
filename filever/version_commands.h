// The commands over version texts and words: compare, prereq, pack and
// unpack. Each prints one line and returns the exit status.
#ifndef FILEVER_COMMAND_VERSION_COMMANDS_H
#define FILEVER_COMMAND_VERSION_COMMANDS_H

#include <string>

// FVC_* bits of A against B: FileVerCompareVersions, or with `prerequisite`
// BaseModuleDependencyCheckPrerequisite.
int RunCompare(const std::string &first, const std::string &second, bool prerequisite);

// The module version word of a text.
int RunPack(const std::string &operand);

// The version and FVM_* flags that a word holds. A word that is no 32-bit
// number, decimal or 0x-prefixed hexadecimal, is a usage error.
int RunUnpack(const std::string &word);

#endif  // FILEVER_COMMAND_VERSION_COMMANDS_H
