// What a source of the cascade found: the code it was read with and the
// text, which it writes into a room of the caller's.
#ifndef FILEVER_SOURCE_TEXT_H
#define FILEVER_SOURCE_TEXT_H

#include "filever.h"

#include <cstdint>
#include <cstring>
#include <string_view>

struct SourceText {
    uint32_t code = FILEVER_OK;  // 0, or why the source could not be read
    std::string_view text;       // NUL-terminated in the room; empty when the source holds none

    bool Found() const { return !text.empty(); }
};

// The text that a source wrote into room, up to its first NUL.
inline SourceText TextInRoom(uint32_t code, const char *room) { return {code, {room, std::strlen(room)}}; }

#endif  // FILEVER_SOURCE_TEXT_H
