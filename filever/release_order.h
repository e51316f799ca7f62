// The order of releases: versions ordered by major, minor, the revision's
// third part and the build number, as a release manager reads them. The
// library's comparison keeps major, minor and build alone; a revision such
// as 4.2.17, which sigview shows as 4.02.17, has its 17 in the text only,
// in no field of the record.
#ifndef FILEVER_COMMAND_RELEASE_ORDER_H
#define FILEVER_COMMAND_RELEASE_ORDER_H

#include <filever.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ReleaseVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    // The revision's third part, its decimal digits without leading zeros,
    // so that a part of any length orders by its value; empty for 0 or none.
    std::string third;
    uint32_t build = 0;
};

// The version of a text that parses, from its record and the text itself.
// The third part is the number right behind the minor and a '.' in the
// revision (the head's part behind ':' of a signature, the text of a bare
// number); a VerStamp text has none.
ReleaseVersion ReleaseVersionOf(const FILEVERINFO &record, std::string_view text);

// A bare version: MAJOR.MINOR, MAJOR.MINOR.PART or MAJOR.MINOR.PART.BUILD,
// each part decimal digits of a value of at most 4294967295. Nothing for any
// other text.
std::optional<ReleaseVersion> BareVersion(std::string_view text);

// How a stands to b: major, then minor, then the third part, then the
// build, each by its value.
std::strong_ordering CompareReleases(const ReleaseVersion &a, const ReleaseVersion &b);

#endif  // FILEVER_COMMAND_RELEASE_ORDER_H
