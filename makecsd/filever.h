/*
 * filever.h - version signatures: parse, compare and pack them.
 *
 * A version signature is a text of the form
 *
 *     @#vendor:major.minor#@description
 *
 * or its extended form, which carries between "#@" and the description a
 * format level and the build's date, machine, ASD feature, language,
 * country, build number, uniprocessor mark and FixPak version:
 *
 *     @#vendor:major.minor#@##1##date-and-time(24) machine:feature:lang:
 *         country:build:uni:fixpak@@description
 *
 * A bare "major.minor" and a "VerStamp:" text are understood as well.
 *
 * Conventions of this interface:
 *  - Every operation returns a uint32_t result code, FILEVER_OK (0) on
 *    success, and hands its results back through pointer arguments.
 *  - Records are plain structures of a fixed, packed layout; text fields are
 *    fixed arrays that always hold a NUL-terminated text.
 *  - Nothing is allocated that the caller must free.
 *
 * The classic operations are NOT re-entrant: the file lookups and the
 * comparison operations work in the library's one static context and take
 * no lock. Call them from one thread at a time; a program with several
 * threads serialises its calls. FileVerParseVersionString,
 * FileVerCreateModuleVersion and FileVerParseModuleVersion touch no shared
 * storage, nor do FileVerLintVersionString, FileVerMakeVersionString and
 * FileVerGetVersionShape, which therefore have no Ctx twin.
 *
 * Every other operation has a twin with the suffix Ctx that works in a
 * context of the caller's (FILEVERCONTEXT) instead: operations on different
 * contexts may run at the same time on different threads.
 *
 * This header is valid C99 and C++.
 */
#ifndef FILEVER_H
#define FILEVER_H

#include <stddef.h>
#include <stdint.h>

#if defined(FILEVER_BUILDING_LIBRARY) && defined(__GNUC__)
#define FILEVER_API __attribute__((visibility("default")))
#else
#define FILEVER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. Host system codes (errno values) are passed through by the
 * file lookups and share this number space. */
#define FILEVER_OK                   0u   /* success */
#define FILEVER_ERROR_INTERNAL       1u   /* MZ file without a usable NE/LX header (internal only) */
#define FILEVER_ERROR_NOT_FOUND      3u   /* no text of the kind asked for; word holds no version */
#define FILEVER_ERROR_MALFORMED      4u   /* text null, empty or malformed */
#define FILEVER_ERROR_FORMAT_LEVEL   5u   /* extended signature whose format level is not 1 */
#define FILEVER_ERROR_BUFFER_SIZE  111u   /* buffer too small (size needed stored), or no record */
#define FILEVER_ERROR_INFO_LEVEL   124u   /* info level is not 1 */
#define FILEVER_ERROR_BAD_PATH     161u   /* path null, empty, nonexistent, or the file not opened */
#define FILEVER_ERROR_BAD_CONTEXT  162u   /* context null or not initialised (the Ctx operations) */
#define FILEVER_ERROR_BAD_STREAM   163u   /* a stream's read function told of more bytes than asked */

/* The one defined info level: FILEVERINFO / MODULEVERINFO. */
#define FILEVER_INFO_LEVEL 1u

/* Flag bits of FILEVERINFO.flFlags. */
#define FV_UNIPROCESSOR      0x80000000u  /* extended signature marked uniprocessor */
#define FV_EXTENDED_FORMAT   0x40000000u  /* extended signature ("##" after "#@") */
#define FV_VERSTAMP_FORMAT   0x20000000u  /* parsed as a "VerStamp:" text */

/* Module version word (FileVerCreateModuleVersion) and MODULEVERINFO.flFlags. */
#define FVM_VALID            0x80000000u  /* set in every word made; else no version */
#define FVM_UNIPROCESSOR     0x40000000u  /* the signature was marked uniprocessor */
#define FVM_MAJOR_MASK       0x00FF0000u  /* major modulo 256, bits 16-23 */
#define FVM_MINOR_MASK       0x0000FFE0u  /* minor modulo 2048, bits 5-15 */
#define FVM_BUILD_MASK       0x0000001Fu  /* build modulo 32, bits 0-4 */
#define FVM_MAJOR_SHIFT      16
#define FVM_MINOR_SHIFT      5

/* Comparison result word (FileVerCompareVersions). At most one of
 * FVC_MAJOR_LOWER, FVC_MINOR_LOWER and FVC_BUILD_NOT_HIGHER is set. */
#define FVC_VENDOR_DIFFERS   0x80000000u  /* second has a vendor; first has none or another */
#define FVC_MAJOR_LOWER      0x40000000u  /* first major < second major */
#define FVC_MINOR_LOWER      0x20000000u  /* majors equal, first minor < second minor */
#define FVC_BUILD_NOT_HIGHER 0x10000000u  /* majors and minors equal, first build <= second */

#pragma pack(push, 1)

/* A parsed version text: 214 bytes, no padding. Integers in host byte order. */
typedef struct FILEVERINFO {
    uint32_t ulFormatLevel;       /*   0: level N of "##N##"; 0 in the other forms */
    uint32_t flFlags;             /*   4: FV_* bits */
    uint32_t ulMajor;             /*   8: major revision */
    uint32_t ulMinor;             /*  12: minor revision */
    uint32_t ulBuild;             /*  16: build number; 0 when the text has none */
    char     szVendor[32];        /*  20 */
    char     szDateTime[26];      /*  52 */
    char     szBuildMachine[12];  /*  78 */
    char     szASDFeatureID[12];  /*  90 */
    char     szLanguageCode[4];   /* 102 */
    char     szCountryCode[4];    /* 106 */
    char     szFixPakVersion[12]; /* 110 */
    char     szFileVersion[12];   /* 122: "major.minor" or "major.minor.build" */
    char     szDescription[80];   /* 134 */
} FILEVERINFO;

/* An unpacked module version word: 16 bytes. */
typedef struct MODULEVERINFO {
    uint32_t flFlags;             /*  0: FVM_VALID, and FVM_UNIPROCESSOR when marked */
    uint32_t ulMajor;             /*  4: 0 to 255 */
    uint32_t ulMinor;             /*  8: 0 to 2047 */
    uint32_t ulBuild;             /* 12: 0 to 31 */
} MODULEVERINFO;

#pragma pack(pop)

/* The working storage of the operations: the result buffer, the read
 * buffer, the attribute query blocks, the comparison records and the kept
 * "VerStamp:" answer of the last whole-file scan. Its contents are the
 * library's; the caller provides the room (static, on the heap, or on a
 * thread's stack that has FILEVER_CONTEXT_SIZE bytes to spare), initialises
 * it with FileVerInitContext and uses it from one thread at a time. Nothing
 * in it needs to be freed. */
#define FILEVER_CONTEXT_SIZE 163840u

typedef struct FILEVERCONTEXT {
    union {
        unsigned char abStorage[FILEVER_CONTEXT_SIZE];
        uint64_t ullAlign;        /* aligns the storage for the library's records */
        void *pAlign;
    } u;
} FILEVERCONTEXT;

/* The layout is part of the interface: check it wherever this header is
 * compiled, in C and in C++. */
#if defined(__cplusplus)
#define FILEVER_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define FILEVER_LAYOUT_CHECK(cond, name) _Static_assert(cond, #name)
#else
#define FILEVER_LAYOUT_CHECK(cond, name) typedef char filever_layout_##name[(cond) ? 1 : -1]
#endif

FILEVER_LAYOUT_CHECK(sizeof(FILEVERINFO) == 214, fileverinfo_size);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, ulFormatLevel) == 0, ulFormatLevel);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, flFlags) == 4, flFlags);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, ulMajor) == 8, ulMajor);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, ulMinor) == 12, ulMinor);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, ulBuild) == 16, ulBuild);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szVendor) == 20, szVendor);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szDateTime) == 52, szDateTime);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szBuildMachine) == 78, szBuildMachine);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szASDFeatureID) == 90, szASDFeatureID);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szLanguageCode) == 102, szLanguageCode);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szCountryCode) == 106, szCountryCode);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szFixPakVersion) == 110, szFixPakVersion);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szFileVersion) == 122, szFileVersion);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERINFO, szDescription) == 134, szDescription);
FILEVER_LAYOUT_CHECK(sizeof(MODULEVERINFO) == 16, moduleverinfo_size);
FILEVER_LAYOUT_CHECK(offsetof(MODULEVERINFO, flFlags) == 0, mv_flFlags);
FILEVER_LAYOUT_CHECK(offsetof(MODULEVERINFO, ulMajor) == 4, mv_ulMajor);
FILEVER_LAYOUT_CHECK(offsetof(MODULEVERINFO, ulMinor) == 8, mv_ulMinor);
FILEVER_LAYOUT_CHECK(offsetof(MODULEVERINFO, ulBuild) == 12, mv_ulBuild);
FILEVER_LAYOUT_CHECK(sizeof(FILEVERCONTEXT) == FILEVER_CONTEXT_SIZE, context_size);

/* Where a version text of a file lies (FILEVERTEXT.ulSource). */
#define FILEVER_SOURCE_HEADER      1u  /* the module description of an NE or LX executable */
#define FILEVER_SOURCE_ENHVERSION  2u  /* the ".ENHVERSION" attribute */
#define FILEVER_SOURCE_BYTES       3u  /* an "@#" text among the file's bytes */
#define FILEVER_SOURCE_VERSION     4u  /* the ".VERSION" attribute */
#define FILEVER_SOURCE_VERSTAMP    5u  /* a "VerStamp:" text among the file's bytes */

/* One version text of a file, as FileVerEnumVersionStrings hands it to its
 * callback. The text is the library's; it is valid until the callback
 * returns. */
typedef struct FILEVERTEXT {
    uint32_t ulSource;            /* FILEVER_SOURCE_* */
    uint32_t cchText;             /* length of the text, without its NUL */
    uint64_t ullOffset;           /* the text's first byte in the file, for
                                     FILEVER_SOURCE_BYTES and _VERSTAMP; else 0 */
    const char *pszText;          /* NUL-terminated */
} FILEVERTEXT;

/* Called for each text; returns nonzero to go on, 0 to end the enumeration. */
typedef int (*PFNFILEVERTEXT)(void *pUser, const FILEVERTEXT *pText);

/* What kind of text an answer is (FILEVERANSWER.ulKind). */
#define FILEVER_KIND_SIGNATURE     1u  /* a version signature or bare number, or a text meant as one */
#define FILEVER_KIND_VERSTAMP      2u  /* a "VerStamp:" text */
#define FILEVER_KIND_DESCRIPTION   3u  /* a module description that is no version text */
#define FILEVER_KIND_UNLIKELY      4u  /* a signature that parses but is not plausible (never an answer) */

#define FILEVER_ANSWER_TEXT_SIZE 4096u

#pragma pack(push, 1)

/* The answer of FileVerGetAnswerFromFile and its twins: the text chosen,
 * where it lies and how it parsed. 4334 bytes, no padding. */
typedef struct FILEVERANSWER {
    uint32_t ulCode;              /*  0: the text's parse: 0, 4 or 5 (0 for a description) */
    uint32_t ulSource;            /*  4: FILEVER_SOURCE_* */
    uint32_t ulKind;              /*  8: FILEVER_KIND_* */
    uint32_t cchText;             /* 12: length of the text, without its NUL */
    uint64_t ullOffset;           /* 16: the text's first byte, for FILEVER_SOURCE_BYTES
                                         and _VERSTAMP; else 0 */
    FILEVERINFO fvi;              /* 24: the record as the parse left it */
    char     szText[FILEVER_ANSWER_TEXT_SIZE]; /* 238: NUL-terminated */
} FILEVERANSWER;

#pragma pack(pop)

FILEVER_LAYOUT_CHECK(sizeof(FILEVERANSWER) == 4334, fileveranswer_size);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERANSWER, ullOffset) == 16, fa_ullOffset);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERANSWER, fvi) == 24, fa_fvi);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERANSWER, szText) == 238, fa_szText);

/*
 * Finds the version signature of the file at pszFileName and checks that it
 * parses. The sources are asked in this order, the first text found winning:
 * the module description of an NE or LX executable (when it begins with a
 * digit or "@#"; another description is kept as a last resort), the
 * ".ENHVERSION" attribute, the file's bytes, the ".VERSION" attribute.
 *
 * Caller buffer protocol: *pcbBuffer holds the size of pszBuffer. When the
 * text and its NUL do not fit, 111 is returned with the size needed stored in
 * *pcbBuffer and the buffer untouched (a size of 0 thus asks for the size);
 * otherwise the text is copied and *pcbBuffer is left as it was.
 *
 * Returns 0 with a text that parses; 4 or 5 with a text found that does not
 * parse (see FileVerParseVersionString); 3 when no source holds a text; 111
 * as above; 161 when the path is null, empty or names nothing that exists
 * (nothing is touched then), or when the file cannot be opened; or a host
 * code (errno) when nothing was found and the host refused the ".VERSION"
 * query.
 */
FILEVER_API uint32_t FileVerGetVersionStringFromFile(const char *pszFileName, char *pszBuffer,
                                                     uint32_t *pcbBuffer);

/*
 * Finds the first "VerStamp:" text among the bytes of the file at
 * pszFileName and hands it over unparsed, by the caller buffer protocol of
 * FileVerGetVersionStringFromFile. Returns 0; 3 when the file holds none;
 * 111; 161 as above; or a host code (errno) of a read that failed before a
 * text was found.
 */
FILEVER_API uint32_t FileVerGetLANVerStringFromFile(const char *pszFileName, char *pszBuffer,
                                                    uint32_t *pcbBuffer);

/*
 * Parses a version text into *pInfo. ulInfoLevel must be FILEVER_INFO_LEVEL.
 * Returns 0; 124 for another info level; 111 when pInfo is null; 4 for a
 * null, empty or malformed text; 5 for an extended signature of a level
 * other than 1. The record is cleared first; after a failure it is not
 * meaningful. The text is never changed and may be of any length.
 */
FILEVER_API uint32_t FileVerParseVersionString(const char *pszVersion, uint32_t ulInfoLevel,
                                               FILEVERINFO *pInfo);

/*
 * Compares two version texts and stores FVC_* bits in *pflResult (cleared
 * first). Returns 0, or the code with which FileVerParseVersionString
 * refused one of the texts (the result word then stays 0); 111 when
 * pflResult is null.
 */
FILEVER_API uint32_t FileVerCompareVersions(const char *pszFirst, const char *pszSecond,
                                            uint32_t *pflResult);

/*
 * As FileVerCompareVersions, but FVC_BUILD_NOT_HIGHER is cleared when the
 * builds are equal: the bits then say whether the first version is strictly
 * lower than the second.
 */
FILEVER_API uint32_t BaseModuleDependencyCheckPrerequisite(const char *pszFirst,
                                                           const char *pszSecond,
                                                           uint32_t *pflResult);

/*
 * Packs the version of a text into a module version word: FVM_VALID, the
 * uniprocessor mark, major mod 256, minor mod 2048, build mod 32.
 * Returns 4 for a null or empty text, the parser's code for a text that does
 * not parse (the word untouched), and 0 with nothing done when
 * pulModuleVersion is null.
 */
FILEVER_API uint32_t FileVerCreateModuleVersion(const char *pszVersion, uint32_t *pulModuleVersion);

/*
 * Unpacks a module version word. ulInfoLevel must be FILEVER_INFO_LEVEL.
 * Returns 0; 124 for another info level; 3 when FVM_VALID is clear;
 * 111 when pInfo is null. The record is untouched on failure.
 */
FILEVER_API uint32_t FileVerParseModuleVersion(uint32_t ulModuleVersion, uint32_t ulInfoLevel,
                                               MODULEVERINFO *pInfo);

/*
 * Hands every version text of the file at pszFileName to pfnText, one call
 * each, in the order of the sources of FileVerGetVersionStringFromFile: the
 * module description of an NE or LX executable (whatever it says), the
 * ".ENHVERSION" attribute, every "@#" text among the file's bytes in file
 * order, the ".VERSION" attribute, then every "VerStamp:" text among the
 * bytes in file order. The texts are handed over as found, unparsed. The
 * first "@#" text is the one FileVerGetVersionStringFromFile finds among the
 * bytes, and the first "VerStamp:" text the one FileVerGetLANVerStringFromFile
 * finds; the scan goes on behind each text, so that a text that does not
 * parse hides none behind it (a text that begins inside another is none).
 * The file is opened once and read at most twice, in time linear in its size
 * and in memory independent of it and of the number of texts.
 *
 * A callback that returns 0 ends the enumeration at once. It may parse the
 * texts (FileVerParseVersionString) and use other contexts, but a file lookup
 * or enumeration in the context that is enumerating is refused with
 * FILEVER_ERROR_BAD_CONTEXT until the enumeration returns.
 *
 * Returns 0 when at least one text was handed over and every source could be
 * read, or the callback ended the enumeration; 3 when the file holds no text;
 * 161 as for FileVerGetVersionStringFromFile (nothing is called then); 111
 * when pfnText is null; or the host's code (errno) of the first source that
 * could not be read, once the other sources have been asked.
 */
FILEVER_API uint32_t FileVerEnumVersionStrings(const char *pszFileName, PFNFILEVERTEXT pfnText, void *pUser);

/*
 * Compares two versions in the order of releases: by major, then minor,
 * then the third part of the revision as the text writes it (17 of
 * "@#ACME:4.2.17#@", by its value, however many digits it has; none counts
 * as 0), then build. The records are those FileVerParseVersionString made of
 * the texts; a text may be null, and a "VerStamp:" text has no third part.
 * A bare version MAJOR.MINOR.PART.BUILD is a record of its major, minor and
 * build with the bare text. Stores -1, 0 or 1 in *plOrder as the first is
 * lower than, equal to or higher than the second. Vendors are not looked at.
 * Returns 0; 111 when a record or plOrder is null. Touches no shared storage.
 */
FILEVER_API uint32_t FileVerCompareReleases(const FILEVERINFO *pFirst, const char *pszFirst,
                                            const FILEVERINFO *pSecond, const char *pszSecond, int32_t *plOrder);

/* The form of a version text (FILEVERSHAPE.ulForm). */
#define FILEVER_FORM_SIGNATURE     1u  /* "@#vendor:major.minor#@description" */
#define FILEVER_FORM_EXTENDED      2u  /* the extended signature ("##" after "#@") */
#define FILEVER_FORM_VERSTAMP      3u  /* a "VerStamp:" text */
#define FILEVER_FORM_NUMBER        4u  /* a bare "major.minor" */

#pragma pack(push, 1)

/* The form of a version text, where it writes its revision and the third
 * part of that revision: 20 bytes, no padding. */
typedef struct FILEVERSHAPE {
    uint32_t ulForm;              /* 0: FILEVER_FORM_* */
    uint32_t ulRevisionOffset;    /* 4: the revision's first byte in the text; 0 for none */
    uint32_t cchRevision;         /* 8: its length; 0 when the text writes none */
    uint32_t ulThirdOffset;       /* 12: the third part's first significant digit; 0 for none */
    uint32_t cchThird;            /* 16: its length; 0 for a third part of 0 or none */
} FILEVERSHAPE;

#pragma pack(pop)

FILEVER_LAYOUT_CHECK(sizeof(FILEVERSHAPE) == 20, filevershape_size);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERSHAPE, ulRevisionOffset) == 4, fs_ulRevisionOffset);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERSHAPE, cchRevision) == 8, fs_cchRevision);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERSHAPE, ulThirdOffset) == 12, fs_ulThirdOffset);
FILEVER_LAYOUT_CHECK(offsetof(FILEVERSHAPE, cchThird) == 16, fs_cchThird);

/*
 * The form of the version text pszVersion, and where it writes its
 * revision, as the parser reads the text: FILEVER_FORM_EXTENDED and
 * FILEVER_FORM_VERSTAMP as the parse sets FV_EXTENDED_FORMAT and
 * FV_VERSTAMP_FORMAT; else FILEVER_FORM_SIGNATURE when the text has "#@"
 * behind its leading '@' and '#' marks, FILEVER_FORM_NUMBER when not.
 *
 * In a signature and a bare number the revision is the part of the text
 * that FileVerCompareReleases takes the third part from: in a signature the
 * text behind the ':' of the head (the text before "#@"), "4.2.17" of
 * "@#ACME:4.2.17#@ x", none for a head without ':'; in a bare number the
 * whole text behind the leading marks. In a "VerStamp:" text it is the
 * version as the parser reads it, from the major's first digit to the end
 * of the minor's digits behind the first '.' after it ("5.20" of
 * "VerStamp: LAN 5.20.3 built"), or the major's digits alone when no '.'
 * follows, none when no digit follows "VerStamp:". The revision is given as
 * it stands in the text, leading zeros and what follows the numbers
 * included; a text that writes none has offset and length 0.
 *
 * The third part is the one that FileVerCompareReleases orders by: in the
 * revision of a signature or a bare number, the digits behind the minor's
 * digits and a '.' ("17" of "4.2.17", "5" of "4.2.005"), given without
 * their leading zeros; length 0 for a third part of 0 or none, and for
 * every "VerStamp:" text, which has none.
 *
 * Returns 0 with *pShape filled; 111 when pShape is null; the code of
 * FileVerParseVersionString for a text that does not parse (4 for a null,
 * empty or malformed text, 5 for a format level other than 1); 111 also
 * for a revision that does not end within the text's first 4294967295
 * bytes, whose place the record cannot hold. *pShape is written only with
 * 0. Touches no shared storage.
 */
FILEVER_API uint32_t FileVerGetVersionShape(const char *pszVersion, FILEVERSHAPE *pShape);

/*
 * Lookups on a stream of bytes: the bytes of a file that is no file of the
 * host's, such as an archive's member or bytes in memory, handed over in
 * pieces by a read function of the caller's.
 *
 * The read function puts at most cbBuffer of the stream's next bytes into
 * pvBuffer, stores their number in *pcbRead and returns 0; 0 bytes are the
 * end of the stream. Fewer bytes than asked are fine: it is asked again. Any
 * other return value is a failure that ends the lookup, which returns that
 * value (4 and 5 then come without a text, as host codes do for the file
 * lookups). It is not called again once it has told of the end or of a
 * failure, and never after the lookup has returned. Telling of more bytes
 * than asked ends the lookup with FILEVER_ERROR_BAD_STREAM.
 */
typedef uint32_t (*PFNFILEVERREAD)(void *pStream, void *pvBuffer, uint32_t cbBuffer, uint32_t *pcbRead);

/*
 * The stream's version signature, as FileVerGetVersionStringFromFile finds a
 * file's, with the same caller buffer protocol and codes: the module
 * description of an NE or LX executable when it begins with a digit or
 * "@#", else the first "@#" text among the bytes, else another module
 * description; a stream has no attributes. The stream is read once, from
 * its start, and no further than the answer needs; memory stays bounded
 * whatever its length. The module description is found where the headers
 * that lead to it place it within the stream's first 65536 bytes or behind
 * the end of the new header, as every NE and LX linker does; a description
 * placed before that, in bytes that the stream has already passed, is not
 * found.
 *
 * Returns 0 with a text that parses; 4 or 5 with a text that does not; 3
 * when the stream holds none; 111 as for the file lookups; 161 when pfnRead
 * is null (nothing is read then); FILEVER_ERROR_BAD_STREAM; or the read
 * function's own code when it failed before the answer was decided.
 */
FILEVER_API uint32_t FileVerGetVersionStringFromStream(PFNFILEVERREAD pfnRead, void *pStream, char *pszBuffer,
                                                       uint32_t *pcbBuffer);

/*
 * The stream's first "VerStamp:" text, unparsed, as
 * FileVerGetLANVerStringFromFile finds a file's. Returns 0; 3; 111; 161 when
 * pfnRead is null; FILEVER_ERROR_BAD_STREAM; or the read function's code of
 * a failure before a text was found.
 */
FILEVER_API uint32_t FileVerGetLANVerStringFromStream(PFNFILEVERREAD pfnRead, void *pStream, char *pszBuffer,
                                                      uint32_t *pcbBuffer);

/*
 * Every version text of the stream, handed to pfnText as
 * FileVerEnumVersionStrings hands a file's, read in one pass: the "@#" texts
 * (FILEVER_SOURCE_BYTES) and the "VerStamp:" texts (FILEVER_SOURCE_VERSTAMP)
 * in the order in which the pass finds them, which is the order of each kind
 * among the bytes, and the module description of an NE or LX executable
 * (FILEVER_SOURCE_HEADER, whatever it says, found as for
 * FileVerGetVersionStringFromStream) as soon as the pass has read it. The
 * texts of each kind are those that FileVerEnumVersionStrings finds among a
 * file of the same bytes, with the same offsets.
 *
 * Returns 0 when at least one text was handed over and the stream was read
 * to its end, or the callback ended the enumeration; 3 when the stream holds
 * no text; 161 when pfnRead is null and 111 when pfnText is null (nothing is
 * read then); FILEVER_ERROR_BAD_STREAM; or the read function's code when it
 * failed (the texts found before stay handed over). The context rule of
 * FileVerEnumVersionStrings holds.
 */
FILEVER_API uint32_t FileVerEnumVersionStringsFromStream(PFNFILEVERREAD pfnRead, void *pStream,
                                                         PFNFILEVERTEXT pfnText, void *pUser);

/*
 * The answer of a file: the best of its version texts, as a program that
 * shows one version per file wants it. The texts are ranked in the order of
 * the sources of FileVerGetVersionStringFromFile (a module description that
 * begins with a digit or "@#", ".ENHVERSION", the "@#" texts among the bytes
 * in file order, ".VERSION"), then a module description that parses but
 * does not look like a signature, then the "VerStamp:" texts among the
 * bytes; the first of them that parses and is plausible is the answer.
 *
 * A text that begins with "@#" is plausible when its vendor, as it parses
 * (FILEVERINFO.szVendor), is one or more printable ASCII characters (0x20
 * to 0x7E) without "@#", the text goes on with a ':' right behind the "@#"
 * and that vendor, and a digit follows the ':' (its revision's first);
 * every other text (a bare number, a "VerStamp:" text) is plausible. Random, compressed and program bytes hold many "@#" texts that
 * parse only by chance; a signature that parses but is not plausible is
 * FILEVER_KIND_UNLIKELY and never the answer. FileVerSetAnswerRule with
 * FILEVER_RULE_LOOSE makes a context's answer lookups take every text that
 * parses, as they did before there was this rule.
 *
 * When no text parses and is plausible, a module description in prose is
 * the answer (FILEVER_KIND_DESCRIPTION, code 0). So whenever
 * FileVerGetVersionStringFromFile returns 0 with a plausible text, this
 * answer is that same text. The sources are read no further than the
 * answer needs.
 *
 * Returns 0 with an answer that parses or a description; the host's code
 * (errno) of the first source that could not be read, when no answer was
 * found (that source might have held one); 3 with the best unlikely text,
 * when there is one; 4 or 5 with the best text, which does not parse; 3
 * without a text when the file holds none; 161 as for
 * FileVerGetVersionStringFromFile; 111 when pAnswer is null. *pAnswer is
 * written only with 0, 3 (and ulKind FILEVER_KIND_UNLIKELY), 4 and 5.
 */
FILEVER_API uint32_t FileVerGetAnswerFromFile(const char *pszFileName, FILEVERANSWER *pAnswer);

/*
 * The same for the file that pszFileName names relative to the open
 * directory fdDirectory, as openat() takes them: a name that begins with
 * '/' is taken as it stands, and AT_FDCWD stands for the current directory.
 * A program that walks a tree with the directories open spares the host
 * the walk of each file's whole path. The descriptor is neither kept nor
 * closed. Returns as FileVerGetAnswerFromFile; 161 also when fdDirectory
 * is no open directory and the name does not begin with '/'.
 */
FILEVER_API uint32_t FileVerGetAnswerFromFileAt(int fdDirectory, const char *pszFileName, FILEVERANSWER *pAnswer);

/*
 * One text of an enumeration judged as the answer lookups judge it: parsed
 * into pAnswer->fvi, its kind set (a module description that does not parse
 * and does not begin with a digit or "@#" is FILEVER_KIND_DESCRIPTION, code
 * 0; a signature that parses but is not plausible is FILEVER_KIND_UNLIKELY,
 * code 0, unless the context's answer rule is FILEVER_RULE_LOOSE), its
 * source, offset and text copied (cut to 4095 characters). Returns the code
 * of the parse (0, 4 or 5; 0 for a description), 4 when pText->pszText is
 * null, 111 when pText or pAnswer is null. Touches no shared storage.
 */
FILEVER_API uint32_t FileVerJudgeText(const FILEVERTEXT *pText, FILEVERANSWER *pAnswer);

/*
 * The same for a stream, read as FileVerEnumVersionStringsFromStream reads
 * it: the answer FileVerGetAnswerFromFile gives for a file of the same bytes
 * without attributes. The stream is read no further than the answer needs.
 * Returns as FileVerGetAnswerFromFile; 161 when pfnRead is null;
 * FILEVER_ERROR_BAD_STREAM; or the read function's code of a failure before
 * the answer was decided.
 */
FILEVER_API uint32_t FileVerGetAnswerFromStream(PFNFILEVERREAD pfnRead, void *pStream, FILEVERANSWER *pAnswer);

/*
 * Bytes pushed in pieces, for a program that holds the bytes itself (an
 * archive reader, a network peer): begin, feed pieces of any size in order,
 * end, then ask. Everything lives in the context, memory stays bounded
 * whatever the length, and a piece is read only during the call that feeds
 * it. The answers are those of the stream lookups on the same bytes.
 *
 * FileVerFeedBegin starts a lookup in the context, dropping any lookup that
 * was begun there before; any other lookup in the context ends it too.
 * flWants names the answers wanted, FILEVER_FEED_* bits (0 for none but the
 * texts). pfnText may be null; otherwise every version text is handed to it
 * as FileVerEnumVersionStringsFromStream hands them, during the
 * FileVerFeedBytes or FileVerFeedEnd call that decides it; its returning 0
 * ends the handing over. A lookup or enumeration in the same context is
 * refused with FILEVER_ERROR_BAD_CONTEXT while the callback runs. A context
 * in which a fed lookup is begun must not be copied.
 *
 * FileVerFeedBytes feeds the next cbData bytes. *pfDone (which may be null)
 * becomes 1 once every answer wanted is decided and no callback wants more
 * texts: the caller may then stop feeding. FileVerFeedEnd says the stream ended
 * there; a lookup that is ended without this (the caller's source failed)
 * simply begins anew or is dropped. Both return 0, or
 * FILEVER_ERROR_BAD_CONTEXT when no lookup was begun in the context (or it
 * has ended).
 *
 * FileVerFeedAttribute hands the lookup the value of one attribute of the
 * bytes, for bytes that had attributes where they were kept (a tar archive's
 * member): ulSource FILEVER_SOURCE_ENHVERSION for ".ENHVERSION",
 * FILEVER_SOURCE_VERSION for ".VERSION", and the value as the file system
 * keeps it (a file's user..ENHVERSION value). Its text is read as a file's
 * attribute source reads it, and the answer and the texts take it as that
 * source of a file: FileVerFeedGetAnswer gives what FileVerGetAnswerFromFile
 * gives for a file of the same bytes and attributes; pfnText gets it at
 * once. Call it after FileVerFeedBegin and before the first FileVerFeedBytes.
 * Returns 0 (also for a value that holds no text); FILEVER_ERROR_BAD_CONTEXT
 * without a lookup begun, once bytes were fed, or once it has ended;
 * FILEVER_ERROR_INFO_LEVEL for another ulSource; FILEVER_ERROR_BAD_STREAM for
 * a null pvValue with a cbValue.
 *
 * After FileVerFeedEnd, or once *pfDone is 1, the answers wanted: the
 * stream's version signature (FILEVER_FEED_SIGNATURE, as
 * FileVerGetVersionStringFromStream, with the caller buffer protocol), its
 * first "VerStamp:" text (FILEVER_FEED_VERSTAMP, as
 * FileVerGetLANVerStringFromStream) and its answer (FILEVER_FEED_ANSWER, as
 * FileVerGetAnswerFromStream), each with the codes of that operation; an
 * answer not wanted, or asked for before that, gives
 * FILEVER_ERROR_BAD_CONTEXT.
 */
#define FILEVER_FEED_SIGNATURE 1u
#define FILEVER_FEED_VERSTAMP  2u
#define FILEVER_FEED_ANSWER    4u

FILEVER_API uint32_t FileVerFeedBegin(FILEVERCONTEXT *pContext, uint32_t flWants, PFNFILEVERTEXT pfnText,
                                      void *pUser);
FILEVER_API uint32_t FileVerFeedBytes(FILEVERCONTEXT *pContext, const void *pvData, uint32_t cbData,
                                      uint32_t *pfDone);
FILEVER_API uint32_t FileVerFeedAttribute(FILEVERCONTEXT *pContext, uint32_t ulSource, const void *pvValue,
                                          uint32_t cbValue);
FILEVER_API uint32_t FileVerFeedEnd(FILEVERCONTEXT *pContext);
FILEVER_API uint32_t FileVerFeedGetVersionString(FILEVERCONTEXT *pContext, char *pszBuffer, uint32_t *pcbBuffer);
FILEVER_API uint32_t FileVerFeedGetLANVerString(FILEVERCONTEXT *pContext, char *pszBuffer, uint32_t *pcbBuffer);
FILEVER_API uint32_t FileVerFeedGetAnswer(FILEVERCONTEXT *pContext, FILEVERANSWER *pAnswer);

/*
 * Checking a version text for mistakes (FileVerLintVersionString): texts
 * that do not parse, and texts that parse into something else than their
 * writer meant, that the file scanner does not find among a file's bytes, or
 * that the tools show differently. Each mistake is a finding of one kind.
 */
#define FILEVER_LINT_REFUSED        1u  /* not a version text: the parser refuses it */
#define FILEVER_LINT_NOT_SIGNATURE  2u  /* a version text, but one no file carries as a signature */
#define FILEVER_LINT_CUT            3u  /* a field longer than the room the record gives it */
#define FILEVER_LINT_DATE           4u  /* the extended form's date field, or the blank behind it */
#define FILEVER_LINT_FIELD_COUNT    5u  /* not seven fields from the build machine to "@@" */
#define FILEVER_LINT_PLACEHOLDER    6u  /* a placeholder that the build never expanded */
#define FILEVER_LINT_CONTROL        7u  /* control bytes in the text */
#define FILEVER_LINT_VENDOR         8u  /* an empty vendor, or one the file scanner does not find */
#define FILEVER_LINT_REVISION       9u  /* a revision that is not what it reads or shows as */
#define FILEVER_LINT_REVISION_PARTS 10u /* a revision with parts beyond major.minor */
#define FILEVER_LINT_WRAPS          11u /* a number that the module version word does not hold */
#define FILEVER_LINT_FIELD          12u /* a field that reads as something else than written */

/* One finding, as FileVerLintVersionString hands it to its callback. Every
 * text is the library's, NUL-terminated and valid until the callback
 * returns. */
typedef struct FILEVERFINDING {
    uint32_t ulKind;              /* FILEVER_LINT_* */
    const char *pszField;         /* the field it is about, in words: "vendor", "date", "text" */
    const char *pszPart;          /* the part of the text it is about, as written; null when
                                     the finding is about no one part */
    const char *pszWhat;          /* what is wrong, in words */
    const char *pszText;          /* the whole finding in one line: FIELD "PART": WHAT, or
                                     FIELD: WHAT without a part, the part's bytes below 0x20,
                                     0x7F and backslashes written as \xNN */
} FILEVERFINDING;

/* Called for each finding; returns nonzero to go on, 0 to end the walk. */
typedef int (*PFNFILEVERLINT)(void *pUser, const FILEVERFINDING *pFinding);

/*
 * Hands every finding of the version text pszVersion to pfnFinding, in the
 * order of the text's fields, one call each; a clean text has none. A text
 * that the parser refuses has one FILEVER_LINT_REFUSED finding first, which
 * names the rule that refuses it (an empty text is refused so). Nothing is
 * left to free; the callback may parse texts and lint others.
 *
 * Returns 0 when every finding was handed over or the callback ended the
 * walk; 4 when pszVersion is null and 111 when pfnFinding is null (nothing
 * is called then); the host's ENOMEM when memory ran out. Touches no shared
 * storage.
 */
FILEVER_API uint32_t FileVerLintVersionString(const char *pszVersion, PFNFILEVERLINT pfnFinding, void *pUser);

/*
 * Making a version signature from its parts (FileVerMakeVersionString).
 */
#define FILEVER_MAKE_PLAIN         0u  /* "@#vendor:revision#@ description" */
#define FILEVER_MAKE_EXTENDED      1u  /* "@#vendor:revision#@##1##date machine:asd:lang:
                                          country:build:uni:fixpak@@ description" */

/* Bits of FILEVERMAKE.flMake. */
#define FILEVER_MAKE_DATE_SECONDS  0x00000001u  /* the date is llDateSeconds, not pszDate */
#define FILEVER_MAKE_UNIPROCESSOR  0x00000002u  /* the uniprocessor field is "U" */

/* The parts of a version signature. A null text is taken as an empty one,
 * except where null is said to mean something else. */
typedef struct FILEVERMAKE {
    uint32_t ulForm;              /* FILEVER_MAKE_PLAIN or FILEVER_MAKE_EXTENDED */
    uint32_t flMake;              /* FILEVER_MAKE_* bits; 0 in the plain form */
    const char *pszVendor;        /* at most 31 characters, not empty */
    const char *pszRevision;      /* MAJOR.MINOR in decimal digits, possibly with more
                                     parts behind: "2.10", "4.2.17" */
    const char *pszDescription;   /* at most 79 characters; null or empty for none */
    /* The fields of the extended form; null (and llDateSeconds 0) in the
     * plain form. */
    int64_t llDateSeconds;        /* with FILEVER_MAKE_DATE_SECONDS: seconds since 1970 in
                                     UTC, 0 to 253402300799 (9999-12-31 23:59:59) */
    const char *pszDate;          /* else the 24-character field "Www Mmm dd hh:mm:ss yyyy" */
    const char *pszBuildMachine;  /* at most 11 characters */
    const char *pszASDFeatureID;  /* at most 11 characters */
    const char *pszLanguageCode;  /* at most 3 characters */
    const char *pszCountryCode;   /* at most 3 characters */
    const char *pszBuild;         /* the build number in decimal digits as it is to be written;
                                     null for none */
    const char *pszFixPakVersion; /* at most 11 characters */
} FILEVERMAKE;

/* The part of a FILEVERMAKE that FileVerMakeVersionString refused. */
#define FILEVER_PART_TEXT          0u  /* the text made of the parts, as a whole */
#define FILEVER_PART_FORM          1u  /* ulForm and flMake */
#define FILEVER_PART_VENDOR        2u
#define FILEVER_PART_REVISION      3u
#define FILEVER_PART_DESCRIPTION   4u
#define FILEVER_PART_DATE          5u  /* llDateSeconds or pszDate */
#define FILEVER_PART_MACHINE       6u
#define FILEVER_PART_ASD           7u
#define FILEVER_PART_LANGUAGE      8u
#define FILEVER_PART_COUNTRY       9u
#define FILEVER_PART_BUILD        10u
#define FILEVER_PART_UNIPROCESSOR 11u
#define FILEVER_PART_FIXPAK       12u

/*
 * Makes the version signature of the parts in *pMake and stores it in
 * pszBuffer by the caller buffer protocol of FileVerGetVersionStringFromFile.
 * The text is "@#", the vendor, ':', the revision and "#@"; in the extended
 * form "##1##", the date field, one blank and the seven fields of the build
 * machine to the FixPak version, each behind a ':', and "@@"; then, when the
 * description is not empty, one blank and the description.
 *
 * A text is made only when every part is fit for its field and the text
 * reads back as given: FileVerParseVersionString gives back each part
 * whole, and FileVerLintVersionString finds nothing wrong with it but parts
 * of the revision beyond major.minor (FILEVER_LINT_REVISION_PARTS) and
 * numbers that the module version word does not hold (FILEVER_LINT_WRAPS),
 * which are the writer's choice: the text carries them whole. Those findings
 * are handed to pfnWarning, when it is not null, as FileVerLintVersionString
 * hands them, on every call that gets that far, also one that refuses the
 * text for a later finding; its returning 0 only ends the warnings.
 *
 * The checks stop at the first that refuses. First each part on its own, in
 * the alphabetical order of their names (ASD feature, build, country, date,
 * description, FixPak, language, machine, revision, vendor): no text holds
 * control bytes or bytes of 0x80 and above; the vendor, the description,
 * the build machine, ASD feature, language, country and FixPak version fit
 * their fields in FILEVERINFO, and none of them but the description holds
 * ':'; the vendor is not empty, holds no '#' or '.' and does not begin
 * with '@'; the description holds no '#' and does not begin with a blank or
 * '@'; the build machine does not begin with a blank; the FixPak version
 * does not end in '@'; the build and each part of the revision are decimal
 * numbers of at most 2147483647, and the revision has a minor number. In
 * the plain form a field of the extended form is refused. Then the date: the seconds within
 * their range, or the field a date and time of its form whose weekday is
 * that of the date. Then the text as a whole, as said above.
 * On a refusal *pulPart (when not null) is set to the FILEVER_PART_* of the
 * part refused, and pszWhy gets why in words: for a part, why it is unfit
 * ("empty", "holds ':', which ends the build machine"); for the text as a
 * whole, the text and why it reads back otherwise, or the lint finding's
 * text. *pcbWhy holds the size of pszWhy; the why is stored cut to fit with
 * its NUL, and *pcbWhy is set to the size the whole why needs with its NUL
 * (pszWhy and pcbWhy may be null: no why is stored; on success an empty why
 * is stored and *pcbWhy is 1).
 *
 * Returns 0 with the text stored; 4 when a part or the text is refused;
 * 124 for an ulForm other than FILEVER_MAKE_PLAIN and FILEVER_MAKE_EXTENDED
 * or unknown bits in flMake (*pulPart FILEVER_PART_FORM); 111 when pMake or
 * pcbBuffer is null, or the text and its NUL do not fit (the size needed
 * stored in *pcbBuffer); the host's ENOMEM when memory ran out. Nothing is
 * left to free, and no shared storage is touched.
 */
FILEVER_API uint32_t FileVerMakeVersionString(const FILEVERMAKE *pMake, char *pszBuffer, uint32_t *pcbBuffer,
                                              uint32_t *pulPart, char *pszWhy, uint32_t *pcbWhy,
                                              PFNFILEVERLINT pfnWarning, void *pUser);

/*
 * Contexts.
 *
 * FileVerInitContext makes *pContext ready for the Ctx operations: it
 * clears whatever the context held (a context may be initialised again at
 * any time, and is then as new). Returns 0, or FILEVER_ERROR_BAD_CONTEXT for
 * a null pointer.
 *
 * Each Ctx operation takes the context as its first argument and otherwise
 * the arguments of the classic operation of that name, with its codes and
 * its caller buffer protocol; it works only in that context. A null context,
 * or one that FileVerInitContext has not initialised, is refused with
 * FILEVER_ERROR_BAD_CONTEXT before anything else is looked at. Operations on
 * different contexts may run concurrently; one context is used by one
 * thread at a time. The classic operations are the Ctx operations on the
 * library's one static context.
 */
FILEVER_API uint32_t FileVerInitContext(FILEVERCONTEXT *pContext);

/*
 * Which texts the answer lookups in the context take (FileVerGetAnswer...,
 * FileVerFeedGetAnswer and FileVerJudgeTextCtx): FILEVER_RULE_PLAUSIBLE, a
 * new context's rule, takes only plausible texts (see
 * FileVerGetAnswerFromFile); FILEVER_RULE_LOOSE takes every text that
 * parses. The classic operations keep the plausible rule. Returns 0; 162 for
 * what is no context, or a context whose enumeration callback is running;
 * 124 for any other ulRule. Lookups begun before keep the rule they began
 * with.
 */
#define FILEVER_RULE_PLAUSIBLE 0u
#define FILEVER_RULE_LOOSE     1u
FILEVER_API uint32_t FileVerSetAnswerRule(FILEVERCONTEXT *pContext, uint32_t ulRule);

/*
 * Hands every byte of each file that the context's answer lookups and
 * enumerations (FileVerGetAnswerFromFileCtx, FileVerEnumVersionStringsCtx)
 * open to pfnChunk, in order from the file's first byte to its end, each
 * byte once: the bytes the lookup reads for its texts as it reads them, then
 * the rest, which the lookup reads on to the end for the observer though its
 * answer is decided. A caller can so hash or measure a file on the lookup's
 * own pass. pvData is valid during the call only. The last call for a file
 * has pvData null, cbData 0 and ulEnd 0 when every byte was handed over, or
 * the host's code (errno) of the read that failed; the lookup's own code
 * and answer stay what they would be without an observer. A file that does
 * not open has no calls. A null pfnChunk stops the observing. Returns 0; 162
 * for what is no context, or a context whose enumeration callback is
 * running.
 */
typedef void (*PFNFILEVERCHUNK)(void *pUser, const void *pvData, uint32_t cbData, uint32_t ulEnd);
FILEVER_API uint32_t FileVerSetChunkObserver(FILEVERCONTEXT *pContext, PFNFILEVERCHUNK pfnChunk, void *pUser);

FILEVER_API uint32_t FileVerGetVersionStringFromFileCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                        char *pszBuffer, uint32_t *pcbBuffer);
FILEVER_API uint32_t FileVerGetLANVerStringFromFileCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                       char *pszBuffer, uint32_t *pcbBuffer);
FILEVER_API uint32_t FileVerParseVersionStringCtx(FILEVERCONTEXT *pContext, const char *pszVersion,
                                                  uint32_t ulInfoLevel, FILEVERINFO *pInfo);
FILEVER_API uint32_t FileVerCompareVersionsCtx(FILEVERCONTEXT *pContext, const char *pszFirst,
                                               const char *pszSecond, uint32_t *pflResult);
FILEVER_API uint32_t BaseModuleDependencyCheckPrerequisiteCtx(FILEVERCONTEXT *pContext, const char *pszFirst,
                                                              const char *pszSecond, uint32_t *pflResult);
FILEVER_API uint32_t FileVerCompareReleasesCtx(FILEVERCONTEXT *pContext, const FILEVERINFO *pFirst,
                                               const char *pszFirst, const FILEVERINFO *pSecond,
                                               const char *pszSecond, int32_t *plOrder);
FILEVER_API uint32_t FileVerCreateModuleVersionCtx(FILEVERCONTEXT *pContext, const char *pszVersion,
                                                   uint32_t *pulModuleVersion);
FILEVER_API uint32_t FileVerParseModuleVersionCtx(FILEVERCONTEXT *pContext, uint32_t ulModuleVersion,
                                                  uint32_t ulInfoLevel, MODULEVERINFO *pInfo);
FILEVER_API uint32_t FileVerEnumVersionStringsCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                  PFNFILEVERTEXT pfnText, void *pUser);
FILEVER_API uint32_t FileVerGetVersionStringFromStreamCtx(FILEVERCONTEXT *pContext, PFNFILEVERREAD pfnRead,
                                                          void *pStream, char *pszBuffer, uint32_t *pcbBuffer);
FILEVER_API uint32_t FileVerGetLANVerStringFromStreamCtx(FILEVERCONTEXT *pContext, PFNFILEVERREAD pfnRead,
                                                         void *pStream, char *pszBuffer, uint32_t *pcbBuffer);
FILEVER_API uint32_t FileVerJudgeTextCtx(FILEVERCONTEXT *pContext, const FILEVERTEXT *pText, FILEVERANSWER *pAnswer);
FILEVER_API uint32_t FileVerGetAnswerFromFileCtx(FILEVERCONTEXT *pContext, const char *pszFileName,
                                                FILEVERANSWER *pAnswer);
FILEVER_API uint32_t FileVerGetAnswerFromFileAtCtx(FILEVERCONTEXT *pContext, int fdDirectory,
                                                  const char *pszFileName, FILEVERANSWER *pAnswer);
FILEVER_API uint32_t FileVerGetAnswerFromStreamCtx(FILEVERCONTEXT *pContext, PFNFILEVERREAD pfnRead, void *pStream,
                                                  FILEVERANSWER *pAnswer);
FILEVER_API uint32_t FileVerEnumVersionStringsFromStreamCtx(FILEVERCONTEXT *pContext, PFNFILEVERREAD pfnRead,
                                                            void *pStream, PFNFILEVERTEXT pfnText, void *pUser);

#ifdef __cplusplus
}
#endif

#endif /* FILEVER_H */
