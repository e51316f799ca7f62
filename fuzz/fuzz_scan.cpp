// The content scanner against the one-buffer reference scan.
//
// Input: a 16-bit little-endian control word, then the file's bytes. Bit 15
// of the word chooses the search ("VerStamp:" texts when set, signatures
// otherwise), bits 14 and 13 the scan path (the wide one when bit 14 is set
// and the processor has it, else the portable one when bit 13 is set, else
// the baseline) and bits 0-12 the chunk size less one (1 to 8,192 bytes).
//
// The bytes go through the scanner core in chunks of that size, and through
// the library's file search with reads that deliver at most that many bytes.
// Both must give the reference's answer: the found flag, the text, and zeros
// behind the text to the end of the 4096-byte result. A signature scan also
// looks for the first "VerStamp:" text beside; when it finds no signature,
// that answer must be the reference's "VerStamp:" answer.
//
// Every text of the file, as the scanner core in that mode and the library's
// enumeration of the file give them, must be the reference's enumeration.
#include "content_scanner.h"
#include "context.h"
#include "fake_host.h"
#include "file_scan.h"
#include "fuzz_check.h"
#include "scan_kernels.h"
#include "scan_reference.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kFileName[] = "scanned.bin";

using Result = std::array<char, kVersionBufSize>;

// A result holds the expected text, then zeros to its end.
bool HoldsText(const Result &result, const std::string &text) {
    if (text.size() >= result.size() || std::memcmp(result.data(), text.data(), text.size()) != 0)
        return false;
    return std::all_of(result.begin() + static_cast<std::ptrdiff_t>(text.size()), result.end(),
                       [](char c) { return c == '\0'; });
}

// Feeds the whole file, also after a text has been accepted: the scanner
// must then keep its answer and leave the result alone. In signature mode
// the side look writes to `side` and reports through *sideFound.
bool ScanInChunks(std::string_view file, uint32_t mode, std::size_t chunk, Result &result, Result &side,
                  bool *sideFound, bool *wholeFile) {
    result.fill('x');
    side.fill('y');
    ContentScanner scanner(mode, result.data(), side.data());
    bool found = false;
    Result accepted{};
    for (std::size_t at = 0; at < file.size(); at += chunk) {
        const std::size_t n = std::min(chunk, file.size() - at);
        const bool now = scanner.Feed(reinterpret_cast<const unsigned char *>(file.data()) + at, n);
        FUZZ_CHECK(now || !found);
        if (now && !found)
            accepted = result;
        found = now;
    }
    *wholeFile = !found;
    const bool finished = scanner.Finish();
    FUZZ_CHECK(finished || !found);
    FUZZ_CHECK(scanner.Found() == finished);
    if (found)
        FUZZ_CHECK(result == accepted);
    *sideFound = scanner.VerStampFound();
    if (mode != kSearchSignature) {
        FUZZ_CHECK(!*sideFound);
        FUZZ_CHECK(std::all_of(side.begin(), side.end(), [](char c) { return c == 'y'; }));
    }
    return finished;
}

// Every text of the mode through the core in chunks of the size given.
std::vector<FoundText> EnumerateInChunks(std::string_view file, uint32_t mode, std::size_t chunk) {
    std::vector<FoundText> texts;
    Result result;
    ContentScanner scanner(mode, result.data());
    const auto take = [](void *user, uint64_t position, const char *text, std::size_t length) {
        FUZZ_CHECK(std::strlen(text) == length);
        static_cast<std::vector<FoundText> *>(user)->push_back({position, std::string(text, length)});
        return true;
    };
    scanner.EnumerateTo(take, &texts);
    for (std::size_t at = 0; at < file.size(); at += chunk)
        FUZZ_CHECK(!scanner.Feed(reinterpret_cast<const unsigned char *>(file.data()) + at,
                                 std::min(chunk, file.size() - at)));
    FUZZ_CHECK(!scanner.Finish());
    return texts;
}

// Both kinds of text from one signature scanner in chunks, its side look
// handing every "VerStamp:" text to a sink of its own.
void EnumerateBothInChunks(std::string_view file, std::size_t chunk, std::vector<FoundText> (&kinds)[2]) {
    Result result;
    Result side;
    ContentScanner scanner(kSearchSignature, result.data(), side.data());
    const auto take = [](void *user, uint64_t position, const char *text, std::size_t length) {
        FUZZ_CHECK(std::strlen(text) == length);
        static_cast<std::vector<FoundText> *>(user)->push_back({position, std::string(text, length)});
        return true;
    };
    scanner.EnumerateTo(take, &kinds[0]);
    scanner.EnumerateVerStampsTo(take, &kinds[1]);
    for (std::size_t at = 0; at < file.size(); at += chunk)
        FUZZ_CHECK(!scanner.Feed(reinterpret_cast<const unsigned char *>(file.data()) + at,
                                 std::min(chunk, file.size() - at)));
    FUZZ_CHECK(!scanner.Finish());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const uint32_t control = data[0] | uint32_t{data[1]} << 8;
    const uint32_t mode = (control & 0x8000) != 0 ? kSearchVerStamp : kSearchSignature;
    const ScanPath path = (control & 0x4000) != 0   ? ScanPath::kWide
                          : (control & 0x2000) != 0 ? ScanPath::kPortable
                                                    : ScanPath::kBaseline;
    const std::size_t chunk = (control & 0x1FFF) + 1;
    const std::string_view file(reinterpret_cast<const char *>(data) + 2, size - 2);
    if (!SetScanPath(path))
        SetScanPath(ScanPath::kBaseline);

    const ScanResult expected = ReferenceScan(file, mode);

    Result result;
    Result side;
    bool sideFound = false;
    bool wholeFile = false;
    FUZZ_CHECK(ScanInChunks(file, mode, chunk, result, side, &sideFound, &wholeFile) == expected.found);
    FUZZ_CHECK(!expected.found || HoldsText(result, expected.text));
    // The side look is complete whenever no Feed accepted a signature.
    if (mode == kSearchSignature && wholeFile) {
        const ScanResult verStamp = ReferenceScan(file, kSearchVerStamp);
        FUZZ_CHECK(sideFound == verStamp.found);
        FUZZ_CHECK(verStamp.found ? HoldsText(side, verStamp.text)
                                  : std::all_of(side.begin(), side.end(), [](char c) { return c == 'y'; }));
    }

    // The file search reads through the host table, in full-size reads cut
    // short by the host. A host per input: it keeps what its reads delivered.
    FakeHost host;
    host.ServeFile(kFileName, std::string(file));
    host.maxDelivery = static_cast<uint32_t>(chunk);
    ContextState &context = ClassicContext();
    std::memset(context.cVersionBuf, 'x', sizeof context.cVersionBuf);
    const SourceText got = SearchFileContent(context, kFileName, mode, kReadChunkSize, context.cVersionBuf);
    FUZZ_CHECK(got.code == FILEVER_OK);
    FUZZ_CHECK(got.Found() == expected.found);
    FUZZ_CHECK(!expected.found || std::memcmp(context.cVersionBuf, result.data(), result.size()) == 0);
    FUZZ_CHECK(host.OpenFiles() == 0);

    const std::vector<FoundText> all = ReferenceEnumeration(file, mode);
    FUZZ_CHECK(EnumerateInChunks(file, mode, chunk) == all);
    std::vector<FoundText> both[2];
    EnumerateBothInChunks(file, chunk, both);
    FUZZ_CHECK(both[mode == kSearchSignature ? 0 : 1] == all);
    FUZZ_CHECK(both[mode == kSearchSignature ? 1 : 0] ==
               ReferenceEnumeration(file, mode == kSearchSignature ? kSearchVerStamp : kSearchSignature));
    std::vector<FoundText> enumerated[2];
    const auto take = [](void *user, const FILEVERTEXT *t) {
        auto *kinds = static_cast<std::vector<FoundText> *>(user);
        if (t->ulSource == FILEVER_SOURCE_BYTES || t->ulSource == FILEVER_SOURCE_VERSTAMP)
            kinds[t->ulSource == FILEVER_SOURCE_VERSTAMP ? 1 : 0].push_back({t->ullOffset, t->pszText});
        return 1;
    };
    const uint32_t code = FileVerEnumVersionStrings(kFileName, take, enumerated);
    FUZZ_CHECK(code == FILEVER_OK || code == FILEVER_ERROR_NOT_FOUND);
    FUZZ_CHECK(enumerated[mode == kSearchSignature ? 0 : 1] == all);
    FUZZ_CHECK(enumerated[mode == kSearchSignature ? 1 : 0] ==
               ReferenceEnumeration(file, mode == kSearchSignature ? kSearchVerStamp : kSearchSignature));
    FUZZ_CHECK(host.OpenFiles() == 0);
    return 0;
}
