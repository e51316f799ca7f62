// Writing text that came from outside the program. File names, signature
// texts, record fields, LAN texts and attribute texts come from a file or from
// the command line and may hold control characters; written to a terminal,
// such bytes could move the cursor, recolour or retitle the window, or hide
// what went before. On a terminal they are therefore shown as \xNN (two
// lower-case hex digits); anywhere else every byte passes unchanged, so that
// redirected output holds exactly the bytes found.
#ifndef SIGVIEW_TERMINAL_TEXT_H
#define SIGVIEW_TERMINAL_TEXT_H

#include <cstdio>
#include <string>
#include <string_view>

// The bytes that are shown as \xNN on a terminal: 0x00 to 0x1F except TAB,
// and 0x7F.
bool IsControlByte(unsigned char byte);

// The text with every control byte written as \xNN.
std::string ShowControls(std::string_view text);

// Formats as snprintf does, except that with showControls the texts of the
// "%s" conversions are passed through ShowControls; the format's own bytes
// (labels) are kept as they stand. Formats may use "%s", "%lu" with flags and
// width (such as "%02lu"), and "%%".
std::string FormatText(bool showControls, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Writes to stream as fprintf does, with the texts of its "%s" conversions
// shown through ShowControls when the stream is a terminal. The stream is
// looked at on every call, so standard output and standard error are judged
// each on its own.
void PrintText(std::FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif  // SIGVIEW_TERMINAL_TEXT_H
