// Executable headers: an MZ header and, behind it, a new header of the NE or
// LX form. The module description and the application type come from there.
#ifndef FILEVER_EXE_HEADER_H
#define FILEVER_EXE_HEADER_H

#include "byte_view.h"
#include "host_ops.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kMzHeaderSize = 64;
inline constexpr std::size_t kMzNewHeaderOffset = 0x3C;  // 32-bit file offset of the new header
inline constexpr std::size_t kNewHeaderSize = 196;       // the size of an LX header

// What a file's first bytes hold.
enum class MzLayout {
    kNotMz,      // no "MZ" at the start
    kMzCut,      // "MZ", but the file ends before the new header's offset
    kNewHeader,  // the new header was read, as far as the file holds it
};

// Reads the MZ header of an open file and the new header behind it into
// buffer; *header views the bytes delivered. Returns 0, or the host's code
// when a read or the move to the new header failed.
uint32_t ReadNewHeader(const HostFile &file, unsigned char (&buffer)[kNewHeaderSize], MzLayout *layout,
                       ByteView *header);

// The application type of the file at path from its own header, read
// through ops: the window type of an NE or LX program, kAppTypeLibrary for a
// library, and with kAppTypeProtectedLibrary for a protected-memory library;
// 0 for anything else. Returns 0, or the host's code when the file cannot be
// opened or read.
uint32_t ApplicationTypeFromHeader(const HostOps &ops, const char *path, uint32_t *type);

#endif  // FILEVER_EXE_HEADER_H
