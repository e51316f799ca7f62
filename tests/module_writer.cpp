/*
 * Builds test modules and attribute values as byte strings, with numbers stored low byte first
 * whatever the host's byte order. WriteModule fills a zeroed block up to the fixed table position,
 * then appends the gap and the name table, so the table offset has to count the gap.
 */
#include "module_writer.h"

#include <stdexcept>

namespace {

void PutU16(std::string &bytes, std::size_t at, uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string &bytes, std::size_t at, uint32_t value) {
    PutU16(bytes, at, value & 0xFFFF);
    PutU16(bytes, at + 2, value >> 16);
}

}  // namespace

std::string WriteModule(const ModuleSpec &module, const std::string &gap) {
    // The length goes into a single byte ahead of the text, so 256 would be stored as 0.
    if (module.description.size() > 255)
        throw std::invalid_argument("a module description has at most 255 bytes");
    std::string bytes(kModuleNameTableAt, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    PutU32(bytes, 0x3C, kModuleNewHeaderAt);
    const std::size_t h = kModuleNewHeaderAt;
    // Counted from the start of the file, not from the new header: 0x40 + 196 = 260 without a gap,
    // 270 with one of 10 bytes.
    const auto table = static_cast<uint32_t>(kModuleNameTableAt + gap.size());
    if (module.format == ModuleFormat::kNE) {
        bytes[h] = 'N';
        bytes[h + 1] = 'E';
        PutU16(bytes, h + 0x0C, module.flags);
        PutU32(bytes, h + 0x2C, table);
    } else {
        bytes[h] = 'L';
        bytes[h + 1] = 'X';
        PutU32(bytes, h + 0x10, module.flags);
        PutU32(bytes, h + 0x88, table);
    }
    bytes += gap;
    // The table's first entry: length, text, ordinal; then the table's end.
    bytes += static_cast<char>(module.description.size());
    bytes += module.description;
    // Two bytes are the entry's ordinal 0; the third is a zero length, which ends the table.
    bytes += std::string(3, '\0');
    return bytes;
}

std::string MultiValuedText(const std::string &text) {
    std::string value(10, '\0');
    PutU16(value, 0, 0xFFDF);  // multi-valued, multi-typed
    PutU16(value, 2, 0);       // default code page
    PutU16(value, 4, 1);       // one entry
    PutU16(value, 6, 0xFFFD);  // the entry is text
    PutU16(value, 8, static_cast<uint32_t>(text.size()));
    return value + text;
}
