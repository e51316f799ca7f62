// The display of a parsed signature: records and texts against the exact
// lines printed.
#include "capture_output.h"
#include "component_display.h"
#include "expect_record.h"
#include "filever.h"
#include "shown_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string Display(const char *text, const FILEVERINFO &record) {
    const Captured run = CaptureOutput([&] { DisplayVersionComponents(text, record); });
    EXPECT_EQ(run.err, "");
    return run.out;
}

TEST(ComponentDisplay, Lines) {
    struct Case {
        const char *text;
        Rec record;
        std::string out;
    } const cases[] = {
        // Only the four lines that are always there; empty vendor and
        // description keep their labels.
        {"@#:1.2#@", {.major = 1, .minor = 2},
         "Signature:       @#:1.2#@\n"
         "Vendor:          \n"
         "Revision:        1.02\n"
         "Description:     \n"},
        // Every optional line, in order; Date/Time and Build Machine one
        // column to the left.
        {"@#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port driver #2",
         {.level = 1, .flags = FV_UNIPROCESSOR | FV_EXTENDED_FORMAT, .major = 2, .minor = 10, .build = 27,
          .vendor = "ACME", .dateTime = "Thu Oct 05 14:51:59 2000", .machine = "BLD01", .asd = "F123",
          .lang = "EN", .country = "US", .fixpak = "FP3", .fileVersion = "2.10.27",
          .description = "Serial port driver *2"},
         "Signature:       @#ACME:2.10#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Serial port "
         "driver #2\n"
         "Vendor:          ACME\n"
         "Revision:        2.10\n"
         "Date/Time:      Thu Oct 05 14:51:59 2000\n"
         "Build Machine:  BLD01\n"
         "Language Code:   EN\n"
         "Country Code:    US\n"
         "Uniprocessor only\n"
         "ASD Feature ID:  F123\n"
         "FixPak Version:  FP3\n"
         "File Version:    2.10.27\n"
         "Description:     Serial port driver *2\n"},
        // The uniprocessor line for the flag alone, whatever the fields hold.
        {"x", {.flags = FV_UNIPROCESSOR, .major = 3, .minor = 5, .description = "d"},
         "Signature:       x\n"
         "Vendor:          \n"
         "Revision:        3.05\n"
         "Uniprocessor only\n"
         "Description:     d\n"},
        // A record's own text is shown, not what the signature text says.
        {"@#ACME:1.0#@text", {.major = 4294967295u, .minor = 123, .vendor = "V", .fileVersion = "9.9"},
         "Signature:       @#ACME:1.0#@text\n"
         "Vendor:          V\n"
         "Revision:        4294967295.123\n"
         "File Version:    9.9\n"
         "Description:     \n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Display(c.text, MakeRecord(c.record)), c.out);
    }
}

TEST(ComponentDisplay, RevisionSuffix) {
    struct Case {
        const char *text;
        const char *suffix;
    } const cases[] = {
        {"@#ACME:2.1.7#@driver", ".7"},
        {"@#ACME:2.1#@driver", ""},                 // two components
        {"@#ACME:2#@driver", ""},                   // no dot at all
        {"@#AC.ME:2.1#@driver", ".1"},              // a dot in the vendor counts
        {"@#ACME:2.1.12345678#@d", ".12345678"},    // "#" the 10th character
        {"@#ACME:2.1.123456789#@d", ""},            // "#" out of reach
        {"@#ACME:2.1#@ release 4.0 build", ""},     // a dot in the description, no "#" near
        {"@#ACME:2.1#@ see 1.2#", ".2"},            // one with a "#" near
        {"2.1.7", ""},                              // no "#" anywhere
        {"@#ACME:2.1.#@d", "."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RevisionSuffix(c.text), c.suffix);
    }
    // The suffix stands behind major and minor on the revision line.
    const std::string out = Display("@#ACME:2.1.7#@driver", MakeRecord({.major = 2, .minor = 1}));
    EXPECT_NE(out.find("\nRevision:        2.01.7\n"), std::string::npos) << out;
}

TEST(ComponentDisplay, FieldsAreReadNoFurtherThanTheirEnd) {
    // A record from elsewhere need not terminate its fields: the last field,
    // the description, ends the record, and a vendor without its NUL would
    // run into the date field.
    FILEVERINFO record = MakeRecord({.dateTime = "DATE"});
    std::memset(record.szVendor, 'v', sizeof record.szVendor);
    std::memset(record.szDescription, 'd', sizeof record.szDescription);
    EXPECT_EQ(Display("t", record), "Signature:       t\n"
                                    "Vendor:          " + std::string(32, 'v') + "\n"
                                    "Revision:        0.00\n"
                                    "Date/Time:      DATE\n"
                                    "Description:     " + std::string(80, 'd') + "\n");
}

}  // namespace
