// The room each field of a version text has in the record, and the
// numbers a text writes, as the lint and make operations judge them.
#ifndef FILEVER_SIGNATURE_ROOMS_H
#define FILEVER_SIGNATURE_ROOMS_H

#include "decimal_value.h"
#include "filever.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The characters each field of the record holds; a longer text is cut.
inline constexpr std::size_t kVendorRoom = sizeof(FILEVERINFO::szVendor) - 1;
inline constexpr std::size_t kDateRoom = 24;  // the extended form's fixed field
inline constexpr std::size_t kMachineRoom = sizeof(FILEVERINFO::szBuildMachine) - 1;
inline constexpr std::size_t kAsdRoom = sizeof(FILEVERINFO::szASDFeatureID) - 1;
inline constexpr std::size_t kLanguageRoom = sizeof(FILEVERINFO::szLanguageCode) - 1;
inline constexpr std::size_t kCountryRoom = sizeof(FILEVERINFO::szCountryCode) - 1;
inline constexpr std::size_t kFixPakRoom = sizeof(FILEVERINFO::szFixPakVersion) - 1;
inline constexpr std::size_t kFileVersionRoom = sizeof(FILEVERINFO::szFileVersion) - 1;
inline constexpr std::size_t kDescriptionRoom = sizeof(FILEVERINFO::szDescription) - 1;

// The value of a text of decimal digits; nothing for a text that holds
// anything else, is empty, or whose number is above INT32_MAX: such a number
// would not read back from a version text as written.
inline std::optional<uint32_t> DecimalNumber(std::string_view digits) {
    const std::optional<uint64_t> value = DecimalValue(digits, INT32_MAX);
    return value ? std::optional<uint32_t>(static_cast<uint32_t>(*value)) : std::nullopt;
}

// The number of parts of a text of decimal numbers separated by '.', 3 for
// 4.2.17; nothing when a part is not a number that DecimalNumber reads, as
// the empty parts of "", ".2" and "4." are not.
inline std::optional<std::size_t> DecimalParts(std::string_view text) {
    for (std::size_t at = 0, parts = 1;; ++parts) {
        const std::size_t dot = text.find('.', at);
        if (!DecimalNumber(text.substr(at, dot == std::string_view::npos ? dot : dot - at)))
            return std::nullopt;
        if (dot == std::string_view::npos)
            return parts;
        at = dot + 1;
    }
}

#endif  // FILEVER_SIGNATURE_ROOMS_H
