// Where a program's own bytes end, as its headers tell: a self-extracting
// program is a program with an archive appended behind that end, so that a
// program whose bytes go no further carries none, and show --archives need
// not hold it in memory to look for one.
#ifndef FILEVER_COMMAND_PROGRAM_IMAGE_H
#define FILEVER_COMMAND_PROGRAM_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>

// The end of the program whose first bytes are data (size of them): for a
// Windows (PE) program the end of its last section's bytes in the file, for
// an ELF program the end of its section header table or of its last
// segment, whichever is further. Nothing for any other program (a DOS, NE
// or LX one, whose appended bytes cannot be told so), or when its headers
// do not lie within the bytes given.
std::optional<uint64_t> ProgramImageEnd(const unsigned char *data, std::size_t size);

#endif  // FILEVER_COMMAND_PROGRAM_IMAGE_H
