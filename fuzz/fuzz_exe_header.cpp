// A file's bytes through the readers of executable headers: the application
// type and the module description.
//
// Input: one byte that caps the bytes each read delivers (0: all asked for),
// one byte that chooses a host call to fail (bits 0-1: none, open, read or
// the file's description; bits 2-7: which call of that kind, from 1), then
// the file's bytes, served from memory. The type and the description are
// read from one open file, as a lookup reads them: the headers come from the
// head that the type's reading leaves, or from reads of their own.
#include "context.h"
#include "exe_header.h"
#include "fake_host.h"
#include "fuzz_check.h"
#include "lookup_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kFileName[] = "module.exe";

uint32_t U32At(std::string_view file, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= uint32_t{static_cast<unsigned char>(file[at + i])} << (8 * i);
    return value;
}

// The module description as the file's layout gives it: MZ header, then at
// the offset in its field 0x3C an "LX" or "NE" header whose field 0x88 or
// 0x2C gives the place of the non-resident name table; the table's first
// entry is a length byte and that many bytes of text. A piece that the file
// does not hold gives no text, and a description cut by the end of the file
// ends there. The text ends at its first NUL.
std::string DescriptionOf(std::string_view file) {
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z')
        return {};
    const uint64_t header = U32At(file, 0x3C);
    auto headerHas = [&](char a, char b) {
        return header + 2 <= file.size() && file[header] == a && file[header + 1] == b;
    };
    std::size_t field = 0;
    if (headerHas('L', 'X'))
        field = 0x88;
    else if (headerHas('N', 'E'))
        field = 0x2C;
    else
        return {};
    if (header + field + 4 > file.size())
        return {};
    const uint64_t table = U32At(file, header + field);
    if (table == 0 || table >= file.size())
        return {};
    const std::size_t length = static_cast<unsigned char>(file[table]);
    const std::string_view text = file.substr(table + 1, length);
    return std::string(text.substr(0, text.find('\0')));
}

constexpr FakeHost::Op kFailable[] = {FakeHost::kOpCount, FakeHost::kOpen, FakeHost::kRead, FakeHost::kStatFile};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 2, size - 2);
    FakeHost host;
    host.ServeFile(kFileName, std::string(bytes));
    host.maxDelivery = data[0];
    const FakeHost::Op failing = kFailable[data[1] & 3];
    const int failingCall = (data[1] >> 2) + 1;
    if (failing != FakeHost::kOpCount)
        host.FailCall(failing, failingCall, EIO);

    {
        ContextState &context = ClassicContext();
        LookupFile file(context.cBuf());
        if (file.Open(kFileName) != 0) {
            FUZZ_CHECK(host.OpenFiles() == 0);
            return 0;
        }
        uint32_t type = 0xFFFFFFFF;
        if (ApplicationTypeFromHeader(file, &type) == 0)
            FUZZ_CHECK(type == 0 || type == 1 || type == 2 || type == 3 || type == kAppTypeLibrary ||
                       type == (kAppTypeLibrary | kAppTypeProtectedLibrary));
        else
            FUZZ_CHECK(type == 0);

        // Whether the failure falls into the description's reading.
        const bool failureAhead = failing != FakeHost::kOpCount && failingCall > host.Calls(failing);

        std::memset(context.cVersionBuf, 'x', sizeof context.cVersionBuf);
        const SourceText got = GetVersionStringFromExehdr(file, context.cVersionBuf);
        const bool found = got.Found();
        // A description has at most 255 bytes and its NUL.
        FUZZ_CHECK(std::memchr(context.cVersionBuf, '\0', 256) != nullptr);
        FUZZ_CHECK(found == (context.cVersionBuf[0] != '\0'));
        FUZZ_CHECK(!found || got.code == 0);
        FUZZ_CHECK(!found || got.text == context.cVersionBuf);
        if (!failureAhead) {
            const std::string expected = DescriptionOf(bytes);
            FUZZ_CHECK(found == !expected.empty());
            FUZZ_CHECK(expected == context.cVersionBuf);
        }
    }
    FUZZ_CHECK(host.OpenFiles() == 0);
    return 0;
}
