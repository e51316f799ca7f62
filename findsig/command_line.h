// The command line: help switch, help text and the file name to report on.
#ifndef SIGVIEW_COMMAND_LINE_H
#define SIGVIEW_COMMAND_LINE_H

#include <cstddef>

inline constexpr std::size_t kFileNameSize = 260;

// The file name the report works on; only StoreFileName writes it.
extern char filename1[kFileNameSize];

// The help text, with its own CR LF line ends.
extern const char kHelpText[];

// Help is wanted with no argument, or with exactly one argument that begins
// with "/?" or "-?".
bool WantsHelp(int argc, const char *const argv[]);

// Copies a name into filename1, zero-filling the rest. A name of 260
// characters or more would not fit with its terminator and is refused (false):
// cutting it would report on another file.
bool StoreFileName(const char *name);

#endif  // SIGVIEW_COMMAND_LINE_H
