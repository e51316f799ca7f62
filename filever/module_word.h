// The module version word of a version text: what the library packs it to,
// and the numbers of the text that the word does not hold whole.
//
// The word keeps each number in a field of a few bits (see FVM_*_MASK), so
// a larger number comes back from it as another one. Whether a number fits
// is told by the library itself: the word is unpacked again and compared
// with the text's record.
#ifndef FILEVER_COMMAND_MODULE_WORD_H
#define FILEVER_COMMAND_MODULE_WORD_H

#include <filever.h>

#include <cstdint>
#include <string>
#include <vector>

// A number of the text that the word does not keep.
struct WrappedNumber {
    const char *name;  // "major", "minor" or "build"
    uint32_t value;    // the record's number, unsigned as show and compare take it
    uint32_t most;     // the largest number the word's field holds
};

struct ModuleWord {
    uint32_t code = FILEVER_OK;  // the library's code of the packing; the rest is meaningful with 0
    uint32_t word = 0;
    MODULEVERINFO unpacked{};            // the word unpacked again
    std::vector<WrappedNumber> wrapped;  // in the order major, minor, build
};

// Packs the text (NUL-terminated) as FileVerCreateModuleVersion does, and
// tells which of its numbers the word does not hold.
ModuleWord PackText(const char *text);

// "0xXXXXXXXX": a word as pack (and compare, its bits) prints it.
std::string WordText(uint32_t word);

// "MAJOR.MINOR.BUILD" of an unpacked word, as unpack prints it.
std::string UnpackedText(const MODULEVERINFO &info);

// "major 300 does not fit the module version word, which holds 0 to 255: it
// packs to 0x802C0020, which unpacks as 44.1.0".
std::string WrappedText(const WrappedNumber &number, const ModuleWord &packed);

#endif  // FILEVER_COMMAND_MODULE_WORD_H
