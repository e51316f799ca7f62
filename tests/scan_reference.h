// The content scan as one pass over one buffer that holds the whole file,
// followed by a NUL: the behaviour the real scanner must give whatever its
// chunk boundaries. Written rule by rule, without any of the real scanner's
// shortcuts, so that the two can be compared on any bytes.
#ifndef FILEVER_TESTS_SCAN_REFERENCE_H
#define FILEVER_TESTS_SCAN_REFERENCE_H

#include <cstdint>
#include <string>
#include <string_view>

// What a scan found: the reference's answer, or the real scanner's.
struct ScanResult {
    bool found = false;
    std::string text;  // the accepted text, at most 4095 bytes
};

// mode 0 looks for signatures, any other value for "VerStamp:" texts.
ScanResult ReferenceScan(std::string_view file, uint32_t mode);

#endif  // FILEVER_TESTS_SCAN_REFERENCE_H
