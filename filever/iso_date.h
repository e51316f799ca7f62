// The dates and times that make --date takes in the form of ISO 8601.
#ifndef FILEVER_COMMAND_ISO_DATE_H
#define FILEVER_COMMAND_ISO_DATE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The time in seconds since 1970 of an ISO 8601 date, or date and time:
// YYYY-MM-DD, then optionally T (or a blank) and hh:mm, hh:mm:ss or
// hh:mm:ss.fff (a fraction behind '.' or ',' is dropped), or the same in the
// basic form YYYYMMDDThhmmss; 24:00:00 is the end of the day. A time is in
// UTC unless an offset follows it: Z, +hh:mm, +hhmm or +hh (or '-'), of at
// most 23 hours and 59 minutes; a date alone is its first second in UTC.
// Nothing, with why in words, for a text of another form or a day, time or
// offset that does not exist. The host's time zone plays no part.
std::optional<int64_t> IsoDateSeconds(std::string_view text, std::string &why);

#endif  // FILEVER_COMMAND_ISO_DATE_H
