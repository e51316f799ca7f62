// Writes small executable files for tests: an MZ header and behind it an NE
// or LX header whose non-resident name table holds a given module
// description. Only the fields that readers of the description and of the
// application type look at are filled; the rest is zero.
#ifndef FILEVER_TESTS_MODULE_WRITER_H
#define FILEVER_TESTS_MODULE_WRITER_H

#include <cstdint>
#include <string>

enum class ModuleFormat { kNE, kLX };

// Module flags of the two formats.
inline constexpr uint32_t kNeLibraryFlag = 0x8000;       // NE: a library
inline constexpr uint32_t kLxLibraryType = 0x08000;      // LX module type: library
inline constexpr uint32_t kLxProtectedLibraryType = 0x18000;
inline constexpr uint32_t kLxDeviceDriverType = 0x20000;
// Window type of a program, both formats: 1, 2 or 3 in bits 8-10.
constexpr uint32_t WindowTypeFlags(uint32_t type) { return type << 8; }

struct ModuleSpec {
    ModuleFormat format = ModuleFormat::kLX;
    std::string description;  // at most 255 bytes
    uint32_t flags = 0;       // NE: the 16-bit flags word; LX: the module flags
};

// Where the pieces lie in a written module, the name table right behind the
// new header unless a gap is asked for.
inline constexpr std::size_t kModuleNewHeaderAt = 0x40;
inline constexpr std::size_t kModuleNameTableAt = kModuleNewHeaderAt + 196;

// The module; gap, when given, lies between the new header and the name
// table.
std::string WriteModule(const ModuleSpec &module, const std::string &gap = "");

// An attribute value in the multi-valued form: five 16-bit words (type,
// code page, number of entries, the entry's type and length), then the text.
std::string MultiValuedText(const std::string &text);

#endif  // FILEVER_TESTS_MODULE_WRITER_H
