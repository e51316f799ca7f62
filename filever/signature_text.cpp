/*
 * Builds the text of a version signature from its parts, and converts between seconds since 1970
 * and the calendar dates such a text carries. SignatureText joins the parts as they are given and
 * checks none of them. DateField writes a time as the extended form's date field, WhyNotADate
 * checks such a field, and IsoDateSeconds parses a user's date into the seconds that DateField
 * takes. All three rest on the same day-count arithmetic, which uses neither the C library's
 * calendar functions nor a time zone. Nothing here keeps state between calls.
 */
#include "signature_text.h"

#include "marker_text.h"

#include <cstdio>
#include <utility>

namespace {

constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct CivilDate {
    int64_t year;
    int month;  // 1-12
    int day;    // 1-31
};

// The Gregorian date of a day counted from 1970-01-01.
CivilDate DateOfDay(int64_t days) {
    days += 719468;  // from 0000-03-01
    // Division truncates toward zero, so a negative count is first lowered by 146096 to round the
    // era down. An era is 400 years, or 146097 days, after which the Gregorian calendar repeats.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the era's final
    // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on hold 153 days (31+30+31+30+31), which this line and the next turn
    // into month and day. Day 0 since 1970 has dayOfYear 306, so shifted is 1532 / 153 = 10, the
    // day is 306 - 306 + 1 = 1 and the month is January.
    const int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The day counted from 1970-01-01 of a Gregorian date.
int64_t DayOfDate(int64_t year, int month, int day) {
    // January and February count as the end of the year before, which puts a leap day last in its
    // year, where it shifts no other month.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for a negative year too: January of year 0 becomes year -1, so era -1 and
    // yearOfEra 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// 1970-01-01 was a Thursday.
int WeekdayOfDay(int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7); }

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table unchecked; callers test it first.
int DaysInMonth(int64_t year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int IndexIn(std::string_view name, const std::string_view *names, int count) {
    for (int i = 0; i < count; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of `count` digits at `at`, or -1.
int DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    // No bounds are checked here: the caller makes sure that the text reaches to at + count. With
    // the at most four digits asked for in this file, the value cannot overflow.
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Reads a text from left to right.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool AtEnd() const { return at_ == text_.size(); }
    bool NextIsDigit() const { return !AtEnd() && IsDigit(text_[at_]); }
    // Takes c when it comes next.
    bool Take(char c) {
        if (AtEnd() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    // Takes the next `count` characters when they are all digits.
    bool Digits(std::size_t count, int &value) {
        // at_ never passes the size, so the subtraction cannot wrap.
        if (text_.size() - at_ < count)
            return false;
        // On a non-digit, value is left at -1 and the position does not move.
        value = DigitsAt(text_, at_, count);
        if (value < 0)
            return false;
        at_ += count;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::string SignatureText(const SignatureParts &parts) {
    std::string text(marker_text::SignatureMarks().View());
    text += parts.vendor + ":" + parts.revision + "#@";
    if (parts.extended) {
        // Empty parts keep their colons, so every later field stays in its place: no build, the
        // uniprocessor flag and fix pack 7 end in "::U:7@@".
        text += "##1##" + parts.date + " " + parts.machine + ":" + parts.asd + ":" + parts.language + ":" +
                parts.country + ":" + parts.build + ":" + (parts.uniprocessor ? "U" : "") + ":" + parts.fixPak +
                "@@";
    }
    if (!parts.description.empty())
        text += " " + parts.description;
    return text;
}

std::optional<std::string> DateField(int64_t seconds) {
    // Past this check the time is not negative, so plain / and % split it into day and second of
    // day, and the year fits the field's four digits.
    if (seconds < 0 || seconds > kLastDateSecond)
        return std::nullopt;
    const int64_t days = seconds / 86400;
    const auto second = static_cast<int>(seconds % 86400);
    const CivilDate date = DateOfDay(days);
    char field[32];
    // The names can go to %s through data() because the views span whole string literals, which
    // end in a null. Second 0 gives "Thu Jan 01 00:00:00 1970".
    std::snprintf(field, sizeof field, "%s %s %02d %02d:%02d:%02d %04d", kWeekdays[WeekdayOfDay(days)].data(),
                  kMonths[date.month - 1].data(), date.day, second / 3600, second / 60 % 60, second % 60,
                  static_cast<int>(date.year));
    return std::string(field);
}

std::optional<std::string> WhyNotADate(std::string_view field) {
    const std::string form = "not a date and time of the form Www Mmm dd hh:mm:ss yyyy";
    // The fixed offsets below are read without further checks, so the length must be exact.
    if (field.size() != kDateRoom)
        return form;
    const int weekday = IndexIn(field.substr(0, 3), kWeekdays, 7);
    // An unknown name gives -1 + 1 = 0, which the test below refuses.
    const int month = IndexIn(field.substr(4, 3), kMonths, 12) + 1;
    // The day is written with two digits, or with a blank before one digit.
    const int day = field[8] == ' ' ? DigitsAt(field, 9, 1) : DigitsAt(field, 8, 2);
    const int hour = DigitsAt(field, 11, 2), minute = DigitsAt(field, 14, 2), second = DigitsAt(field, 17, 2);
    const int year = DigitsAt(field, 20, 4);
    // Must come before the day check, because DaysInMonth would read outside its table for month
    // 0.
    if (weekday < 0 || month == 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || year < 0 ||
        field[3] != ' ' || field[7] != ' ' || field[10] != ' ' || field[13] != ':' || field[16] != ':' ||
        field[19] != ' ')
        return form;
    if (day < 1 || day > DaysInMonth(year, month))
        return "no such day: " + std::string(kMonths[month - 1]) + " " + std::to_string(day) + " " +
               std::to_string(year);
    // Second 60 is accepted here as a leap second, though IsoDateSeconds refuses it.
    if (hour > 23 || minute > 59 || second > 60)
        return "no such time of day: " + std::string(field.substr(11, 8));
    const int actual = WeekdayOfDay(DayOfDate(year, month, day));
    if (actual != weekday)
        return "wrong weekday: " + std::string(kMonths[month - 1]) + " " + std::to_string(day) + " " +
               std::to_string(year) + " is a " + std::string(kWeekdays[actual]);
    return std::nullopt;
}

std::optional<uint32_t> DecimalNumber(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Testing after each digit keeps value small enough that the next step cannot overflow 64
        // bits, however long the text. 2147483647 passes and 2147483648 does not; leading zeros
        // are harmless.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<int64_t> IsoDateSeconds(std::string_view text, std::string &why) {
    // Sets why only on failure; a successful call leaves the caller's string as it was.
    const auto refuse = [&why](std::string reason) -> std::optional<int64_t> {
        why = std::move(reason);
        return std::nullopt;
    };
    const std::string form = "not an ISO 8601 date and time: give YYYY-MM-DD, YYYY-MM-DDThh:mm:ss or "
                             "YYYYMMDDThhmmss, with Z or an offset such as +01:00 behind the time";
    Reader reader(text);
    int year = 0, month = 0, day = 0;
    if (!reader.Digits(4, year))
        return refuse(form);
    // The extended form has its '-' and ':', the basic form none.
    const bool extended = reader.Take('-');
    if (!reader.Digits(2, month) || (extended && !reader.Take('-')) || !reader.Digits(2, day))
        return refuse(form);

    int hour = 0, minute = 0, second = 0;
    bool fraction = false;  // a fraction of a second that is not zero
    int offsetHours = 0, offsetMinutes = 0;
    int offsetSign = 0;  // +1 for a local time ahead of UTC, -1 for one behind it
    // A date alone skips this block, and the zeros above make it midnight UTC.
    if (!reader.AtEnd()) {
        if (!reader.Take('T') && !reader.Take('t') && !reader.Take(' '))
            return refuse(form);
        if (!reader.Digits(2, hour) || (extended && !reader.Take(':')) || !reader.Digits(2, minute))
            return refuse(form);
        // Seconds are optional. In the extended form a ':' commits to them, while in the basic
        // form a further digit does.
        if (extended ? reader.Take(':') : reader.NextIsDigit()) {
            if (!reader.Digits(2, second))
                return refuse(form);
            if (reader.Take('.') || reader.Take(',')) {
                if (!reader.NextIsDigit())
                    return refuse(form);
                // Reads one digit at a time, so a fraction may have any length; only whether it is
                // zero is kept, for the 24:00:00 test.
                for (int digit = 0; reader.Digits(1, digit);)
                    fraction = fraction || digit != 0;
            }
        }
        if (reader.Take('+'))
            offsetSign = 1;
        else if (reader.Take('-'))
            offsetSign = -1;
        else if (!reader.Take('Z') && !reader.Take('z') && !reader.AtEnd())
            return refuse(form);
        if (offsetSign != 0) {
            if (!reader.Digits(2, offsetHours))
                return refuse(form);
            // The minutes may follow with or without a colon, whichever form the date has. "+01"
            // leaves them 0, but "+01:" is refused.
            if ((reader.Take(':') || reader.NextIsDigit()) && !reader.Digits(2, offsetMinutes))
                return refuse(form);
        }
        if (!reader.AtEnd())
            return refuse(form);
    }

    // The month is checked first because DaysInMonth and its table depend on it.
    if (month < 1 || month > 12)
        return refuse("no such month: " + TwoDigits(month));
    if (day < 1 || day > DaysInMonth(year, month))
        return refuse("no such day: " + std::string(text.substr(0, extended ? 10 : 8)));
    // 24:00:00 is the end of the day, the next day's first second.
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && !fraction;
    if ((hour > 23 && !endOfDay) || minute > 59 || second > 59)
        return refuse("no such time of day: " + TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second) +
                      (second == 60 ? " (a leap second, which the date field is not made from)" : ""));
    if (offsetHours > 23 || offsetMinutes > 59)
        return refuse(std::string("no such offset from UTC: ") + (offsetSign < 0 ? "-" : "+") +
                      TwoDigits(offsetHours) + ":" + TwoDigits(offsetMinutes) + " (at most 23:59)");
    // A local time ahead of UTC is later than UTC by the offset, hence the subtraction below:
    // 1970-01-01T01:00+01:00 gives 3600 - 3600 = 0.
    const int64_t offset = offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
    // Hour 24 needs no special case, as 24 * 3600 adds exactly one day. The result is negative for
    // times before 1970, which DateField answers with nothing.
    return DayOfDate(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}
