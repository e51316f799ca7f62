/* A C program that uses the installed library through <filever.h> only.
 * Given a file name, it also prints the code and the text of that file's
 * version signature lookup. */
#include <filever.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char *argv[]) {
    FILEVERINFO info;
    uint32_t word = 0, result = 0;
    if (FileVerParseVersionString("@#ACME:2.10#@ Serial port driver", FILEVER_INFO_LEVEL, &info) != FILEVER_OK)
        return 1;
    if (strcmp(info.szVendor, "ACME") != 0 || info.ulMajor != 2 || info.ulMinor != 10 ||
        strcmp(info.szDescription, "Serial port driver") != 0)
        return 2;
    if (FileVerCreateModuleVersion("@#ACME:14.056#@x", &word) != FILEVER_OK || word != 0x800E0700u)
        return 3;
    if (FileVerCompareVersions("@#B:1.2#@x", "@#A:1.2#@y", &result) != FILEVER_OK || result != 0x90000000u)
        return 4;
    if (argc > 1) {
        char text[4096] = "";
        uint32_t size = sizeof text;
        const uint32_t code = FileVerGetVersionStringFromFile(argv[1], text, &size);
        printf("%lu %s\n", (unsigned long)code, code == FILEVER_OK ? text : "");
        return 0;
    }
    printf("%s %s\n", info.szVendor, info.szFileVersion);
    return 0;
}
