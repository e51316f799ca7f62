/* The public header compiled as C99: the records' layout as C sees it. */
#include "filever.h"

#include <stddef.h>

/* Copies the sizes and offsets that the C compiler gives the three records into offsets, each
   record's size ahead of its fields. The order must match the expected list in the C++ test, which
   compares them by position. */
size_t FileverLayoutFromC(size_t *offsets, size_t count) {
    const size_t all[] = {
        sizeof(FILEVERINFO),
        offsetof(FILEVERINFO, ulFormatLevel), offsetof(FILEVERINFO, flFlags),
        offsetof(FILEVERINFO, ulMajor), offsetof(FILEVERINFO, ulMinor),
        offsetof(FILEVERINFO, ulBuild), offsetof(FILEVERINFO, szVendor),
        offsetof(FILEVERINFO, szDateTime), offsetof(FILEVERINFO, szBuildMachine),
        offsetof(FILEVERINFO, szASDFeatureID), offsetof(FILEVERINFO, szLanguageCode),
        offsetof(FILEVERINFO, szCountryCode), offsetof(FILEVERINFO, szFixPakVersion),
        offsetof(FILEVERINFO, szFileVersion), offsetof(FILEVERINFO, szDescription),
        sizeof(MODULEVERINFO),
        offsetof(MODULEVERINFO, flFlags), offsetof(MODULEVERINFO, ulMajor),
        offsetof(MODULEVERINFO, ulMinor), offsetof(MODULEVERINFO, ulBuild),
        sizeof(FILEVERANSWER),
        offsetof(FILEVERANSWER, ulCode), offsetof(FILEVERANSWER, ulSource),
        offsetof(FILEVERANSWER, ulKind), offsetof(FILEVERANSWER, cchText),
        offsetof(FILEVERANSWER, ullOffset), offsetof(FILEVERANSWER, fvi),
        offsetof(FILEVERANSWER, szText),
    };
    size_t i;
    /* Stops at the shorter of the caller's array and the table of 28 values, and returns how many
       were written. The test offers room for 29, so an extra entry here shows up as a difference
       in length. */
    for (i = 0; i < count && i < sizeof all / sizeof all[0]; ++i)
        offsets[i] = all[i];
    return i;
}
