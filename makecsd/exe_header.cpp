// Reading executable headers: the module description (the executable
// header source of the cascade) and the application type.
//
// Every field is read through a view of the bytes that the reads delivered,
// so a file cut anywhere yields "absent", never bytes of an earlier call.
#include "exe_header.h"


namespace {

constexpr uint16_t kMzSignature = 0x5A4D;  // "MZ"

// The two signature bytes of a new header.
bool HasSignature(ByteView header, char first, char second) {
    uint8_t a = 0, b = 0;
    return ReadU8(header, 0, &a) && ReadU8(header, 1, &b) && a == static_cast<uint8_t>(first) &&
           b == static_cast<uint8_t>(second);
}

// NE: the flags word; a library has bit 15, a program its window type in
// bits 8-10.
constexpr std::size_t kNeFlagsOffset = 0x0C;
constexpr uint16_t kNeLibrary = 0x8000;
// LX: the module flags; the module type in bits 15-17, the window type of a
// program in bits 8-10.
constexpr std::size_t kLxFlagsOffset = 0x10;
constexpr uint32_t kLxModuleTypeMask = 0x38000;
constexpr uint32_t kLxProgram = 0x00000;
constexpr uint32_t kLxLibrary = 0x08000;
constexpr uint32_t kLxProtectedLibrary = 0x18000;
// The offsets of the non-resident name table, whose first entry is the
// module description.
constexpr std::size_t kNeNonResidentTableOffset = 0x2C;
constexpr std::size_t kLxNonResidentTableOffset = 0x88;

// Window types 1 to 3 name a program; 0 and the values above leave it
// unspecified.
uint32_t WindowType(uint32_t flags) {
    const uint32_t type = (flags >> 8) & 7;
    return type <= 3 ? type : 0;
}

uint32_t TypeOfHeader(ByteView header) {
    if (HasSignature(header, 'N', 'E')) {
        uint16_t flags = 0;
        if (!ReadU16LE(header, kNeFlagsOffset, &flags))
            return 0;
        return (flags & kNeLibrary) != 0 ? kAppTypeLibrary : WindowType(flags);
    }
    if (HasSignature(header, 'L', 'X')) {
        uint32_t flags = 0;
        if (!ReadU32LE(header, kLxFlagsOffset, &flags))
            return 0;
        switch (flags & kLxModuleTypeMask) {
        case kLxProgram: return WindowType(flags);
        case kLxLibrary: return kAppTypeLibrary;
        case kLxProtectedLibrary: return kAppTypeLibrary | kAppTypeProtectedLibrary;
        default: return 0;  // device drivers
        }
    }
    return 0;
}

SourceText DescriptionBehind(HeaderBytes &file, uint32_t code, MzLayout layout, ByteView header, char *room,
                            uint32_t *pulLengthReadFailure);

}  // namespace

uint32_t ReadNewHeader(HeaderBytes &file, unsigned char (&buffer)[kNewHeaderSize], MzLayout *layout,
                       ByteView *header) {
    *layout = MzLayout::kNotMz;
    *header = ByteView{};
    unsigned char mz[kMzHeaderSize];
    uint32_t delivered = 0;
    if (const uint32_t rc = file.ReadAt(0, mz, sizeof mz, &delivered); rc != 0)
        return rc;
    const ByteView mzView{mz, delivered};
    uint16_t signature = 0;
    if (!ReadU16LE(mzView, 0, &signature) || signature != kMzSignature)
        return 0;
    uint32_t offset = 0;
    if (!ReadU32LE(mzView, kMzNewHeaderOffset, &offset)) {
        *layout = MzLayout::kMzCut;
        return 0;
    }
    if (const uint32_t rc = file.ReadAt(offset, buffer, kNewHeaderSize, &delivered); rc != 0)
        return rc;
    *layout = MzLayout::kNewHeader;
    *header = ByteView{buffer, delivered};
    return 0;
}

uint32_t ApplicationTypeFromHeader(HeaderBytes &file, uint32_t *type) {
    *type = 0;
    unsigned char buffer[kNewHeaderSize];
    MzLayout layout;
    ByteView header;
    if (const uint32_t rc = ReadNewHeader(file, buffer, &layout, &header); rc != 0)
        return rc;
    if (layout == MzLayout::kNewHeader)
        *type = TypeOfHeader(header);
    return 0;
}

// The module description: the first entry of the non-resident name table,
// a length byte and that many bytes of text, behind the new header that
// ReadNewHeader read. *pulLengthReadFailure is the code of a failed read of
// the length byte, which the description's own code does not keep.
namespace {

SourceText DescriptionBehind(HeaderBytes &file, uint32_t code, MzLayout layout, ByteView header, char *room,
                            uint32_t *pulLengthReadFailure) {
    // Cleared first, so that a text of an earlier call never counts as found.
    room[0] = '\0';
    *pulLengthReadFailure = 0;
    if (code == 0 && layout == MzLayout::kMzCut)
        code = FILEVER_ERROR_INTERNAL;
    if (code == 0 && layout == MzLayout::kNewHeader) {
        uint32_t table = 0;
        const bool haveTable = HasSignature(header, 'L', 'X')
                                   ? ReadU32LE(header, kLxNonResidentTableOffset, &table)
                                   : HasSignature(header, 'N', 'E') &&
                                         ReadU32LE(header, kNeNonResidentTableOffset, &table);
        uint8_t length = 0;
        uint32_t delivered = 0;
        if (!haveTable || table == 0) {
            code = FILEVER_ERROR_INTERNAL;
        } else if (const uint32_t rc = file.ReadAt(table, &length, 1, &delivered); rc != 0 || delivered != 1) {
            *pulLengthReadFailure = rc;
            code = FILEVER_ERROR_INTERNAL;
        } else {
            // A description cut by the end of the file ends at the bytes
            // delivered; a failed read leaves no text.
            code = file.ReadAt(uint64_t{table} + 1, room, length, &delivered);
            room[code == 0 ? delivered : 0] = '\0';
        }
    }
    return TextInRoom(code, room);
}

}  // namespace

SourceText GetVersionStringFromExehdr(HeaderBytes &file, char *room) {
    unsigned char buffer[kNewHeaderSize];
    MzLayout layout;
    ByteView header;
    const uint32_t code = ReadNewHeader(file, buffer, &layout, &header);
    uint32_t lengthReadFailure = 0;
    return DescriptionBehind(file, code, layout, header, room, &lengthReadFailure);
}

SourceText ReadExecutableDescription(HeaderBytes &file, char *room, uint32_t *pulLengthReadFailure) {
    room[0] = '\0';
    *pulLengthReadFailure = 0;
    unsigned char buffer[kNewHeaderSize];
    MzLayout layout;
    ByteView header;
    if (const uint32_t rc = ReadNewHeader(file, buffer, &layout, &header); rc != 0)
        return {rc, {}};
    if (layout != MzLayout::kNewHeader || !IsExecutableType(TypeOfHeader(header)))
        return {};
    return DescriptionBehind(file, FILEVER_OK, layout, header, room, pulLengthReadFailure);
}
