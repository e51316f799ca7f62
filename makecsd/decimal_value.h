// The value of a text of decimal digits, as the library reads the numbers
// it judges and the filever command reads the numbers of its options: one
// reading for both. The function is inline and the header defines no
// symbol of its own.
#ifndef FILEVER_DECIMAL_VALUE_H
#define FILEVER_DECIMAL_VALUE_H

#include <cstdint>
#include <optional>
#include <string_view>

// The value of the digits when it is at most `most`; nothing for an empty
// text, a text that holds anything but the digits 0 to 9, or a larger value.
// Leading zeros count for nothing, and no value overflows.
inline std::optional<uint64_t> DecimalValue(std::string_view digits, uint64_t most) {
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (most - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

#endif  // FILEVER_DECIMAL_VALUE_H
