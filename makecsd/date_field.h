// The extended form's 24-character date and time field,
// "Www Mmm dd hh:mm:ss yyyy": made from a time, and judged.
#ifndef FILEVER_DATE_FIELD_H
#define FILEVER_DATE_FIELD_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The latest second whose date field still has a four-digit year.
inline constexpr int64_t kLastDateSecond = 253402300799;  // 9999-12-31 23:59:59 UTC

// The field of a time in seconds since 1970, in UTC and with English names
// whatever the locale, the day with two digits; nothing for a time outside
// 0 to kLastDateSecond.
std::optional<std::string> DateField(int64_t seconds);

// Why a field is not a date and time "Www Mmm dd hh:mm:ss yyyy" of 24
// characters (the day with two digits or blank-padded, the weekday that of
// the date); nothing when it is one.
std::optional<std::string> WhyNotADate(std::string_view field);

#endif  // FILEVER_DATE_FIELD_H
