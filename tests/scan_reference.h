// The content scan as one pass over one buffer that holds the whole file,
// followed by a NUL: the behaviour the real scanner must give whatever its
// chunk boundaries. Written rule by rule, without any of the real scanner's
// shortcuts, so that the two can be compared on any bytes.
#ifndef FILEVER_TESTS_SCAN_REFERENCE_H
#define FILEVER_TESTS_SCAN_REFERENCE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a scan found: the reference's answer, or the real scanner's.
struct ScanResult {
    bool found = false;
    std::string text;  // the accepted text, at most 4095 bytes
};

// mode 0 looks for signatures, any other value for "VerStamp:" texts.
ScanResult ReferenceScan(std::string_view file, uint32_t mode);

// A text of an enumeration: where it begins in the file, and the text.
struct FoundText {
    uint64_t position;
    std::string text;
    bool operator==(const FoundText &) const = default;
};

// Every text of the mode in file order: the scan goes on behind each text it
// accepts, and a candidate that begins inside an accepted text is none.
std::vector<FoundText> ReferenceEnumeration(std::string_view file, uint32_t mode);

#endif  // FILEVER_TESTS_SCAN_REFERENCE_H
