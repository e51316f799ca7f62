// Decimal numbers and fixed text fields of the parsers.
#include "text_fields.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t SafeAtoL(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic wraps instead of overflowing, so a number of any
    // length has a defined value.
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

void StoreTextField(char *field, std::size_t capacity, std::initializer_list<std::string_view> pieces) {
    std::size_t used = 0;
    for (std::string_view piece : pieces) {
        const std::size_t n = std::min(piece.size(), capacity - 1 - used);
        if (n != 0)
            std::memcpy(field + used, piece.data(), n);
        used += n;
    }
    field[used] = '\0';
}
