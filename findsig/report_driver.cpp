#include "report_driver.h"

#include "command_line.h"
#include "component_display.h"
#include "ea_lists.h"
#include "filever.h"
#include "terminal_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

char VersionStringBuffer[BufferSize];

namespace {

void *HeapAllocate(std::size_t size) { return std::malloc(size); }

BufferAllocator allocateBuffer = HeapAllocate;

// The heap buffers live until the process ends; these pointers keep them
// reachable. Nothing reads them, so they are volatile: an optimising
// compiler would otherwise drop the stores, and the buffers would count as
// lost.
char *volatile lookupBuffers[2];      // the enlarged text buffers of stages 1 and 2
unsigned char *volatile replyBuffer;  // the reply list of stage 3

// The buffer that the next lookup is given, and the bytes it really holds.
// No buffer remains after a failed enlargement; the next lookup then asks
// with size 0, which only makes the library report the size it needs.
struct CurrentBuffer {
    char *data;
    uint32_t capacity;
};

using Lookup = uint32_t (*)(const char *pszFileName, char *pszBuffer, uint32_t *pcbBuffer);

// The messages of one lookup stage besides its success.
struct LookupMessages {
    const char *notFound;  // code 3, filled with the file name
    const char *unknown;   // a code without a message of its own, filled with the code
};

unsigned long Number(uint32_t value) { return value; }

// One lookup by the caller buffer protocol. When the library answers 111, a
// heap buffer of the size it asked for becomes the current buffer and the
// lookup is made once more; there is no third call. *size is left with the
// size the last call stored, which after 111 is the size asked for.
uint32_t LookUp(Lookup lookup, CurrentBuffer &current, char *volatile &keep, uint32_t *size) {
    *size = current.data != nullptr ? current.capacity : 0;
    const uint32_t status = lookup(filename1, current.data, size);
    if (status != FILEVER_ERROR_BUFFER_SIZE)
        return status;
    auto *bigger = static_cast<char *>(allocateBuffer(*size));
    if (bigger == nullptr) {
        current = CurrentBuffer{nullptr, 0};
        return status;
    }
    keep = bigger;
    current = CurrentBuffer{bigger, *size};
    return lookup(filename1, current.data, size);
}

void ReportLookupFailure(uint32_t status, uint32_t size, const LookupMessages &messages) {
    switch (status) {
    case FILEVER_ERROR_BAD_PATH:
        PrintText(stderr, "Incorrect path/filename %s\n", filename1);
        break;
    case FILEVER_ERROR_NOT_FOUND:
        PrintText(stdout, messages.notFound, filename1);
        break;
    case FILEVER_ERROR_BUFFER_SIZE:
        PrintText(stderr, "Unable to allocate buffer size %lu\n", Number(size));
        break;
    default:
        PrintText(stdout, messages.unknown, Number(status));
        break;
    }
}

// A printer driver: a name of more than 4 characters ending in ".DRV", in any
// letter case.
bool IsDriverName(const char *name) {
    const std::size_t length = std::strlen(name);
    if (length <= 4)
        return false;
    const char *end = name + length - 4;
    for (int i = 0; i < 4; ++i)
        if (end[i] != ".DRV"[i] && end[i] != ".drv"[i])
            return false;
    return true;
}

// Reads the ".VERSION" attribute of the file by its path into *text: the
// first reply entry's value from its byte 10 on, ending at a NUL. *size
// receives the size of the file's attribute list that the host reported.
uint32_t ReadDriverAttribute(std::string *text, uint32_t *size) {
    if (QueryPathAttributeSize(filename1, size) != 0)
        return kAttributeSizeRefused;

    // The list-length field takes 4 bytes even when the host reports less
    // room than that, so the buffer never has fewer.
    auto *reply = static_cast<unsigned char *>(allocateBuffer(std::max<std::size_t>(*size, kListHeaderSize)));
    if (reply == nullptr)
        return kAttributeNoBuffer;
    replyBuffer = reply;
    if (QueryPathAttribute(filename1, ".VERSION", reply, *size) != 0)
        return kAttributeQueryRefused;

    // A reply whose entry would reach outside the room given holds no text.
    ByteView value;
    if (FirstValueText(ByteView{reply, *size}, &value) && value.size != 0) {
        const auto *chars = reinterpret_cast<const char *>(value.data);
        text->assign(chars, strnlen(chars, value.size));
    }
    return kAttributeRead;
}

void ReportAttribute(uint32_t status, const std::string &text, uint32_t size) {
    switch (status) {
    case kAttributeRead:
        PrintText(stdout, ".VERSION extended attribute: %s\n", text.c_str());
        break;
    case kAttributeSizeRefused:
        PrintText(stderr, "Unable to query EAs for file %s\n", filename1);
        break;
    case kAttributeNoBuffer:
        PrintText(stderr, "Unable to allocate EA buffer size %lu\n", Number(size));
        break;
    case kAttributeQueryRefused:
        std::fputs("Unable to read .VERSION extended attribute\n", stderr);
        break;
    default:
        std::fputs("No driver EA's were found\n", stderr);
        break;
    }
}

}  // namespace

BufferAllocator SetBufferAllocator(BufferAllocator allocate) {
    const BufferAllocator previous = allocateBuffer;
    allocateBuffer = allocate != nullptr ? allocate : HeapAllocate;
    return previous;
}

uint32_t sigview() {
    CurrentBuffer current{VersionStringBuffer, BufferSize};
    uint32_t size = 0;

    // Stage 1: the version signature. A display ends the report.
    uint32_t status = LookUp(FileVerGetVersionStringFromFile, current, lookupBuffers[0], &size);
    if (status == FILEVER_OK) {
        FILEVERINFO record;
        status = FileVerParseVersionString(current.data, FILEVER_INFO_LEVEL, &record);
        if (status == FILEVER_OK) {
            DisplayVersionComponents(current.data, record);
            return status;
        }
        if (status == FILEVER_ERROR_MALFORMED)
            PrintText(stdout, "This version string is incorrect:\n%s\n", current.data);
        else
            PrintText(stdout, "unknown return code %lu from FileVerParseVersionString\n", Number(status));
    } else {
        ReportLookupFailure(status, size,
                            {"File %s has no version string.\n",
                             "unknown return code %lu from FileVerGetVersionStringFromFile\n"});
    }

    // Stage 2: the LAN component-style text, in the buffer stage 1 left.
    status = LookUp(FileVerGetLANVerStringFromFile, current, lookupBuffers[1], &size);
    if (status == FILEVER_OK)
        PrintText(stdout, "MARKLIST-format string:  %s\n", current.data);
    else
        ReportLookupFailure(status, size,
                            {"File %s has no LAN component-style version string.\n",
                             "unknown return code %lu from FileVerGetLANVerStringFromFile\n"});

    // Stage 3: the printer driver's attribute.
    std::string text;
    uint32_t attributeSize = 0;
    status = IsDriverName(filename1) ? ReadDriverAttribute(&text, &attributeSize) : kNotADriver;
    ReportAttribute(status, text, attributeSize);
    return status;
}
