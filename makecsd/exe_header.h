// Executable headers: an MZ header and, behind it, a new header of the NE or
// LX form. The module description and the application type come from there.
#ifndef FILEVER_EXE_HEADER_H
#define FILEVER_EXE_HEADER_H

#include "byte_view.h"
#include "source_text.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kMzHeaderSize = 64;
inline constexpr std::size_t kMzNewHeaderOffset = 0x3C;  // 32-bit file offset of the new header
inline constexpr std::size_t kNewHeaderSize = 196;       // the size of an LX header

// Application type bits of a file (ApplicationTypeFromHeader below).
inline constexpr uint32_t kAppTypeProgramMask = 0x0003;  // 1, 2 or 3: a program of that window type
inline constexpr uint32_t kAppTypeLibrary = 0x0010;      // dynamic link library
inline constexpr uint32_t kAppTypeProtectedLibrary = 0x0100;  // with kAppTypeLibrary: protected-memory library

// A type of a program or a dynamic link library.
constexpr bool IsExecutableType(uint32_t type) {
    return (type & kAppTypeProgramMask) != 0 || (type & (kAppTypeLibrary | kAppTypeProtectedLibrary)) != 0;
}

// What a file's first bytes hold.
enum class MzLayout {
    kNotMz,      // no "MZ" at the start
    kMzCut,      // "MZ", but the file ends before the new header's offset
    kNewHeader,  // the new header was read, as far as the file holds it
};

// Where the header reader finds the bytes of a file: the lookup's open file
// (lookup_file.h) or a stream passing once from its start (byte_pipeline.h).
class HeaderBytes {
public:
    // Reads count bytes from offset until they are in or the bytes end;
    // *delivered says how many came: fewer when the bytes end there, none
    // when some are no longer at hand. Returns 0, or the code of a failed
    // read.
    virtual uint32_t ReadAt(uint64_t offset, void *dest, uint32_t count, uint32_t *delivered) = 0;

protected:
    ~HeaderBytes() = default;
};

// Reads the MZ header of the file and the new header behind it into buffer;
// *header views the bytes delivered. Returns 0, or the code of a failed read.
uint32_t ReadNewHeader(HeaderBytes &file, unsigned char (&buffer)[kNewHeaderSize], MzLayout *layout,
                       ByteView *header);

// The application type of the file from its own header: the window type of
// an NE or LX program, kAppTypeLibrary for a library, and with
// kAppTypeProtectedLibrary for a protected-memory library; 0 for anything
// else. Returns 0, or the code of a failed read.
uint32_t ApplicationTypeFromHeader(HeaderBytes &file, uint32_t *type);

// ---- The executable header source ------------------------------------------
// It writes the description into room (kVersionBufSize bytes; a description
// has at most 255 characters) and returns it with the code of its reading.

// The module description of an NE or LX executable behind an MZ header.
// Returns 0; FILEVER_ERROR_INTERNAL for an MZ file without a usable new
// header or name table, and also when the table's length byte cannot be
// read; or the host's code of another failed read.
SourceText GetVersionStringFromExehdr(HeaderBytes &file, char *room);
// The module description of a file whose header makes it a program or a
// dynamic link library, the headers read once: none for any other file.
// Returns the code of a failed read of the headers, else as
// GetVersionStringFromExehdr, storing in *pulLengthReadFailure the code of
// the length byte's read, which the source's own code does not keep (0 when
// the read succeeded or was not made).
SourceText ReadExecutableDescription(HeaderBytes &file, char *room, uint32_t *pulLengthReadFailure);

#endif  // FILEVER_EXE_HEADER_H
