/*
 * Packs a version text into one 32-bit word, unpacks that word again and records the numbers that
 * came back changed. PackText does this, and the functions after it turn its result into text.
 */
#include "module_word.h"

#include <cstdio>

ModuleWord PackText(const char *text) {
    ModuleWord packed;
    packed.code = FileVerCreateModuleVersion(text, &packed.word);
    if (packed.code != FILEVER_OK)
        return packed;
    // The word can't show what it lost, so the text is parsed again for the numbers as given.
    FILEVERINFO record;
    packed.code = FileVerParseVersionString(text, FILEVER_INFO_LEVEL, &record);
    if (packed.code == FILEVER_OK)
        packed.code = FileVerParseModuleVersion(packed.word, FILEVER_INFO_LEVEL, &packed.unpacked);
    if (packed.code != FILEVER_OK)
        return packed;
    // A mask shifted down to bit 0 is the most its field holds; the build mask is used unshifted.
    const struct {
        const char *name;
        uint32_t given, kept, most;
    } numbers[] = {
        {"major", record.ulMajor, packed.unpacked.ulMajor, FVM_MAJOR_MASK >> FVM_MAJOR_SHIFT},
        {"minor", record.ulMinor, packed.unpacked.ulMinor, FVM_MINOR_MASK >> FVM_MINOR_SHIFT},
        {"build", record.ulBuild, packed.unpacked.ulBuild, FVM_BUILD_MASK},
    };
    // A number that does not fit leaves code at FILEVER_OK, so callers must look at wrapped too.
    for (const auto &number : numbers)
        if (number.given != number.kept)
            packed.wrapped.push_back({number.name, number.given, number.most});
    return packed;
}

std::string WordText(uint32_t word) {
    char text[16];
    // Eight digits, zero-padded: 1 gives 0x00000001, 11 bytes with the terminator.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(word));
    return text;
}

std::string UnpackedText(const MODULEVERINFO &info) {
    return std::to_string(info.ulMajor) + "." + std::to_string(info.ulMinor) + "." + std::to_string(info.ulBuild);
}

std::string WrappedText(const WrappedNumber &number, const ModuleWord &packed) {
    return std::string(number.name) + " " + std::to_string(number.value) +
           " does not fit the module version word, which holds 0 to " + std::to_string(number.most) +
           ": it packs to " + WordText(packed.word) + ", which unpacks as " + UnpackedText(packed.unpacked);
}
