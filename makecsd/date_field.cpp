/*
 * Turns a number of seconds into the fixed 24-character field, and judges such a field by taking
 * it apart at the same offsets. Both directions index the same two name tables and leave the
 * calendar sums to civil_date. The judgement goes from form to day, time of day and weekday, and
 * its answer names the first of these that fails.
 */
#include "date_field.h"

#include "civil_date.h"
#include "signature_rooms.h"

#include <cstdio>

namespace {

using civil_date::DigitsAt;

// Indexed by what WeekdayOfDay returns, so Sunday must stay first. Each view covers a whole
// literal, so its data() ends with a NUL and can go to %s.
constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int IndexIn(std::string_view name, const std::string_view *names, int count) {
    for (int i = 0; i < count; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

}  // namespace

std::optional<std::string> DateField(int64_t seconds) {
    if (seconds < 0 || seconds > kLastDateSecond)
        return std::nullopt;
    // 90061 seconds give day 1 and second 3661, hence "Fri Jan 02 01:01:01 1970".
    const int64_t days = seconds / 86400;
    const auto second = static_cast<int>(seconds % 86400);
    const civil_date::Date date = civil_date::DateOfDay(days);
    char field[32];
    std::snprintf(field, sizeof field, "%s %s %02d %02d:%02d:%02d %04d",
                  kWeekdays[civil_date::WeekdayOfDay(days)].data(), kMonths[date.month - 1].data(), date.day,
                  second / 3600, second / 60 % 60, second % 60, static_cast<int>(date.year));
    return std::string(field);
}

std::optional<std::string> WhyNotADate(std::string_view field) {
    const std::string form = "not a date and time of the form Www Mmm dd hh:mm:ss yyyy";
    if (field.size() != kDateRoom)
        return form;
    const int weekday = IndexIn(field.substr(0, 3), kWeekdays, 7);
    // A name not found gives -1, so the added 1 makes 0 the mark of an unknown month.
    const int month = IndexIn(field.substr(4, 3), kMonths, 12) + 1;
    // The day is written with two digits, or with a blank before one digit.
    const int day = field[8] == ' ' ? DigitsAt(field, 9, 1) : DigitsAt(field, 8, 2);
    const int hour = DigitsAt(field, 11, 2), minute = DigitsAt(field, 14, 2), second = DigitsAt(field, 17, 2);
    const int year = DigitsAt(field, 20, 4);
    if (weekday < 0 || month == 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || year < 0 ||
        field[3] != ' ' || field[7] != ' ' || field[10] != ' ' || field[13] != ':' || field[16] != ':' ||
        field[19] != ' ')
        return form;
    // The form test has ruled out month 0, so month - 1 is a valid index from here on.
    if (day < 1 || day > civil_date::DaysInMonth(year, month))
        return "no such day: " + std::string(kMonths[month - 1]) + " " + std::to_string(day) + " " +
               std::to_string(year);
    if (hour > 23 || minute > 59 || second > 60)
        return "no such time of day: " + std::string(field.substr(11, 8));
    const int actual = civil_date::WeekdayOfDay(civil_date::DayOfDate(year, month, day));
    if (actual != weekday)
        return "wrong weekday: " + std::string(kMonths[month - 1]) + " " + std::to_string(day) + " " +
               std::to_string(year) + " is a " + std::string(kWeekdays[actual]);
    return std::nullopt;
}
