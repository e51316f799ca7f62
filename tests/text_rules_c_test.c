/* The lint, make and shape operations as a C99 program calls them, through
 * the shared library: a table of texts, each with the findings it must give
 * in order and no other, the walk ended by its callback; a table of records,
 * each with the text made or the part refused and why, and the warnings
 * handed over on the way; the caller buffer protocol of the text and the
 * cut of the why; a table of texts, each with its form and its revision as
 * written, or the code of its refusal. Exits 0 when every check holds, else
 * prints the checks that failed. */
#include "filever.h"

#include <stdio.h>
#include <string.h>

/* Shared by the whole program: CHECK raises it and main turns it into the exit status. A failed
   check doesn't end the run, so the later rows and functions are still tried and one run prints
   every failure it meets. */
static int failures = 0;

/* The do/while(0) makes the macro a single statement, so it can stand as the body of an unbraced
   if, as in TakeFinding. The condition is evaluated once, which is why calls with side effects can
   be written inside it. The second argument is evaluated only on failure and goes to %s, so it
   must then be a string and not null. */
#define CHECK(cond, what)                                                          \
    do {                                                                           \
        if (!(cond)) {                                                             \
            fprintf(stderr, "%s:%d: failed: %s (%s)\n", __FILE__, __LINE__, #cond, what); \
            ++failures;                                                            \
        }                                                                          \
    } while (0)

/* A literal rather than a variable, so that it joins with the literals next to it in the tables
   below and makes one text at compile time. */
#define DATE "Thu Oct 05 14:51:59 2000"
/* Counted from 1970-01-01 00:00:00 UTC: 11235 whole days are 970704000 seconds, and 14:51:59 adds
   53519. The row "extended from seconds" gives this number and expects DATE in the text made, so
   the two must be changed together. */
#define DATE_SECONDS 970757519 /* the same time */

/* What a callback saw: each finding's kind and line, up to eight. */
typedef struct SEEN {
    /* Counts the findings beyond the eighth as well, though only eight are stored, so a surplus
       still fails the count in CheckSeen. */
    unsigned cFindings;
    unsigned iStopAt; /* the finding after which to end the walk (0: never) */
    uint32_t aulKind[8];
    char aszLine[8][512];
} SEEN;

/* Whether a part holds bytes that its finding's line writes as \xNN. */
static int HasEscapes(const char *pszPart) {
    /* A null part ends the loop at once and counts as having no escapes. The cast matters where
       char is signed: a byte such as 0x80 would otherwise be negative, compare as less than 0x20
       and pass for a control byte. */
    for (; pszPart != NULL && *pszPart != '\0'; ++pszPart)
        if ((unsigned char)*pszPart < 0x20 || *pszPart == 0x7F || *pszPart == '\\')
            return 1;
    return 0;
}

/* The callback for both the lint and the make calls; pUser must point to a SEEN. It builds the
   line anew from the finding's separate fields and checks that the finished line agrees with them,
   then stores kind and line for CheckSeen to compare later. The lines are copied into the SEEN, so
   the later comparison doesn't depend on the finding's own strings. */
static int TakeFinding(void *pUser, const FILEVERFINDING *pFinding) {
    SEEN *pSeen = (SEEN *)pUser;
    /* A line of 512 bytes or more would be cut here and then differ from the finding's text, so a
       table row that provokes such a line needs more room both here and in SEEN. */
    char szLine[512];
    /* The line is the field, the part quoted (when there is one) and what. */
    if (pFinding->pszPart != NULL)
        snprintf(szLine, sizeof szLine, "%s \"%s\": %s", pFinding->pszField, pFinding->pszPart, pFinding->pszWhat);
    else
        snprintf(szLine, sizeof szLine, "%s: %s", pFinding->pszField, pFinding->pszWhat);
    /* The part comes as raw bytes while the line writes them escaped: a part ending in CR LF
       stands in the line as \x0d\x0a. The two can't be compared byte for byte then, so such
       findings are judged only by the table. */
    if (!HasEscapes(pFinding->pszPart))
        CHECK(strcmp(szLine, pFinding->pszText) == 0, pFinding->pszText);
    if (pSeen->cFindings < 8) {
        pSeen->aulKind[pSeen->cFindings] = pFinding->ulKind;
        snprintf(pSeen->aszLine[pSeen->cFindings], sizeof pSeen->aszLine[0], "%s", pFinding->pszText);
    }
    ++pSeen->cFindings;
    /* The count has already been raised, so it is at least 1 here and an iStopAt of 0 doesn't
       match it. With iStopAt 1 the first finding makes this 0, which asks the library to end the
       walk. */
    return pSeen->cFindings != pSeen->iStopAt;
}

/* One finding that a row calls for. The kind must match exactly, but the line only has to contain
   pszSays, so a row can quote just the part of the wording it cares about. */
typedef struct EXPECTED {
    uint32_t ulKind;
    const char *pszSays; /* a part of the finding's line */
} EXPECTED;

typedef struct LINTCASE {
    const char *pszText;
    /* Slots that a row leaves out are zero by the rules of C initialisers, so a row with two
       findings needs no written terminator. A row may also fill all four slots, since CheckSeen
       stops counting at four. */
    EXPECTED aExpected[4]; /* ended by a kind of 0 */
} LINTCASE;

/* Compares what TakeFinding stored with what a row expects, in order. The count is checked first
   and on its own, because the loop below covers only the findings that both sides have: a missing
   or surplus finding shows up in the count alone. */
static void CheckSeen(const SEEN *pSeen, const EXPECTED *pExpected, const char *pszCase) {
    unsigned i, cExpected = 0;
    while (cExpected < 4 && pExpected[cExpected].ulKind != 0)
        ++cExpected;
    CHECK(pSeen->cFindings == cExpected, pszCase);
    /* Three bounds: the expected entries, the findings that really came, and the eight that SEEN
       has room for. Without the second, a missing finding would be compared with the zeroed slots. */
    for (i = 0; i < cExpected && i < pSeen->cFindings && i < 8; ++i) {
        CHECK(pSeen->aulKind[i] == pExpected[i].ulKind, pSeen->aszLine[i]);
        CHECK(strstr(pSeen->aszLine[i], pExpected[i].pszSays) != NULL, pSeen->aszLine[i]);
    }
}

/* Runs each text through the lint and compares the findings. The call is expected to return
   FILEVER_OK even for a text that is refused, such as the empty one: the verdict lies in the
   findings, and a row without any stands for a text the lint has nothing to say about. */
static void CheckLint(void) {
    static const LINTCASE cases[] = {
        {"@#ACME:2.10#@ Serial port driver", {{0, NULL}}},
        {"@#ACME:2.10#@##1##" DATE " BLD01:F123:EN:US:27:U:FP3@@ Serial port driver", {{0, NULL}}},
        {"VerStamp: LAN 5.20 built 10/05/2000 -- On BLD01", {{0, NULL}}},
        {"", {{FILEVER_LINT_REFUSED, "text: empty: not a version text"}}},
        {"@#:1.0#@ x", {{FILEVER_LINT_VENDOR, "vendor \"\": empty"}}},
        {"300.1",
         {{FILEVER_LINT_NOT_SIGNATURE, "text: a bare version number"},
          {FILEVER_LINT_WRAPS, "text: major 300 does not fit the module version word, which holds 0 to 255"}}},
        {"@#ACME:1.2.3#@ x", {{FILEVER_LINT_REVISION_PARTS, "revision \"1.2.3\": parts beyond major.minor"}}},
        {"@#ACME:1.0#@##1##" DATE " B::::x9:MP:@@ driver",
         {{FILEVER_LINT_FIELD, "build \"x9\": not a decimal number of at most 2147483647: it reads as 0"},
          {FILEVER_LINT_FIELD, "uniprocessor \"MP\": marks nothing"}}},
        {"@#ACME:1.0#@##1##Fri Oct 05 14:51:59 2000 B::::::@@ x",
         {{FILEVER_LINT_DATE, "date \"Fri Oct 05 14:51:59 2000\": wrong weekday: Oct 5 2000 is a Thu"}}},
        {"@#ACME:1.0#@##2##" DATE " B::::::@@ x",
         {{FILEVER_LINT_REFUSED, "level \"2\": not a version text: format level 2"}}},
        {"@#ACME:1.0#@ built $(DATE)",
         {{FILEVER_LINT_PLACEHOLDER, "description \"$(DATE)\": an unexpanded placeholder"}}},
        {"@#ACME:1.0#@ x\r\n",
         {{FILEVER_LINT_CONTROL, "description \" x\\x0d\\x0a\": control bytes \\x0d\\x0a at the end of the text"}}},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SEEN seen;
        /* Clears the count left by nothing else than this row's stack slot and sets iStopAt to 0,
           so the walk runs to its end. */
        memset(&seen, 0, sizeof seen);
        CHECK(FileVerLintVersionString(cases[i].pszText, TakeFinding, &seen) == FILEVER_OK, cases[i].pszText);
        CheckSeen(&seen, cases[i].aExpected, cases[i].pszText);
    }

    /* A callback that returns 0 is called no more. */
    {
        SEEN seen;
        memset(&seen, 0, sizeof seen);
        /* The table above shows that "300.1" gives two findings. Stopping after the first must
           therefore leave the count at 1; a text with a single finding would prove nothing here. */
        seen.iStopAt = 1;
        CHECK(FileVerLintVersionString("300.1", TakeFinding, &seen) == FILEVER_OK, "stop");
        CHECK(seen.cFindings == 1 && seen.aulKind[0] == FILEVER_LINT_NOT_SIGNATURE, "stop");
    }
    /* Null differs from empty: the empty text in the table returns FILEVER_OK with a finding, null
       is an error code. The user pointer is null too, so TakeFinding would crash if it were called
       at all. */
    CHECK(FileVerLintVersionString(NULL, TakeFinding, NULL) == FILEVER_ERROR_MALFORMED, "null text");
    CHECK(FileVerLintVersionString("300.1", NULL, NULL) == FILEVER_ERROR_BUFFER_SIZE, "null callback");
}

/* One record for FileVerMakeVersionString with all that must come of it. The code in rc decides
   how pszResult is read: on FILEVER_OK it is the whole text, compared exactly, otherwise a piece
   of the reason, searched for in it. */
typedef struct MAKECASE {
    const char *pszCase;
    FILEVERMAKE make;
    uint32_t rc;
    uint32_t ulPart;
    const char *pszResult; /* the text made, or a part of why it is not */
    /* A row may name one warning at most: the second slot has to stay zero, since CheckSeen looks
       for the terminator in up to four slots and this array has only two. */
    EXPECTED aWarnings[2];  /* ended by a kind of 0 */
} MAKECASE;

/* The parts in the order of the record. */
#define PLAIN(vendor, revision, description) \
    {FILEVER_MAKE_PLAIN, 0, vendor, revision, description, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL}
/* The date has two places, seconds and date. Rows that pass SECONDS put the time in seconds and
   leave date null; rows without that flag give the field's text in date and 0 as seconds. */
#define EXTENDED(flags, vendor, revision, description, seconds, date, machine, asd, lang, country, build, fixpak) \
    {FILEVER_MAKE_EXTENDED, flags, vendor, revision, description, seconds, date, machine, asd, lang, country, build, \
     fixpak}
#define SECONDS FILEVER_MAKE_DATE_SECONDS
#define UNI FILEVER_MAKE_UNIPROCESSOR

/* Makes a text from each record and checks the code, the part named, the reason and the warnings.
   Several rows hold two faults to pin down which is reported: with an empty vendor and a ':' in
   the ASD feature, the ASD feature is named. Others sit on both sides of a limit: 253402300799
   seconds gives the last second of 9999, and one more is refused. */
static void CheckMake(void) {
    static const MAKECASE cases[] = {
        /* Texts made, in both forms, the date given either way. */
        {"plain", PLAIN("ACME", "2.10", "Serial port driver"), FILEVER_OK, FILEVER_PART_TEXT,
         "@#ACME:2.10#@ Serial port driver", {{0, NULL}}},
        {"plain without a description", PLAIN("ACME", "2.10", NULL), FILEVER_OK, FILEVER_PART_TEXT, "@#ACME:2.10#@",
         {{0, NULL}}},
        {"extended from seconds",
         EXTENDED(SECONDS | UNI, "ACME", "2.10", "Serial port driver", DATE_SECONDS, NULL, "BLD01", "F123", "EN", "US",
                  "27", "FP3"),
         FILEVER_OK, FILEVER_PART_TEXT, "@#ACME:2.10#@##1##" DATE " BLD01:F123:EN:US:27:U:FP3@@ Serial port driver",
         {{0, NULL}}},
        {"extended from the field, nothing but the date",
         EXTENDED(0, "ACME", "1.0", NULL, 0, "Thu Oct  5 14:51:59 2000", NULL, NULL, NULL, NULL, NULL, NULL),
         FILEVER_OK, FILEVER_PART_TEXT, "@#ACME:1.0#@##1##Thu Oct  5 14:51:59 2000 ::::::@@", {{0, NULL}}},
        {"the last second", EXTENDED(SECONDS, "A", "1.0", NULL, 253402300799, NULL, "m", NULL, NULL, NULL, NULL, NULL),
         FILEVER_OK, FILEVER_PART_TEXT, "@#A:1.0#@##1##Fri Dec 31 23:59:59 9999 m::::::@@", {{0, NULL}}},

        /* The writer's choices, made and told. */
        {"more parts", PLAIN("ACME", "1.2.3", "x"), FILEVER_OK, FILEVER_PART_TEXT, "@#ACME:1.2.3#@ x",
         {{FILEVER_LINT_REVISION_PARTS, "revision \"1.2.3\": parts beyond major.minor"}}},
        {"a build the word does not hold",
         EXTENDED(SECONDS, "A", "1.0", NULL, 0, NULL, "m", NULL, NULL, NULL, "40", NULL), FILEVER_OK, FILEVER_PART_TEXT,
         "@#A:1.0#@##1##Thu Jan 01 00:00:00 1970 m::::40::@@",
         {{FILEVER_LINT_WRAPS, "build \"40\": build 40 does not fit the module version word, which holds 0 to 31"}}},
        {"told, then refused", PLAIN("ACME", "300.1", "built %F"), FILEVER_ERROR_MALFORMED, FILEVER_PART_TEXT,
         "description \"%F\": an unexpanded date format", {{FILEVER_LINT_WRAPS, "major 300 does not fit"}}},

        /* Parts refused on their own, the first in the order of their names. */
        {"empty vendor", PLAIN("", "1.0", NULL), FILEVER_ERROR_MALFORMED, FILEVER_PART_VENDOR, "empty", {{0, NULL}}},
        {"null vendor", PLAIN(NULL, "1.0", NULL), FILEVER_ERROR_MALFORMED, FILEVER_PART_VENDOR, "empty", {{0, NULL}}},
        {"vendor with a dot", PLAIN("A.B", "1.0", NULL), FILEVER_ERROR_MALFORMED, FILEVER_PART_VENDOR,
         "holds '.', which makes sigview show the revision wrong", {{0, NULL}}},
        {"vendor too long", PLAIN("VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV", "1.0", NULL), FILEVER_ERROR_MALFORMED,
         FILEVER_PART_VENDOR, "32 characters, where the vendor holds 31", {{0, NULL}}},
        {"no minor", PLAIN("A", "1", NULL), FILEVER_ERROR_MALFORMED, FILEVER_PART_REVISION,
         "no minor number: give MAJOR.MINOR", {{0, NULL}}},
        {"revision too big", PLAIN("A", "2147483648.0", NULL), FILEVER_ERROR_MALFORMED, FILEVER_PART_REVISION,
         "not decimal numbers of at most 2147483647", {{0, NULL}}},
        {"description with a mark", PLAIN("A", "1.0", "No. #1"), FILEVER_ERROR_MALFORMED, FILEVER_PART_DESCRIPTION,
         "holds '#', which reads back as '*'", {{0, NULL}}},
        {"control bytes", PLAIN("A", "1.0", "x\ty"), FILEVER_ERROR_MALFORMED, FILEVER_PART_DESCRIPTION,
         "holds control bytes", {{0, NULL}}},
        {"machine too long",
         EXTENDED(SECONDS, "A", "1.0", NULL, 0, NULL, "BUILDHOST012", NULL, NULL, NULL, NULL, NULL),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_MACHINE, "12 characters, where the build machine holds 11", {{0, NULL}}},
        {"':' in the FixPak", EXTENDED(SECONDS, "A", "1.0", NULL, 0, NULL, "m", NULL, NULL, NULL, NULL, "a:b"),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_FIXPAK, "holds ':', which ends the FixPak version", {{0, NULL}}},
        {"build not a number", EXTENDED(SECONDS, "A", "1.0", NULL, 0, NULL, "m", NULL, NULL, NULL, "", NULL),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_BUILD, "not a decimal number of at most 2147483647", {{0, NULL}}},
        {"the ASD feature before the vendor",
         EXTENDED(SECONDS, "", "1.0", NULL, 0, NULL, "m", "a:b", NULL, NULL, NULL, NULL), FILEVER_ERROR_MALFORMED,
         FILEVER_PART_ASD, "holds ':', which ends the ASD feature", {{0, NULL}}},
        {"a part of the extended form in the plain",
         {FILEVER_MAKE_PLAIN, 0, "A", "1.0", NULL, 0, NULL, "m", NULL, NULL, NULL, NULL, NULL}, FILEVER_ERROR_MALFORMED,
         FILEVER_PART_MACHINE, "a field of the extended form, not of the plain form", {{0, NULL}}},

        /* The date, judged once the parts are. */
        {"before 1970", EXTENDED(SECONDS, "A", "1.0", NULL, -1, NULL, "m", NULL, NULL, NULL, NULL, NULL),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_DATE, "earlier than 1970-01-01 00:00:00 UTC", {{0, NULL}}},
        {"after 9999", EXTENDED(SECONDS, "A", "1.0", NULL, 253402300800, NULL, "m", NULL, NULL, NULL, NULL, NULL),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_DATE, "later than 9999-12-31 23:59:59 UTC", {{0, NULL}}},
        {"wrong weekday",
         EXTENDED(0, "A", "1.0", NULL, 0, "Fri Oct 05 14:51:59 2000", "m", NULL, NULL, NULL, NULL, NULL),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_DATE, "wrong weekday: Oct 5 2000 is a Thu", {{0, NULL}}},
        {"no date", EXTENDED(0, "A", "1.0", NULL, 0, NULL, "m", NULL, NULL, NULL, NULL, NULL), FILEVER_ERROR_MALFORMED,
         FILEVER_PART_DATE, "not a date and time of the form Www Mmm dd hh:mm:ss yyyy", {{0, NULL}}},
        {"a date that is no date, after the vendor",
         EXTENDED(0, "", "1.0", NULL, 0, "soon", "m", NULL, NULL, NULL, NULL, NULL), FILEVER_ERROR_MALFORMED,
         FILEVER_PART_VENDOR, "empty", {{0, NULL}}},

        /* The text as a whole: a clean text or none. */
        {"placeholder", EXTENDED(SECONDS, "A", "1.0", NULL, 0, NULL, "@HOST@", NULL, NULL, NULL, NULL, NULL),
         FILEVER_ERROR_MALFORMED, FILEVER_PART_TEXT, "build machine \"@HOST@\": an unexpanded placeholder",
         {{0, NULL}}},

        /* A record of no form. */
        {"form", {7, 0, "A", "1.0", NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL}, FILEVER_ERROR_INFO_LEVEL,
         FILEVER_PART_FORM, "", {{0, NULL}}},
        {"flags", {FILEVER_MAKE_EXTENDED, 0x80u, "A", "1.0", NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL},
         FILEVER_ERROR_INFO_LEVEL, FILEVER_PART_FORM, "", {{0, NULL}}},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const MAKECASE *pCase = &cases[i];
        char szText[512], szWhy[512];
        /* The sizes go in as the room and come back as the length, so they are set afresh for each
           row. ulPart starts at 99 so that a call that leaves it unwritten can be noticed. */
        uint32_t cbText = sizeof szText, cbWhy = sizeof szWhy, ulPart = 99;
        SEEN warnings;
        uint32_t rc;
        memset(&warnings, 0, sizeof warnings);
        rc = FileVerMakeVersionString(&pCase->make, szText, &cbText, &ulPart, szWhy, &cbWhy, TakeFinding, &warnings);
        CHECK(rc == pCase->rc, pCase->pszCase);
        CHECK(ulPart == pCase->ulPart, pCase->pszCase);
        /* The size that comes back counts the terminating NUL, and it is checked for texts made as
           well as for refused ones. */
        CHECK(cbWhy == strlen(szWhy) + 1, pCase->pszCase);
        if (rc == FILEVER_OK) {
            CHECK(strcmp(szText, pCase->pszResult) == 0, szText);
            CHECK(szWhy[0] == '\0', szWhy);
        } else {
            CHECK(strstr(szWhy, pCase->pszResult) != NULL, szWhy);
        }
        /* Checked whatever the code was: in the row "told, then refused" the warning about major
           300 arrives although no text is made. */
        CheckSeen(&warnings, pCase->aWarnings, pCase->pszCase);
    }
}

/* The text by the caller buffer protocol; the why cut to its room. */
static void CheckProtocols(void) {
    const FILEVERMAKE made = PLAIN("ACME", "2.10", NULL);
    const FILEVERMAKE refused = PLAIN("", "2.10", NULL);
    /* The preset text shows whether a call that finds too little room writes to the buffer anyway.
       Four bytes for the reason are too few for "empty", which forces the cut. */
    char szText[32] = "untouched", szWhy[4];
    uint32_t cbText = 0, cbWhy = sizeof szWhy, ulPart = 99;
    /* The order of these calls matters. With a size of 0 this one fails but sets cbText to 14, the
       13 characters of the text and its NUL, and the next call passes that value on as its room.
       The nulls show that the part, the reason and the callback may be left out. */
    CHECK(FileVerMakeVersionString(&made, szText, &cbText, NULL, NULL, NULL, NULL, NULL) == FILEVER_ERROR_BUFFER_SIZE,
          "size asked");
    CHECK(cbText == sizeof "@#ACME:2.10#@" && strcmp(szText, "untouched") == 0, "size asked");
    CHECK(FileVerMakeVersionString(&made, szText, &cbText, NULL, NULL, NULL, NULL, NULL) == FILEVER_OK, "size given");
    CHECK(strcmp(szText, "@#ACME:2.10#@") == 0, szText);
    CHECK(FileVerMakeVersionString(&refused, szText, &cbText, &ulPart, szWhy, &cbWhy, NULL, NULL) ==
              FILEVER_ERROR_MALFORMED,
          "why cut");
    /* Three characters and the NUL fit into szWhy, while cbWhy reports 6, the size the whole
       reason would need. Comparing the two is how a caller learns of the cut. */
    CHECK(strcmp(szWhy, "emp") == 0 && cbWhy == sizeof "empty" && ulPart == FILEVER_PART_VENDOR, szWhy);
    CHECK(FileVerMakeVersionString(NULL, szText, &cbText, NULL, NULL, NULL, NULL, NULL) == FILEVER_ERROR_BUFFER_SIZE,
          "no record");
    CHECK(FileVerMakeVersionString(&made, szText, NULL, NULL, NULL, NULL, NULL, NULL) == FILEVER_ERROR_BUFFER_SIZE,
          "no size");
}

/* What FileVerGetVersionShape must say of one text. The record it fills holds offsets and lengths
   into the text, so the strings here are compared with the bytes at those offsets. Rows that are
   refused leave both strings null, because the loop doesn't read them. */
typedef struct SHAPECASE {
    const char *pszText;
    uint32_t rc;
    uint32_t ulForm;
    const char *pszRevision; /* as the text writes it; "" for none */
    const char *pszThird;    /* its third part's significant digits; "" for none */
} SHAPECASE;

/* Checks the form, the revision and its third part for each text. In "@#ACME:4.2.17#@ Widget
   library" the revision lies at offset 7 with length 6 and the third part at 11 with length 2. For
   "4.2.005" the leading zeros are skipped, which leaves the single digit at offset 13. */
static void CheckShape(void) {
    static const SHAPECASE cases[] = {
        {"@#ACME:4.2.17#@ Widget library", FILEVER_OK, FILEVER_FORM_SIGNATURE, "4.2.17", "17"},
        /* The marks are left out, the revision runs to "#@" whatever it holds. */
        {"#@@#ACME:04.2 beta#@", FILEVER_OK, FILEVER_FORM_SIGNATURE, "04.2 beta", ""},
        /* The third part by its value, as releases order. */
        {"@#ACME:4.2.005#@ x", FILEVER_OK, FILEVER_FORM_SIGNATURE, "4.2.005", "5"},
        {"@#ACME:4.2.00#@ x", FILEVER_OK, FILEVER_FORM_SIGNATURE, "4.2.00", ""},
        {"@#ACME:1.2x.5#@ x", FILEVER_OK, FILEVER_FORM_SIGNATURE, "1.2x.5", ""},
        {"@#ACME#@ no colon: 1.2", FILEVER_OK, FILEVER_FORM_SIGNATURE, "", ""},
        {"@#ACME:1.2.3#@##1##" DATE " BLD01:F123:EN:US:27:U:FP3@@ x", FILEVER_OK, FILEVER_FORM_EXTENDED, "1.2.3", "3"},
        /* The numbers the parser reads: major, '.', minor, and no more. */
        {"VerStamp: LAN 5.20.3 built 10/05/2000 -- On BLD01", FILEVER_OK, FILEVER_FORM_VERSTAMP, "5.20", ""},
        {"VerStamp: LAN 5 built 10/05/2000", FILEVER_OK, FILEVER_FORM_VERSTAMP, "5", ""},
        {"VerStamp: no number", FILEVER_OK, FILEVER_FORM_VERSTAMP, "", ""},
        {"4.2.17 built", FILEVER_OK, FILEVER_FORM_NUMBER, "4.2.17 built", "17"},
        {"@#ACME:1.2#@##2##x@@ y", FILEVER_ERROR_FORMAT_LEVEL, 0, NULL, NULL},
        {"@#ACME:1.2", FILEVER_ERROR_MALFORMED, 0, NULL, NULL},
        {"", FILEVER_ERROR_MALFORMED, 0, NULL, NULL},
        {NULL, FILEVER_ERROR_MALFORMED, 0, NULL, NULL},
    };
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const SHAPECASE *pCase = &cases[i];
        /* CHECK prints this with %s, which must not be given a null pointer. */
        const char *pszCase = pCase->pszText != NULL ? pCase->pszText : "null text";
        FILEVERSHAPE shape;
        /* A filler that the call has to overwrite on success and leave alone on refusal; the
           refused rows look for it below in the form and the revision's length. */
        memset(&shape, 0xA5, sizeof shape);
        CHECK(FileVerGetVersionShape(pCase->pszText, &shape) == pCase->rc, pszCase);
        if (pCase->rc != FILEVER_OK) {
            CHECK(shape.ulForm == 0xA5A5A5A5u && shape.cchRevision == 0xA5A5A5A5u, pszCase);
            /* The expected strings of a refused row are null, so the strlen calls below must not
               be reached. */
            continue;
        }
        CHECK(shape.ulForm == pCase->ulForm, pszCase);
        CHECK(shape.cchRevision == strlen(pCase->pszRevision), pszCase);
        /* An absent revision must have offset 0 as well as length 0. Otherwise the bound comes
           before memcmp, so that a wrong offset fails the check instead of reading past the end of
           the text. */
        CHECK(shape.cchRevision == 0 ? shape.ulRevisionOffset == 0
                                     : shape.ulRevisionOffset + shape.cchRevision <= strlen(pCase->pszText) &&
                                           memcmp(pCase->pszText + shape.ulRevisionOffset, pCase->pszRevision,
                                                  shape.cchRevision) == 0,
              pszCase);
        /* The length is compared first, and && keeps memcmp from running when it differs, so no
           more bytes of the expected string are read than it has. */
        CHECK(shape.cchThird == strlen(pCase->pszThird) &&
                  (shape.cchThird == 0 ? shape.ulThirdOffset == 0
                                       : memcmp(pCase->pszText + shape.ulThirdOffset, pCase->pszThird,
                                                shape.cchThird) == 0),
              pszCase);
    }
    CHECK(FileVerGetVersionShape("@#ACME:1.2#@", NULL) == FILEVER_ERROR_BUFFER_SIZE, "null record");
    /* With both arguments null the missing record wins: the table shows that a null text alone
       gives FILEVER_ERROR_MALFORMED. */
    CHECK(FileVerGetVersionShape(NULL, NULL) == FILEVER_ERROR_BUFFER_SIZE, "null record first");
}

/* The four groups share nothing but the failure count, so their order affects only the order of
   the messages. */
int main(void) {
    CheckLint();
    CheckMake();
    CheckProtocols();
    CheckShape();
    if (failures != 0)
        fprintf(stderr, "%d checks failed\n", failures);
    /* Returns 1 rather than the count, because a POSIX exit status keeps only the low eight bits:
       256 failures would come out as 0, a success. */
    return failures == 0 ? 0 : 1;
}
