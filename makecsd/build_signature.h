// A version signature for this build in the extended form, made at compile
// time from the project's version and the build's date and time stamps, so
// that a program or library carries its own and the tool reports it:
//
//     @#filever:1.0#@##1##Thu Dec 31 06:53:03 2026 linux::::0::@@description
//
// The date and time field is exactly 24 characters: weekday, month, day,
// time and year, each day written with two digits.
#ifndef FILEVER_BUILD_SIGNATURE_H
#define FILEVER_BUILD_SIGNATURE_H

#include <cstddef>

// A reproducible build (SOURCE_DATE_EPOCH) passes its stamps in; otherwise
// the compiler's own stamps stand: "Mmm dd yyyy" (day blank-padded) and
// "hh:mm:ss".
#ifdef FILEVER_BUILD_DATE
#define FILEVER_DATE_STAMP FILEVER_BUILD_DATE
#define FILEVER_TIME_STAMP FILEVER_BUILD_TIME
#else
#define FILEVER_DATE_STAMP __DATE__
#define FILEVER_TIME_STAMP __TIME__
#endif

namespace build_signature {

inline constexpr std::size_t kStampSize = 24;

template <std::size_t N>
struct Text {
    char chars[N] = {};
};

constexpr int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

constexpr const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr const char kWeekdays[] = "SunMonTueWedThuFriSat";

constexpr int MonthIndex(const char *date) {
    for (int m = 0; m < 12; ++m)
        if (kMonths[3 * m] == date[0] && kMonths[3 * m + 1] == date[1] && kMonths[3 * m + 2] == date[2])
            return m;
    return 0;
}

// Day of the week, 0 for Sunday, of a date of the Gregorian calendar.
constexpr int Weekday(int year, int month /* 1-12 */, int day) {
    constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// "Www Mmm dd hh:mm:ss yyyy" from the two stamps.
constexpr Text<kStampSize> Stamp(const char *date, const char *time) {
    Text<kStampSize> out;
    const int month = MonthIndex(date);
    const int day = Digit(date[4]) * 10 + Digit(date[5]);
    const int year = Digit(date[7]) * 1000 + Digit(date[8]) * 100 + Digit(date[9]) * 10 + Digit(date[10]);
    const int weekday = Weekday(year, month + 1, day);
    for (int i = 0; i < 3; ++i) {
        out.chars[i] = kWeekdays[3 * weekday + i];
        out.chars[4 + i] = kMonths[3 * month + i];
    }
    out.chars[3] = out.chars[7] = out.chars[10] = out.chars[19] = ' ';
    out.chars[8] = static_cast<char>('0' + day / 10);
    out.chars[9] = static_cast<char>('0' + day % 10);
    for (int i = 0; i < 8; ++i)
        out.chars[11 + i] = time[i];
    for (int i = 0; i < 4; ++i)
        out.chars[20 + i] = date[7 + i];
    return out;
}

// prefix, the 24-character stamp, suffix and a NUL.
template <std::size_t P, std::size_t S>
constexpr Text<P - 1 + kStampSize + S> Make(const char (&prefix)[P], const char *date, const char *time,
                                           const char (&suffix)[S]) {
    Text<P - 1 + kStampSize + S> out;
    const Text<kStampSize> stamp = Stamp(date, time);
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < P; ++i)
        out.chars[at++] = prefix[i];
    for (std::size_t i = 0; i < kStampSize; ++i)
        out.chars[at++] = stamp.chars[i];
    for (std::size_t i = 0; i < S; ++i)
        out.chars[at++] = suffix[i];
    return out;
}

// The signature as an ELF note of owner "filever". The linker puts notes
// right behind the program headers, so the scan of the file's bytes meets
// this text before any code, relocation or data, whose bytes may happen to
// hold a candidate of their own.
inline constexpr std::size_t kNoteOwnerSize = 8;  // "filever" and its NUL
inline constexpr unsigned kNoteType = 1;

constexpr std::size_t NotePadded(std::size_t size) { return (size + 3) / 4 * 4; }

template <std::size_t N>
struct Note {
    unsigned ownerSize = kNoteOwnerSize;
    unsigned textSize = N;
    unsigned type = kNoteType;
    char owner[kNoteOwnerSize] = {'f', 'i', 'l', 'e', 'v', 'e', 'r', '\0'};
    char text[NotePadded(N)] = {};
};

template <std::size_t N>
constexpr Note<N> AsNote(const Text<N> &text) {
    Note<N> note;
    for (std::size_t i = 0; i < N; ++i)
        note.text[i] = text.chars[i];
    return note;
}

}  // namespace build_signature

// Places a build signature's note in the file (name: the variable's name).
#define FILEVER_SIGNATURE_NOTE(name, description)                                             \
    [[gnu::used, gnu::section(".note.filever"), gnu::aligned(4)]] constexpr auto name = \
        build_signature::AsNote(FILEVER_BUILD_SIGNATURE(description))

// The signature of a component of this project: vendor "filever", the
// project's major and minor version, format level 1, this build's stamps,
// build machine "linux", the patch version as the build number.
#define FILEVER_BUILD_SIGNATURE(description)                                                              \
    build_signature::Make("@#filever:" FILEVER_VERSION_MAJOR_MINOR "#@##1##", FILEVER_DATE_STAMP,          \
                          FILEVER_TIME_STAMP, " linux::::" FILEVER_VERSION_PATCH "::@@" description)

#endif  // FILEVER_BUILD_SIGNATURE_H
