/*
 * Decides from the argument count and the start of a lone argument whether help is wanted, and
 * keeps one file name in a fixed global buffer.
 */
#include "command_line.h"

#include <cstring>

char filename1[kFileNameSize];

const char kHelpText[] =
    "     Use the SIGVIEW command to search for a version string in a file. \r\n"
    "\r\n"
    "     SYNTAX:  sigview [drive:][path]filename \r\n"
    "         or   sigview /? \r\n"
    "         or   sigview \r\n"
    "\r\n"
    "     Where: \r\n"
    "       drive           Specifies a drive letter for the path or filename, \r\n"
    "                       for example: C: \r\n"
    "       path            Specifies a path, \r\n"
    "                       for example: \\orvex\\dll\\ \r\n"
    "       filename        Specifies the name for the file. \r\n"
    "\r\n"
    "     /?              Displays this information. \r\n"
    "     no parameter    Displays this information. \r\n";

bool WantsHelp(int argc, const char *const argv[]) {
    // Without this test first, argv[1] could be null; main also relies on it before storing
    // argv[1].
    if (argc < 2)
        return true;
    if (argc != 2)
        return false;
    const char *arg = argv[1];
    return (arg[0] == '/' || arg[0] == '-') && arg[1] == '?';
}

bool StoreFileName(const char *name) {
    // 259 characters pass and leave one zero byte; a longer name yields 260 and is refused with
    // filename1 untouched.
    const std::size_t length = strnlen(name, kFileNameSize);
    if (length >= kFileNameSize)
        return false;
    std::memset(filename1, 0, sizeof filename1);
    std::memcpy(filename1, name, length);
    return true;
}
