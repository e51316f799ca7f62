/* A C program that uses the installed library through <filever.h> only. */
#include <filever.h>

#include <stdio.h>
#include <string.h>

int main(void) {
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
    printf("%s %s\n", info.szVendor, info.szFileVersion);
    return 0;
}
