#include "banner.h"

#include <cstdio>

// A reproducible build (SOURCE_DATE_EPOCH) passes its stamps in; otherwise
// the compiler's own stamps stand.
#ifdef FILEVER_BUILD_DATE
const char kBuildDate[] = FILEVER_BUILD_DATE;
const char kBuildTime[] = FILEVER_BUILD_TIME;
#else
const char kBuildDate[] = __DATE__;
const char kBuildTime[] = __TIME__;
#endif

namespace {

// The decimal number in `text` from `pos` on for `count` characters; blanks
// are skipped, and a stamp too short simply contributes fewer digits.
int StampNumber(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count && i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9')
            value = value * 10 + (text[i] - '0');
    return value;
}

// Month 0 to 11 from the abbreviation's third letter. Jan/Jun share "n" and
// Mar/Apr "r"; a second letter "a" moves Jan to "o" and Mar to "s".
int MonthNumber(std::string_view date) {
    if (date.size() < 3)
        return 0;
    char third = date[2];
    if ((third == 'n' || third == 'r') && date[1] == 'a')
        ++third;
    constexpr std::string_view kThirdLetters = "obsrynlgptvc";
    const std::size_t month = kThirdLetters.find(third);
    return month == std::string_view::npos ? 0 : static_cast<int>(month);
}

}  // namespace

int32_t BuildSerial(std::string_view date, std::string_view time) {
    const int year = StampNumber(date, 7, 4);
    const int day = StampNumber(date, 4, 2);
    const int hour = StampNumber(time, 0, 2);
    const int minute = StampNumber(time, 3, 2);
    return (year - 1997) * 26784 + MonthNumber(date) * 2232 + (day - 1) * 72 + hour * 3 + minute / 20;
}

std::string BannerVersion(std::string_view date, std::string_view time) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "%05d", static_cast<int>(BuildSerial(date, time)));
    const char major = date.size() > 7 ? static_cast<char>(date[7] + 4) : '?';
    char line[64];
    std::snprintf(line, sizeof line, "Version %1c.%.2s.%.3s %.*s\n", major, serial, serial + 2,
                  static_cast<int>(date.size()), date.data());
    return line;
}

void PrintBanner() {
    std::fputs("Sigview Display Facility ", stdout);
    std::fputs(BannerVersion(kBuildDate, kBuildTime).c_str(), stdout);
}
