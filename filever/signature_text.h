// The parts of a version signature and the text made from them, and the
// extended form's 24-character date and time field.
//
//     @#vendor:revision#@ description
//     @#vendor:revision#@##1##Www Mmm dd hh:mm:ss yyyy machine:asd:lang:
//         country:build:uni:fixpak@@ description
#ifndef FILEVER_COMMAND_SIGNATURE_TEXT_H
#define FILEVER_COMMAND_SIGNATURE_TEXT_H

#include <filever.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

struct SignatureParts {
    std::string vendor;
    std::string revision;  // "major.minor", possibly with more parts
    std::string description;
    bool extended = true;  // the extended form; the fields below only there
    std::string date;      // the 24-character date and time field
    std::string machine, asd, language, country;
    std::string build;  // a decimal number, or empty
    bool uniprocessor = false;
    std::string fixPak;
};

// The text of the parts, as they stand: one blank between the date and the
// machine, and one before a description that is not empty.
std::string SignatureText(const SignatureParts &parts);

// The latest second whose date field still has a four-digit year.
inline constexpr int64_t kLastDateSecond = 253402300799;  // 9999-12-31 23:59:59 UTC

// "Www Mmm dd hh:mm:ss yyyy" of a time in seconds since 1970, in UTC and
// with English names whatever the locale, the day with two digits; nothing
// for a time outside 0 to kLastDateSecond.
std::optional<std::string> DateField(int64_t seconds);

// Why a 24-character field is not a date and time "Www Mmm dd hh:mm:ss yyyy"
// (the day with two digits or blank-padded, the weekday that of the date);
// nothing when it is one.
std::optional<std::string> WhyNotADate(std::string_view field);

// The time in seconds since 1970 of an ISO 8601 date, or date and time:
// YYYY-MM-DD, then optionally T (or a blank) and hh:mm, hh:mm:ss or
// hh:mm:ss.fff (a fraction behind '.' or ',' is dropped), or the same in the
// basic form YYYYMMDDThhmmss; 24:00:00 is the end of the day. A time is in
// UTC unless an offset follows it: Z, +hh:mm, +hhmm or +hh (or '-'), of at
// most 23 hours and 59 minutes; a date alone is its first second in UTC.
// Nothing, with why in words, for a text of another form or a day, time or
// offset that does not exist. The host's time zone plays no part.
std::optional<int64_t> IsoDateSeconds(std::string_view text, std::string &why);

// The value of a text of decimal digits; nothing for a text that holds
// anything else, is empty, or whose number is above INT32_MAX: such a number
// would not read back from a version text as written.
std::optional<uint32_t> DecimalNumber(std::string_view digits);

#endif  // FILEVER_COMMAND_SIGNATURE_TEXT_H
