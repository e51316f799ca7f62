// Attribute values and name lists of any content through their readers: the
// library's ".ENHVERSION" and ".VERSION" sources, which build their query
// blocks and answer them from the values the host gives, and the report
// driver, whose third stage sizes a printer driver's attribute list by the
// file's path and reads its ".VERSION" attribute.
//
// Input: a control byte, a 16-bit little-endian length of the name list,
// the name list's bytes (any bytes: the host hands them on as the file's
// list of names), then the value that the host gives for every attribute
// asked for. The same value is the file's content, which the report's
// lookups read before the attribute. The host writes no more than the room
// it is given, so a reader that claims more room than it owns is caught
// writing, and one that reads past what it was given is caught reading.
#include "command_line.h"
#include "context.h"
#include "ea_lists.h"
#include "ea_sources.h"
#include "fuzz_check.h"
#include "host_ops.h"
#include "lookup_file.h"
#include "report_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A printer driver's name, so that the report reads the driver attribute.
constexpr char kFileName[] = "PRINTER.DRV";
constexpr HostHandle kHandle = 1;
constexpr uint32_t kRefused = 0xE0F0;  // a host code no library code shares

// Control bits: host calls to refuse, and the driver's allocations to fail.
enum : uint8_t {
    kRefuseOpen = 1 << 0,
    kRefuseList = 1 << 1,
    kRefuseGet = 1 << 2,
    kRefusePathList = 1 << 3,
    kRefusePathGet = 1 << 4,
    kFailAllocations = 1 << 5,
};

// The host's state for the input at hand.
struct Input {
    uint8_t control = 0;
    std::string_view names;
    std::string_view value;
    int openFiles = 0;
    int pathGets = 0;
};
Input input;

HostFileInfo Info() {
    HostFileInfo info;
    info.device = 1;
    info.inode = 1;
    info.size = input.value.size();
    info.regular = true;
    return info;
}

uint32_t StatPath(const char *path, HostFileInfo *info) {
    if (std::strcmp(path, kFileName) != 0)
        return ENOENT;
    *info = Info();
    return 0;
}

uint32_t Open(const char *path, HostHandle *handle) {
    if (std::strcmp(path, kFileName) != 0)
        return ENOENT;
    if (input.control & kRefuseOpen)
        return EACCES;
    *handle = kHandle;
    ++input.openFiles;
    return 0;
}

// The driver names its file by path only.
uint32_t OpenAt(int, const char *, HostHandle *) { return ENOENT; }

uint32_t StatFile(HostHandle, HostFileInfo *info) {
    *info = Info();
    return 0;
}

void AdviseSequential(HostHandle) {}

uint32_t Read(HostHandle, uint64_t offset, void *buffer, uint32_t count, uint32_t *delivered) {
    const std::string_view rest = input.value.substr(std::min<uint64_t>(offset, input.value.size()));
    *delivered = static_cast<uint32_t>(std::min<std::size_t>(count, rest.size()));
    std::memcpy(buffer, rest.data(), *delivered);
    return 0;
}

void Close(HostHandle) { --input.openFiles; }

// Hands over bytes under the host's protocol: size 0 asks for the length.
uint32_t Give(std::string_view bytes, void *dest, uint32_t size, uint32_t *length) {
    *length = static_cast<uint32_t>(bytes.size());
    if (size == 0)
        return 0;
    if (bytes.size() > size)
        return ERANGE;
    std::memcpy(dest, bytes.data(), bytes.size());
    return 0;
}

uint32_t ListAttributes(HostHandle, char *names, uint32_t size, uint32_t *length) {
    return (input.control & kRefuseList) ? kRefused : Give(input.names, names, size, length);
}

uint32_t GetAttribute(HostHandle, const char *, void *value, uint32_t size, uint32_t *length) {
    return (input.control & kRefuseGet) ? kRefused : Give(input.value, value, size, length);
}

uint32_t ListPathAttributes(const char *, char *names, uint32_t size, uint32_t *length) {
    return (input.control & kRefusePathList) ? kRefused : Give(input.names, names, size, length);
}

uint32_t GetPathAttribute(const char *, const char *, void *value, uint32_t size, uint32_t *length) {
    ++input.pathGets;
    return (input.control & kRefusePathGet) ? kRefused : Give(input.value, value, size, length);
}

int64_t Now() { return 1; }

constexpr HostOps kMemoryHost{StatPath, Open,           OpenAt,       StatFile,           AdviseSequential, Read,
                              Close,    ListAttributes, GetAttribute, ListPathAttributes, GetPathAttribute, Now};

// The driver's heap buffers are never freed by the driver; they are freed
// here after each input.
std::vector<void *> blocks;

void *Allocate(std::size_t size) {
    if (input.control & kFailAllocations)
        return nullptr;
    void *block = std::malloc(size);
    if (block != nullptr)
        blocks.push_back(block);
    return block;
}

// Whether a name list the host gives holds the name as one of its entries,
// each ending at a NUL or at the list's end.
bool Lists(std::string_view names, std::string_view name) {
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = std::min(names.find('\0', at), names.size());
        if (names.substr(at, end - at) == name)
            return true;
        at = end + 1;
    }
    return false;
}

// The text a value gives: from its byte 10 on, up to a NUL.
std::string TextOf(std::string_view value) {
    if (value.size() <= kValueHeaderSize)
        return {};
    const std::string_view text = value.substr(kValueHeaderSize);
    return std::string(text.substr(0, text.find('\0')));
}

// A source gives its reply the rest of its query block, behind the query
// record and the name list; the value the rest of that behind the entry's
// header and name.
std::size_t ValueRoom(std::size_t nameLength) {
    return kEABufSize - sizeof(EAOP2) - NameListSize(nameLength) - 4 - 8 - nameLength - 1;
}

void CheckSource(SourceText (*source)(ContextState &, LookupFile &, char *), std::string_view name) {
    ContextState &context = ClassicContext();
    LookupFile file(context.cBuf());
    if (file.Open(kFileName) != 0) {
        FUZZ_CHECK((input.control & kRefuseOpen) != 0);
        return;
    }
    std::memset(context.cVersionBuf, 'x', sizeof context.cVersionBuf);
    const SourceText got = source(context, file, context.cVersionBuf);
    const uint32_t rc = got.code;
    const bool found = got.Found();
    // A list the lookup could keep (512 bytes) that lacks the name means
    // an empty value without asking.
    const bool listed = (input.control & kRefuseList) != 0 || input.names.size() > 512 || Lists(input.names, name);
    std::string expected;
    if (!listed) {
        FUZZ_CHECK(rc == FILEVER_OK);
    } else if (input.control & kRefuseGet) {
        FUZZ_CHECK(rc == kRefused);
    } else if (input.value.size() > ValueRoom(name.size())) {
        FUZZ_CHECK(rc == static_cast<uint32_t>(ERANGE));
    } else {
        FUZZ_CHECK(rc == FILEVER_OK);
        expected = TextOf(input.value);
    }
    FUZZ_CHECK(found == !expected.empty());
    if (found) {
        FUZZ_CHECK(std::memchr(context.cVersionBuf, '\0', sizeof context.cVersionBuf) != nullptr);
        FUZZ_CHECK(expected == context.cVersionBuf && got.text == expected);
    }
}

// The driver's answer: 0 after a display in its first stage, which skips
// the attribute; otherwise the attribute stage's status.
void CheckReport() {
    const uint32_t status = sigview();
    FUZZ_CHECK(input.openFiles == 0);
    if (status == 0 && input.pathGets == 0 && (input.control & kRefusePathList) == 0)
        return;  // a display, or an attribute read from an empty list
    if (input.control & kRefusePathList)
        FUZZ_CHECK(status == kAttributeSizeRefused || status == 0);
    else if (input.control & kFailAllocations)
        FUZZ_CHECK(status == kAttributeNoBuffer || status == kAttributeSizeRefused || status == 0);
    else
        FUZZ_CHECK(status == kAttributeRead || status == kAttributeSizeRefused || status == kAttributeQueryRefused);
}

}  // namespace

// The driver prints a few lines for every input. libFuzzer's -close_fd_mask=3
// silences standard output and standard error once at start, after moving
// libFuzzer's own reports and the sanitizers' to a copy of standard error;
// redirecting the streams here would hide those reports too. The option goes
// in front of the others, so that one given on the command line wins.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static char quiet[] = "-close_fd_mask=3";
    static std::vector<char *> arguments;
    if (*argc >= 1) {
        arguments.assign(*argv, *argv + *argc);
        arguments.insert(arguments.begin() + 1, quiet);
        arguments.push_back(nullptr);
        *argc += 1;
        *argv = arguments.data();
    }
    SetHostOps(&kMemoryHost);
    SetBufferAllocator(Allocate);
    StoreFileName(kFileName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 3)
        return 0;
    input = Input{};
    input.control = data[0];
    const std::string_view rest(reinterpret_cast<const char *>(data) + 3, size - 3);
    const std::size_t namesLength = std::min<std::size_t>(data[1] | std::size_t{data[2]} << 8, rest.size());
    input.names = rest.substr(0, namesLength);
    input.value = rest.substr(namesLength);

    CheckSource(GetVersionStringFromEAs, ".ENHVERSION");
    CheckSource(GetOldVersionStringFromEAs, ".VERSION");
    CheckReport();

    for (void *block : blocks)
        std::free(block);
    blocks.clear();
    return 0;
}
