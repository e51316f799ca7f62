// The marker texts that the file scanner looks for among a file's bytes,
// "VerStamp:" and the "@#" that opens a version signature, as the library
// and the tools hold them.
//
// The scan takes the first "VerStamp:" and the first acceptable "@#" it
// meets, so a marker kept as one literal would be found in the very file
// that holds it: in the library, and in every program built with it, ahead
// of or instead of that file's own signature. Each marker is therefore kept
// as two strings of its own, each ending in a NUL, and put together at run
// time. The parts are read through a volatile pointer, so that the compiler
// cannot fold them back into one constant or into immediate operands that
// spell the marker in the machine code.
#ifndef FILEVER_MARKER_TEXT_H
#define FILEVER_MARKER_TEXT_H

#include <cstddef>
#include <string_view>

namespace marker_text {

// A marker put together on the stack.
template <std::size_t Size>
struct Marker {
    char chars[Size];

    std::string_view View() const { return {chars, Size}; }
};

// The text of head followed by that of tail (neither's NUL).
template <std::size_t H, std::size_t T>
Marker<H - 1 + T - 1> Join(const char (&head)[H], const char (&tail)[T]) {
    Marker<H - 1 + T - 1> marker;
    const volatile char *part = head;
    for (std::size_t i = 0; i + 1 < H; ++i)
        marker.chars[i] = part[i];
    part = tail;
    for (std::size_t i = 0; i + 1 < T; ++i)
        marker.chars[H - 1 + i] = part[i];
    return marker;
}

inline constexpr std::size_t kVerStampSize = 9;

// "VerStamp:", the prefix of a VerStamp text.
inline Marker<kVerStampSize> VerStamp() { return Join("Ver", "Stamp:"); }

// "@#", the marks that open a version signature.
inline Marker<2> SignatureMarks() { return Join("@", "#"); }

}  // namespace marker_text

#endif  // FILEVER_MARKER_TEXT_H
