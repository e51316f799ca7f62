// The helpers of the parsers for the fields of a version text: decimal
// numbers and fixed text fields.
#ifndef FILEVER_TEXT_FIELDS_H
#define FILEVER_TEXT_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// Decimal text to a signed 32-bit number: leading white space (blank, TAB,
// LF, VT, FF, CR), one optional sign, then digits up to the first non-digit.
// No digits give 0. Digits accumulate modulo 2^32 and the sign applies after,
// so any length of number is defined.
int32_t SafeAtoL(std::string_view text);

// Stores the concatenation of the pieces in a fixed text field, cut to the
// field's capacity and always NUL-terminated inside it.
void StoreTextField(char *field, std::size_t capacity, std::initializer_list<std::string_view> pieces);

template <std::size_t N>
void StoreTextField(char (&field)[N], std::initializer_list<std::string_view> pieces) {
    StoreTextField(field, N, pieces);
}

template <std::size_t N>
void StoreTextField(char (&field)[N], std::string_view text) {
    StoreTextField(field, N, {text});
}

#endif  // FILEVER_TEXT_FIELDS_H
