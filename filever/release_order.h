// The order of releases: versions ordered by major, minor, the revision's
// third part and the build number, as a release manager reads them. The
// order itself is the library's (FileVerCompareReleases); this is the
// command's side of it: a version as test and a comparison of two releases
// hold it, and the bare versions an operand may name.
#ifndef FILEVER_COMMAND_RELEASE_ORDER_H
#define FILEVER_COMMAND_RELEASE_ORDER_H

#include <filever.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A version: the record of a text that parses and the text itself, whose
// revision holds the third part; a bare version's record holds its major,
// minor and build, and its text is the bare version.
struct ReleaseVersion {
    FILEVERINFO record{};
    std::string text;
};

// The version of a text that parses, from its record and the text itself.
ReleaseVersion ReleaseVersionOf(const FILEVERINFO &record, std::string_view text);

// A bare version: MAJOR.MINOR, MAJOR.MINOR.PART or MAJOR.MINOR.PART.BUILD,
// each part decimal digits of a value of at most 4294967295. Nothing for any
// other text.
std::optional<ReleaseVersion> BareVersion(std::string_view text);

// How a stands to b: major, then minor, then the third part, then the
// build, each by its value.
std::strong_ordering CompareReleases(const ReleaseVersion &a, const ReleaseVersion &b);

#endif  // FILEVER_COMMAND_RELEASE_ORDER_H
