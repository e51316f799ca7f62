// Attribute replies of any content through their readers: the library's
// ".ENHVERSION" and ".VERSION" sources, and the report driver, whose third
// stage reads a printer driver's ".VERSION" attribute by the file's path.
//
// Input: a control byte, a 16-bit little-endian attribute list size, then
// the reply bytes. The host below writes the reply bytes into every reply
// list it is asked to fill, as far as the list's room goes, and zeros after
// them to the room's end: a reader that gave more room than it owns is
// caught writing, one that reads past its room is caught reading. The reply
// need not be well formed; its own length fields may lie. The same bytes are
// the file's content, which the report's lookups read before the attribute.
#include "command_line.h"
#include "ea_lists.h"
#include "filever_internal.h"
#include "fuzz_check.h"
#include "host_ops.h"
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
    kRefuseFileQuery = 1 << 1,
    kRefuseSizeQuery = 1 << 2,
    kRefusePathQuery = 1 << 3,
    kFailAllocations = 1 << 4,
    kExecutable = 1 << 5,  // the host reports the file as a program
};

// The host's state for the input at hand.
struct Input {
    uint8_t control = 0;
    uint32_t listSize = 0;  // the attribute list size the host reports
    std::string_view reply;
    int openFiles = 0;
    uint64_t position = 0;  // of the one open file
    int sizeQueries = 0;
    uint32_t lastRoom = 0;  // the room of the last reply list filled
};
Input input;

uint32_t TestPath(const char *path) { return std::strcmp(path, kFileName) == 0 ? 0 : ENOENT; }

uint32_t ApplicationType(const char *, uint32_t *type) {
    *type = (input.control & kExecutable) != 0 ? 1 : 0;
    return 0;
}

uint32_t Open(const char *path, HostOpenOptions, HostHandle *handle) {
    if (std::strcmp(path, kFileName) != 0)
        return ENOENT;
    if (input.control & kRefuseOpen)
        return EACCES;
    *handle = kHandle;
    ++input.openFiles;
    input.position = 0;
    return 0;
}

uint32_t Read(HostHandle, void *buffer, uint32_t count, uint32_t *delivered) {
    const std::string_view rest = input.reply.substr(std::min<uint64_t>(input.position, input.reply.size()));
    *delivered = static_cast<uint32_t>(std::min<std::size_t>(count, rest.size()));
    std::memcpy(buffer, rest.data(), *delivered);
    input.position += *delivered;
    return 0;
}

uint32_t MovePosition(HostHandle, uint64_t offset) {
    input.position = offset;
    return 0;
}

void Close(HostHandle) { --input.openFiles; }

// Fills the reply list's room, which the caller put in its length field.
void FillReply(EAOP2 *query) {
    auto *reply = reinterpret_cast<unsigned char *>(query->fpFEA2List);
    uint32_t room = 0;
    std::memcpy(&room, reply, sizeof room);
    input.lastRoom = room;
    const std::size_t n = std::min<std::size_t>(room, input.reply.size());
    std::memcpy(reply, input.reply.data(), n);
    std::memset(reply + n, 0, room - n);
}

uint32_t QueryFileAttributes(HostHandle, EAOP2 *query, uint32_t) {
    if (input.control & kRefuseFileQuery)
        return kRefused;
    FillReply(query);
    return 0;
}

uint32_t QueryPathAttributeSize(const char *, uint32_t *size) {
    ++input.sizeQueries;
    if (input.control & kRefuseSizeQuery)
        return kRefused;
    *size = input.listSize;
    return 0;
}

uint32_t QueryPathAttributes(const char *, EAOP2 *query, uint32_t) {
    if (input.control & kRefusePathQuery)
        return kRefused;
    FillReply(query);
    return 0;
}

constexpr HostOps kMemoryHost{TestPath, ApplicationType, Open, Read, MovePosition, Close,
                              QueryFileAttributes, QueryPathAttributeSize, QueryPathAttributes};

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

// The text a reply of `room` bytes holds, read from the reply bytes as the
// host wrote them: the first entry's name length m is byte 9, its value
// length v the 16-bit word at 10, its value begins at 13 + m; the text is
// the value from its byte 10 on, up to a NUL. A value that reaches beyond
// the room holds no text.
std::string ExpectedText(std::size_t room) {
    std::string written(input.reply.substr(0, room));
    written.resize(room, '\0');
    if (room < 12)
        return {};
    const std::size_t nameLength = static_cast<unsigned char>(written[9]);
    const std::size_t valueLength =
        static_cast<unsigned char>(written[10]) | std::size_t{static_cast<unsigned char>(written[11])} << 8;
    const std::size_t value = 13 + nameLength;
    if (value + valueLength > room || valueLength <= kValueHeaderSize)
        return {};
    const std::string text = written.substr(value + kValueHeaderSize, valueLength - kValueHeaderSize);
    return text.substr(0, text.find('\0'));
}

// A source gives its reply the rest of its query block, behind the query
// record and the name list.
std::size_t SourceRoom(std::size_t nameLength) { return kEABufSize - sizeof(EAOP2) - NameListSize(nameLength); }

void CheckSource(uint32_t (*source)(const char *, uint32_t *), std::size_t nameLength) {
    std::memset(cVersionBuf, 'x', sizeof cVersionBuf);
    uint32_t found = 2;
    const uint32_t rc = source(kFileName, &found);
    FUZZ_CHECK(input.openFiles == 0);
    if (input.control & kRefuseOpen) {
        FUZZ_CHECK(rc == FILEVER_ERROR_BAD_PATH && found == 0);
        return;
    }
    if (input.control & kRefuseFileQuery) {
        FUZZ_CHECK(rc == kRefused && found == 0);
        return;
    }
    FUZZ_CHECK(rc == FILEVER_OK);
    FUZZ_CHECK(input.lastRoom == SourceRoom(nameLength));
    const std::string expected = ExpectedText(input.lastRoom);
    FUZZ_CHECK(found == (expected.empty() ? 0u : 1u));
    if (found) {
        FUZZ_CHECK(std::memchr(cVersionBuf, '\0', sizeof cVersionBuf) != nullptr);
        FUZZ_CHECK(expected == cVersionBuf);
    }
}

// The driver's answer: 0 after a display in its first stage, which skips
// the attribute; otherwise the attribute stage's status.
void CheckReport() {
    const int sizeQueries = input.sizeQueries;
    const uint32_t status = sigview();
    FUZZ_CHECK(input.openFiles == 0);
    if (input.sizeQueries == sizeQueries) {
        FUZZ_CHECK(status == 0);
        return;
    }
    uint32_t expected = kAttributeRead;
    if (input.control & kRefuseSizeQuery)
        expected = kAttributeSizeRefused;
    else if (input.control & kFailAllocations)
        expected = kAttributeNoBuffer;
    else if (input.control & kRefusePathQuery)
        expected = kAttributeQueryRefused;
    FUZZ_CHECK(status == expected);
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
    input.listSize = data[1] | uint32_t{data[2]} << 8;
    input.reply = std::string_view(reinterpret_cast<const char *>(data) + 3, size - 3);

    CheckSource(GetVersionStringFromEAs, std::strlen(".ENHVERSION"));
    CheckSource(GetOldVersionStringFromEAs, std::strlen(".VERSION"));
    CheckReport();

    for (void *block : blocks)
        std::free(block);
    blocks.clear();
    return 0;
}
