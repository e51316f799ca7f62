// The lookups on a stream against the file lookups on the same bytes.
//
// Input: a 16-bit little-endian piece size less one (1 to 65,536 bytes), a
// 16-bit position and a byte n, then the bytes. n times 1024 zero bytes are
// put in at that position (at the end when it lies behind it), so that short
// inputs reach offsets behind the stream's first 65,536 bytes, which stay at
// hand, with headers that point anywhere.
//
// The stream comes in pieces of at most the size given. Its "VerStamp:"
// answer and its "@#" and "VerStamp:" texts must be those of the file. Its
// module description, when it has one, must be the file's; it may lack the
// file's only when the name table lies in bytes that the stream has passed
// (behind its first bytes and before the end of the new header). Where the
// descriptions agree, so must the signature answers.
#include "description_passed.h"
#include "fake_host.h"
#include "filever.h"
#include "fuzz_check.h"
#include "memory_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kFileName[] = "streamed.bin";

struct Answer {
    uint32_t code;
    std::string text;
    bool operator==(const Answer &) const = default;
};

template <typename Lookup, typename Source>
Answer Ask(Lookup lookup, Source source) {
    char buffer[4096] = {};
    uint32_t size = sizeof buffer;
    const uint32_t code = lookup(source, buffer, &size);
    return {code, buffer};
}

struct Texts {
    uint32_t code = 0;
    std::optional<std::string> description;
    std::vector<std::pair<uint64_t, std::string>> kinds[2];  // "@#", "VerStamp:"

    static int Take(void *user, const FILEVERTEXT *t) {
        auto &texts = *static_cast<Texts *>(user);
        FUZZ_CHECK(std::strlen(t->pszText) == t->cchText);
        if (t->ulSource == FILEVER_SOURCE_HEADER) {
            FUZZ_CHECK(!texts.description);
            texts.description = t->pszText;
        } else {
            FUZZ_CHECK(t->ulSource == FILEVER_SOURCE_BYTES || t->ulSource == FILEVER_SOURCE_VERSTAMP);
            texts.kinds[t->ulSource == FILEVER_SOURCE_VERSTAMP].emplace_back(t->ullOffset, t->pszText);
        }
        return 1;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 5)
        return 0;
    const std::size_t piece = (data[0] | std::size_t{data[1]} << 8) + 1;
    const std::size_t gapAt = data[2] | std::size_t{data[3]} << 8;
    std::string bytes(reinterpret_cast<const char *>(data) + 5, size - 5);
    bytes.insert(std::min(gapAt, bytes.size()), std::size_t{data[4]} * 1024, '\0');

    FakeHost host;
    host.ServeFile(kFileName, bytes);
    const auto stream = [&](auto lookup) {
        MemoryStream s{bytes, piece};
        const Answer answer =
            Ask([&](MemoryStream *in, char *b, uint32_t *n) { return lookup(MemoryStream::Read, in, b, n); }, &s);
        FUZZ_CHECK(s.callsAfterOver == 0);
        return answer;
    };
    const Answer verStamp = Ask(FileVerGetLANVerStringFromFile, kFileName);
    FUZZ_CHECK(stream(FileVerGetLANVerStringFromStream) == verStamp);
    // After a signature lookup of the same file, as the tool's second stage
    // asks, the "VerStamp:" lookup answers from what the first one kept: the
    // same text.
    Ask(FileVerGetVersionStringFromFile, kFileName);
    FUZZ_CHECK(Ask(FileVerGetLANVerStringFromFile, kFileName) == verStamp);

    Texts fromFile, fromStream;
    fromFile.code = FileVerEnumVersionStrings(kFileName, Texts::Take, &fromFile);
    MemoryStream s{bytes, piece};
    fromStream.code = FileVerEnumVersionStringsFromStream(MemoryStream::Read, &s, Texts::Take, &fromStream);
    FUZZ_CHECK(s.callsAfterOver == 0);
    FUZZ_CHECK(fromFile.code == FILEVER_OK || fromFile.code == FILEVER_ERROR_NOT_FOUND);
    FUZZ_CHECK(fromStream.code == FILEVER_OK || fromStream.code == FILEVER_ERROR_NOT_FOUND);
    for (int kind = 0; kind < 2; ++kind)
        FUZZ_CHECK(fromStream.kinds[kind] == fromFile.kinds[kind]);
    if (fromStream.description)
        FUZZ_CHECK(fromStream.description == fromFile.description);
    else if (fromFile.description)
        FUZZ_CHECK(DescriptionPassed(bytes));
    if (fromStream.description == fromFile.description)
        FUZZ_CHECK(stream(FileVerGetVersionStringFromStream) == Ask(FileVerGetVersionStringFromFile, kFileName));
    FUZZ_CHECK(host.OpenFiles() == 0);
    return 0;
}
