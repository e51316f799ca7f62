// The commands over version texts and words: compare, prereq, test, pack
// and unpack. Each but test prints one line; each returns the exit status.
#ifndef FILEVER_COMMAND_VERSION_COMMANDS_H
#define FILEVER_COMMAND_VERSION_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// FVC_* bits of A against B: FileVerCompareVersions, or with `prerequisite`
// BaseModuleDependencyCheckPrerequisite.
int RunCompare(const std::string &first, const std::string &second, bool prerequisite);

// The relations that test asks about, each named by its OP: lt, le, eq, ne,
// ge and gt.
enum class Relation { kLess, kLessOrEqual, kEqual, kNotEqual, kGreaterOrEqual, kGreater };

// The relation an OP names; none for any other word.
std::optional<Relation> RelationNamed(std::string_view name);

// How two texts stand to each other in the order of FileVerCompareVersions.
struct TextOrder {
    bool notAbove = false;            // the first's version is not above the second's
    bool notBelow = false;            // nor below it: with notAbove, the versions are equal
    bool vendorsDiffer = false;       // one names a vendor that the other does not share
    bool namedVendorsDiffer = false;  // both name a vendor, and they differ
};

// The order of two texts (NUL-terminated) that parse; else the library's
// code of the one that does not.
uint32_t OrderTexts(const char *first, const char *second, TextOrder &order);

// Whether A stands in the relation to B in the order of releases (major,
// minor, the revision's third part, build; see release_order.h): status 0
// when it does, 1 when not. Two texts of different vendors are only
// unequal; a bare version (4.2.17) has no vendor and orders against any
// version. An operand without a version, a text that does not parse or a
// file without a signature, is status 4; a file that cannot be read, 3,
// which wins. Nothing is printed but errors.
int RunTest(const std::string &first, Relation relation, const std::string &second);

// The module version word of a text.
int RunPack(const std::string &operand);

// The version and FVM_* flags that a word holds. A word that is no 32-bit
// number, decimal or 0x-prefixed hexadecimal, is a usage error.
int RunUnpack(const std::string &word);

#endif  // FILEVER_COMMAND_VERSION_COMMANDS_H
