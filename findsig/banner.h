// The title line: its version number is worked out from the build's date and
// time stamps, so it follows every build without being stored anywhere.
#ifndef SIGVIEW_BANNER_H
#define SIGVIEW_BANNER_H

#include <cstdint>
#include <string>
#include <string_view>

// The stamps this program was built with: "Mmm dd yyyy" (day blank-padded)
// and "hh:mm:ss".
extern const char kBuildDate[];
extern const char kBuildTime[];

// Twenty-minute periods since 1 January 1997, every month taken as 31 days.
int32_t BuildSerial(std::string_view date, std::string_view time);

// "Version M.SS.SSS <date>\n": M is the year's first digit raised by 4, the
// digits are the first five characters of the serial written "%05d".
std::string BannerVersion(std::string_view date, std::string_view time);

// Writes "Sigview Display Facility " and the version for this build.
void PrintBanner();

#endif  // SIGVIEW_BANNER_H
