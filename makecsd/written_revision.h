// Where a version text writes its revision and its third part, as the
// parsers read it: the one rule behind the third part of
// FileVerCompareReleases and the revision and third part of
// FileVerGetVersionShape.
#ifndef FILEVER_WRITTEN_REVISION_H
#define FILEVER_WRITTEN_REVISION_H

#include "filever.h"

#include <string_view>

// A signature or bare number split as the signature parser splits it.
struct WrittenRevision {
    // Where the numbers stand, a view into the text: behind the ':' of a
    // signature's head (the text before "#@", without its leading marks),
    // or the whole text of a bare number without its leading marks. Empty
    // for a head without ':', whose numbers are 0.
    std::string_view revision;
    // The text has no "#@" behind its leading marks: a bare number.
    bool bareNumber = false;
};

// The revision of a text that is no "VerStamp:" text (those have a parser of
// their own, which says where their numbers stand: VerStampRevision).
WrittenRevision RevisionOf(std::string_view text);

// The third part of a revision as the order of releases reads it, a view
// into the revision: the digits behind the minor's digits and a '.' (17 of
// 4.2.17), without their leading zeros, so that a part of any length orders
// by its value; empty for 0 or none.
std::string_view ThirdPartValue(std::string_view revision);

// The third part by which releases order a text that parses into the
// record, a view into the text: ThirdPartValue of where the text writes its
// revision; none for a VerStamp text, or for no text (null).
std::string_view ThirdPartOf(const FILEVERINFO &record, const char *text);

#endif  // FILEVER_WRITTEN_REVISION_H
