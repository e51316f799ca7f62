// The banner's version number, worked out from build date and time stamps.
#include "banner.h"

#include <gtest/gtest.h>

namespace {

// Checks how a build's date and time stamps become a serial number and then the version text. The
// serial counts twenty-minute periods from Jan 1 1997, with 72 to a day and 31 day slots to every
// month, so it goes negative for earlier dates. The first test pins whole results, the next two
// take month, day, hour and minute apart, and the last checks the shape of the stamps that feed
// the calculation.
TEST(Banner, SerialAndVersionFromStamps) {
    struct Case {
        const char *date, *time;
        // For Oct 6 2000 14:51:59: 45 months * 2232 + 5 days * 72 + 14 hours * 3 + 2 = 100844.
        int32_t serial;
        // The digits come from the serial padded to five places, sign included, and cut after
        // five: 2231 gives 02.231, -1 gives -0.001.
        const char *version;
    } const cases[] = {
        {"Oct  6 2000", "14:51:59", 100844, "Version 6.10.084 Oct  6 2000\n"},
        {"Jan  1 1997", "00:00:00", 0, "Version 5.00.000 Jan  1 1997\n"},
        {"Mar  3 1999", "12:40:00", 58214, "Version 5.58.214 Mar  3 1999\n"},
        {"Apr  3 1999", "12:40:00", 60446, "Version 5.60.446 Apr  3 1999\n"},
        {"Sep 25 2000", "21:19:59", 99999, "Version 6.99.999 Sep 25 2000\n"},
        {"Sep 25 2000", "21:20:00", 100000, "Version 6.10.000 Sep 25 2000\n"},  // sixth digit not shown
        {"Jan 31 1997", "23:40:00", 2231, "Version 5.02.231 Jan 31 1997\n"},    // last period of a month
        {"Feb  1 1997", "00:00:00", 2232, "Version 5.02.232 Feb  1 1997\n"},
        {"Dec 31 1996", "23:59:59", -1, "Version 5.-0.001 Dec 31 1996\n"},      // before 1997
        {"Jan  1 1970", "00:00:00", -723168, "Version 5.-7.231 Jan  1 1970\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        EXPECT_EQ(BuildSerial(c.date, c.time), c.serial);
        EXPECT_EQ(BannerVersion(c.date, c.time), c.version);
    }
}

TEST(Banner, EveryMonthHasItsOwnNumber) {
    // Jan/Jun share their third letter, as do Mar/Apr; they must stay apart.
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        SCOPED_TRACE(months[m]);
        // 2232 is 31 * 72, whatever the month's real length, so February leaves unused numbers
        // before March.
        EXPECT_EQ(BuildSerial(std::string(months[m]) + "  1 1997", "00:00:00"), m * 2232);
    }
}

TEST(Banner, DayHourAndTwentyMinutePeriods) {
    const int32_t base = BuildSerial("May  1 2003", "00:00:00");
    EXPECT_EQ(BuildSerial("May  6 2003", "00:00:00") - base, 5 * 72);   // one-digit day with its blank
    EXPECT_EQ(BuildSerial("May 16 2003", "00:00:00") - base, 15 * 72);
    EXPECT_EQ(BuildSerial("May  1 2003", "07:00:00") - base, 21);
    struct Minute {
        const char *time;
        int32_t added;
    } const minutes[] = {{"00:19:59", 0}, {"00:20:00", 1}, {"00:39:00", 1}, {"00:40:00", 2}, {"00:59:59", 2}};
    for (const Minute &m : minutes) {
        SCOPED_TRACE(m.time);
        // Minutes are divided by 20 and rounded down, so 39 still adds 1.
        EXPECT_EQ(BuildSerial("May  1 2003", m.time) - base, m.added);
    }
}

TEST(Banner, TheseStampsAreWellFormed) {
    // What this build embedded: "Mmm dd yyyy" and "hh:mm:ss".
    const std::string date = kBuildDate, time = kBuildTime;
    // The lengths are asserted first because the checks below index into both strings.
    ASSERT_EQ(date.size(), 11u);
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date[6], ' ');
    EXPECT_TRUE(date[4] == ' ' || (date[4] >= '0' && date[4] <= '3'));
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

}  // namespace
