// The names of the flag bits of the library's words, as the header names
// them and in its order: the record's FV_* flags, the comparison's FVC_*
// bits and the module version's FVM_* flags.
#ifndef FILEVER_COMMAND_BIT_NAMES_H
#define FILEVER_COMMAND_BIT_NAMES_H

#include <filever.h>

#include <cstdint>
#include <vector>

struct BitName {
    uint32_t bit;
    const char *name;
};

inline constexpr BitName kRecordFlagNames[] = {
    {FV_UNIPROCESSOR, "FV_UNIPROCESSOR"},
    {FV_EXTENDED_FORMAT, "FV_EXTENDED_FORMAT"},
    {FV_VERSTAMP_FORMAT, "FV_VERSTAMP_FORMAT"},
};

inline constexpr BitName kComparisonBitNames[] = {
    {FVC_VENDOR_DIFFERS, "FVC_VENDOR_DIFFERS"},
    {FVC_MAJOR_LOWER, "FVC_MAJOR_LOWER"},
    {FVC_MINOR_LOWER, "FVC_MINOR_LOWER"},
    {FVC_BUILD_NOT_HIGHER, "FVC_BUILD_NOT_HIGHER"},
};

inline constexpr BitName kModuleFlagNames[] = {
    {FVM_VALID, "FVM_VALID"},
    {FVM_UNIPROCESSOR, "FVM_UNIPROCESSOR"},
};

// The names of the bits of word that the table names, in the table's order.
template <std::size_t N>
std::vector<const char *> NamesOfSetBits(uint32_t word, const BitName (&table)[N]) {
    std::vector<const char *> names;
    for (const BitName &entry : table)
        if ((word & entry.bit) != 0)
            names.push_back(entry.name);
    return names;
}

#endif  // FILEVER_COMMAND_BIT_NAMES_H
