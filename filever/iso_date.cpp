/*
 * Turns an ISO 8601 text into seconds since 1970 in two stages. IsoDateSeconds first takes the
 * text apart with a Reader, whose position only moves forward, and refuses whatever breaks the
 * form; then it checks the ranges of the numbers read and computes the result. The form is settled
 * first so that the range messages can quote the parts.
 */
#include "iso_date.h"

#include <civil_date.h>

#include <cstdio>
#include <utility>

namespace {

using civil_date::DayOfDate;
using civil_date::DaysInMonth;
using civil_date::DigitsAt;
using civil_date::IsDigit;

// Reads a text from left to right.
class Reader {
public:
    // Keeps a view, not a copy, so the text must outlive the Reader.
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
        // at_ never passes the end, so the subtraction can't wrap. A failed call leaves the
        // position where it was, though value may have been overwritten.
        if (text_.size() - at_ < count)
            return false;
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

// Pads to at least two digits: 7 gives "07".
std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

std::optional<int64_t> IsoDateSeconds(std::string_view text, std::string &why) {
    // Sets why and returns nothing in one step; why stays untouched on success.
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
    // The character behind the year fixes the form for date and time alike, so a mixture such as
    // 1970-0102 is refused.
    if (!reader.Digits(2, month) || (extended && !reader.Take('-')) || !reader.Digits(2, day))
        return refuse(form);

    int hour = 0, minute = 0, second = 0;
    bool fraction = false;  // a fraction of a second that is not zero
    int offsetHours = 0, offsetMinutes = 0;
    int offsetSign = 0;  // +1 for a local time ahead of UTC, -1 for one behind it
    // A date alone skips this block and keeps the zeros: midnight, no offset.
    if (!reader.AtEnd()) {
        if (!reader.Take('T') && !reader.Take('t') && !reader.Take(' '))
            return refuse(form);
        if (!reader.Digits(2, hour) || (extended && !reader.Take(':')) || !reader.Digits(2, minute))
            return refuse(form);
        // Seconds may be left out. The extended form announces them by ':', the basic form by a
        // further digit.
        if (extended ? reader.Take(':') : reader.NextIsDigit()) {
            if (!reader.Digits(2, second))
                return refuse(form);
            if (reader.Take('.') || reader.Take(',')) {
                if (!reader.NextIsDigit())
                    return refuse(form);
                // Takes any number of digits but remembers only whether one was not zero, which
                // tells 24:00:00.0 from 24:00:00.5 below.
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
            // The offset may be written either way whatever the form of the date. A ':' demands
            // minutes, so "+01:" is refused while "+01" is whole.
            if ((reader.Take(':') || reader.NextIsDigit()) && !reader.Digits(2, offsetMinutes))
                return refuse(form);
        }
        if (!reader.AtEnd())
            return refuse(form);
    }

    // Checked before DaysInMonth is asked about the month.
    if (month < 1 || month > 12)
        return refuse("no such month: " + TwoDigits(month));
    // The date takes 10 characters with its two '-' and 8 without, so the message quotes it as
    // written.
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
    // A clock ahead of UTC shows a later time, so its offset is subtracted: 1970-01-01T01:30+01:30
    // is 5400 - 5400 = 0. For -05:00 the offset is -18000, and subtracting it adds five hours.
    const int64_t offset = offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
    // Hour 24 needs no case of its own: 24 * 3600 is 86400, the first second of the next day.
    return DayOfDate(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}
