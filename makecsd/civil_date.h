// The Gregorian calendar counted in days from 1970-01-01, for the extended
// form's date field (the library) and for the dates the filever command
// reads from its options: one calendar for both. Every function is inline
// and the header defines no symbol of its own.
#ifndef FILEVER_CIVIL_DATE_H
#define FILEVER_CIVIL_DATE_H

#include "decimal_value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace civil_date {

struct Date {
    int64_t year;
    int month;  // 1-12
    int day;    // 1-31
};

// The date of a day counted from 1970-01-01.
constexpr Date DateOfDay(int64_t days) {
    days += 719468;  // from 0000-03-01
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The day counted from 1970-01-01 of a date.
constexpr int64_t DayOfDate(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The weekday of a day counted from 1970-01-01, 0 for Sunday: 1970-01-01
// was a Thursday.
constexpr int WeekdayOfDay(int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7); }

constexpr bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int64_t year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of the `count` digits at `at`, or -1 when one of them is none;
// the text holds them, one to nine.
inline int DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    const std::optional<uint64_t> value = DecimalValue(text.substr(at, count), INT32_MAX);
    return value ? static_cast<int>(*value) : -1;
}

static_assert(DayOfDate(1970, 1, 1) == 0 && DateOfDay(0).year == 1970 && WeekdayOfDay(0) == 4);

}  // namespace civil_date

#endif  // FILEVER_CIVIL_DATE_H
