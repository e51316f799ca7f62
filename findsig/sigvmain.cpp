// sigview: shows the version signature that a file carries.
//
//     sigview [drive:][path]filename
//     sigview /?
//     sigview
//
// The banner comes first on every path; the exit status is always 0.
#include "banner.h"
#include "command_line.h"
#include "report_driver.h"
#include "terminal_text.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    PrintBanner();
    if (WantsHelp(argc, argv)) {
        std::printf("%s", kHelpText);
        return 0;
    }
    if (!StoreFileName(argv[1])) {
        PrintText(stderr, "Path/filename too long (at most 259 characters): %s\n", argv[1]);
        return 0;
    }
    sigview();
    return 0;
}
