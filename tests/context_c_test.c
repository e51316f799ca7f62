/* The Ctx operations as a C99 program calls them: a context in static
 * storage and one on the heap, each operation against its classic twin, the
 * caller buffer protocol, a context initialised again, what is no
 * context, the enumeration of a file's texts with its callback, and the
 * lookups on a stream of the file's bytes, read through stdio and from
 * memory, the answer lookups and one text judged, the answer of the file
 * named in its open directory, and the file's bytes fed in pieces read with
 * stdio. Given the path of a file with a signature; exits 0 when every
 * check holds, else prints the checks that failed. */
/* open() and its directory descriptors are POSIX's, beside C99. */
#define _POSIX_C_SOURCE 200809L

#include "filever.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failures = 0;

/* Every answer the fed lookups give. */
#define ALL_ANSWERS (FILEVER_FEED_SIGNATURE | FILEVER_FEED_VERSTAMP | FILEVER_FEED_ANSWER)

#define CHECK(cond)                                                      \
    do {                                                                 \
        if (!(cond)) {                                                   \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                  \
        }                                                                \
    } while (0)

static FILEVERCONTEXT staticContext;

/* The text of a lookup in a context against the classic lookup's, the first
 * call with a buffer too small. */
static void CheckLookups(FILEVERCONTEXT *pContext, const char *pszFile) {
    char classic[4096], text[4096];
    uint32_t cbClassic = sizeof classic, cb = 4;
    uint32_t rcClassic = FileVerGetVersionStringFromFile(pszFile, classic, &cbClassic);
    uint32_t rc = FileVerGetVersionStringFromFileCtx(pContext, pszFile, text, &cb);
    CHECK(rcClassic == FILEVER_OK);
    CHECK(rc == FILEVER_ERROR_BUFFER_SIZE);
    CHECK(cb == strlen(classic) + 1);
    rc = FileVerGetVersionStringFromFileCtx(pContext, pszFile, text, &cb);
    CHECK(rc == FILEVER_OK && strcmp(text, classic) == 0);

    cbClassic = sizeof classic;
    cb = sizeof text;
    rcClassic = FileVerGetLANVerStringFromFile(pszFile, classic, &cbClassic);
    rc = FileVerGetLANVerStringFromFileCtx(pContext, pszFile, text, &cb);
    CHECK(rc == rcClassic);
    CHECK(FileVerGetVersionStringFromFileCtx(pContext, "", text, &cb) == FILEVER_ERROR_BAD_PATH);
}

/* What an enumeration's callback saw: the first text, how many, and the
 * number of the text at which it ends the enumeration (0: never). */
typedef struct SEEN {
    char szFirst[4096];
    uint32_t ulFirstSource;
    unsigned cTexts;
    unsigned iStopAt;
} SEEN;

static int TakeText(void *pUser, const FILEVERTEXT *pText) {
    SEEN *pSeen = (SEEN *)pUser;
    if (pSeen->cTexts++ == 0) {
        pSeen->ulFirstSource = pText->ulSource;
        CHECK(pText->cchText < sizeof pSeen->szFirst && strlen(pText->pszText) == pText->cchText);
        memcpy(pSeen->szFirst, pText->pszText, pText->cchText + 1);
    }
    return pSeen->cTexts != pSeen->iStopAt;
}

/* Every text of the file: the first is the lookup's signature, in the
 * context and in the classic form alike, and a callback that returns 0 is
 * called no more. */
static void CheckEnumeration(FILEVERCONTEXT *pContext, const char *pszFile) {
    char signature[4096];
    uint32_t cb = sizeof signature;
    SEEN seen, classic, stopped;
    memset(&seen, 0, sizeof seen);
    memset(&classic, 0, sizeof classic);
    memset(&stopped, 0, sizeof stopped);
    stopped.iStopAt = 1;
    CHECK(FileVerGetVersionStringFromFile(pszFile, signature, &cb) == FILEVER_OK);
    CHECK(FileVerEnumVersionStringsCtx(pContext, pszFile, TakeText, &seen) == FILEVER_OK);
    CHECK(FileVerEnumVersionStrings(pszFile, TakeText, &classic) == FILEVER_OK);
    CHECK(seen.cTexts >= 1 && seen.cTexts == classic.cTexts);
    CHECK(strcmp(seen.szFirst, signature) == 0 && strcmp(classic.szFirst, signature) == 0);
    CHECK(seen.ulFirstSource == classic.ulFirstSource && seen.ulFirstSource >= FILEVER_SOURCE_HEADER &&
          seen.ulFirstSource <= FILEVER_SOURCE_VERSTAMP);
    CHECK(FileVerEnumVersionStringsCtx(pContext, pszFile, TakeText, &stopped) == FILEVER_OK && stopped.cTexts == 1);
    CHECK(FileVerEnumVersionStringsCtx(pContext, pszFile, NULL, NULL) == FILEVER_ERROR_BUFFER_SIZE);
    CHECK(FileVerEnumVersionStringsCtx(pContext, "", TakeText, &seen) == FILEVER_ERROR_BAD_PATH);
}

/* A stream read from an open stdio file. */
static uint32_t ReadFromFile(void *pStream, void *pvBuffer, uint32_t cbBuffer, uint32_t *pcbRead) {
    FILE *pFile = (FILE *)pStream;
    *pcbRead = (uint32_t)fread(pvBuffer, 1, cbBuffer, pFile);
    return ferror(pFile) ? 1000u : 0u;
}

/* A stream of bytes in memory, handed out in pieces of at most cbPiece. */
typedef struct MEMSTREAM {
    const unsigned char *pb;
    size_t cb, iAt, cbPiece;
} MEMSTREAM;

static uint32_t ReadFromMemory(void *pStream, void *pvBuffer, uint32_t cbBuffer, uint32_t *pcbRead) {
    MEMSTREAM *pMem = (MEMSTREAM *)pStream;
    size_t cb = pMem->cb - pMem->iAt;
    if (cb > cbBuffer)
        cb = cbBuffer;
    if (cb > pMem->cbPiece)
        cb = pMem->cbPiece;
    memcpy(pvBuffer, pMem->pb + pMem->iAt, cb);
    pMem->iAt += cb;
    *pcbRead = (uint32_t)cb;
    return 0;
}

/* The stream lookups on the file's bytes answer as the file lookups do on
 * a file without attributes, through stdio and from memory alike. */
static void CheckStreams(FILEVERCONTEXT *pContext, const char *pszFile) {
    static unsigned char abFile[1 << 20];
    char signature[4096], lan[4096], text[4096];
    uint32_t cbSignature = sizeof signature, cbLan = sizeof lan, cb = sizeof text;
    uint32_t rcSignature = FileVerGetVersionStringFromFile(pszFile, signature, &cbSignature);
    uint32_t rcLan = FileVerGetLANVerStringFromFile(pszFile, lan, &cbLan);
    SEEN seen, classic;
    MEMSTREAM mem;
    FILE *pFile = fopen(pszFile, "rb");
    CHECK(pFile != NULL);
    if (pFile == NULL)
        return;
    CHECK(FileVerGetVersionStringFromStreamCtx(pContext, ReadFromFile, pFile, text, &cb) == rcSignature);
    CHECK(rcSignature == FILEVER_OK && strcmp(text, signature) == 0);
    rewind(pFile);
    mem.cb = fread(abFile, 1, sizeof abFile, pFile);
    mem.pb = abFile;
    fclose(pFile);

    mem.iAt = 0;
    mem.cbPiece = 1000;
    cb = 4;
    CHECK(FileVerGetVersionStringFromStream(ReadFromMemory, &mem, text, &cb) == FILEVER_ERROR_BUFFER_SIZE);
    CHECK(cb == strlen(signature) + 1);
    mem.iAt = 0;
    cb = sizeof text;
    CHECK(FileVerGetLANVerStringFromStreamCtx(pContext, ReadFromMemory, &mem, text, &cb) == rcLan);
    CHECK(rcLan != FILEVER_OK || strcmp(text, lan) == 0);
    mem.iAt = 0;
    CHECK(FileVerGetLANVerStringFromStream(ReadFromMemory, &mem, text, &cb) == rcLan);

    memset(&seen, 0, sizeof seen);
    memset(&classic, 0, sizeof classic);
    mem.iAt = 0;
    CHECK(FileVerEnumVersionStringsFromStreamCtx(pContext, ReadFromMemory, &mem, TakeText, &seen) == FILEVER_OK);
    mem.iAt = 0;
    mem.cbPiece = 1;
    CHECK(FileVerEnumVersionStringsFromStream(ReadFromMemory, &mem, TakeText, &classic) == FILEVER_OK);
    CHECK(seen.cTexts >= 1 && seen.cTexts == classic.cTexts && strcmp(seen.szFirst, classic.szFirst) == 0);
    CHECK(FileVerEnumVersionStringsFromStreamCtx(pContext, NULL, &mem, TakeText, &seen) == FILEVER_ERROR_BAD_PATH);
    CHECK(FileVerGetVersionStringFromStreamCtx(NULL, ReadFromMemory, &mem, text, &cb) == FILEVER_ERROR_BAD_CONTEXT);
}

/* The answer of the file: the signature, judged alone as the lookup judged
 * it, in the context and in the classic form alike. */
static void CheckAnswer(FILEVERCONTEXT *pContext, const char *pszFile) {
    static FILEVERANSWER answer, classic, judged;
    char signature[4096];
    uint32_t cb = sizeof signature;
    FILEVERTEXT text;
    CHECK(FileVerGetVersionStringFromFile(pszFile, signature, &cb) == FILEVER_OK);
    CHECK(FileVerGetAnswerFromFileCtx(pContext, pszFile, &answer) == FILEVER_OK);
    CHECK(FileVerGetAnswerFromFile(pszFile, &classic) == FILEVER_OK);
    CHECK(strcmp(answer.szText, signature) == 0 && strcmp(classic.szText, signature) == 0);
    CHECK(answer.ulCode == FILEVER_OK && answer.ulKind == FILEVER_KIND_SIGNATURE &&
          answer.cchText == strlen(signature) && answer.ulSource == classic.ulSource &&
          answer.ullOffset == classic.ullOffset);
    CHECK(memcmp(&answer.fvi, &classic.fvi, sizeof answer.fvi) == 0 && answer.fvi.szVendor[0] != '\0');
    text.ulSource = answer.ulSource;
    text.cchText = answer.cchText;
    text.ullOffset = answer.ullOffset;
    text.pszText = answer.szText;
    CHECK(FileVerJudgeTextCtx(pContext, &text, &judged) == FILEVER_OK);
    CHECK(memcmp(&judged.fvi, &answer.fvi, sizeof judged.fvi) == 0 && strcmp(judged.szText, signature) == 0);
    CHECK(judged.ulKind == answer.ulKind && judged.ulSource == answer.ulSource);
    text.ulSource = FILEVER_SOURCE_HEADER;
    text.pszText = "a module in prose";
    text.cchText = (uint32_t)strlen(text.pszText);
    CHECK(FileVerJudgeText(&text, &judged) == FILEVER_OK && judged.ulKind == FILEVER_KIND_DESCRIPTION);
    text.ulSource = FILEVER_SOURCE_BYTES;
    CHECK(FileVerJudgeText(&text, &judged) == FILEVER_ERROR_MALFORMED);
    CHECK(FileVerGetAnswerFromFileCtx(pContext, pszFile, NULL) == FILEVER_ERROR_BUFFER_SIZE);
    CHECK(FileVerGetAnswerFromFileCtx(pContext, "", &answer) == FILEVER_ERROR_BAD_PATH);
}

/* The answer of the file named relative to its open directory, in the
 * context and in the classic form: the answer of its path; its path as
 * given, relative to the current directory; and a name in no directory. */
static void CheckAnswerAt(FILEVERCONTEXT *pContext, const char *pszFile) {
    static FILEVERANSWER byPath, answer, classic, here;
    char szDirectory[4096];
    const char *pszSlash = strrchr(pszFile, '/');
    const char *pszName = pszSlash != NULL ? pszSlash + 1 : pszFile;
    size_t cchDirectory = pszSlash != NULL ? (size_t)(pszSlash - pszFile) + 1 : 0;
    int fd;
    if (cchDirectory >= sizeof szDirectory)
        cchDirectory = 0;
    memcpy(szDirectory, pszFile, cchDirectory);
    strcpy(szDirectory + cchDirectory, ".");
    fd = open(szDirectory, O_RDONLY | O_DIRECTORY);
    CHECK(fd >= 0);
    CHECK(FileVerGetAnswerFromFileCtx(pContext, pszFile, &byPath) == FILEVER_OK);
    CHECK(FileVerGetAnswerFromFileAtCtx(pContext, fd, pszName, &answer) == FILEVER_OK);
    CHECK(FileVerGetAnswerFromFileAt(fd, pszName, &classic) == FILEVER_OK);
    CHECK(FileVerGetAnswerFromFileAt(AT_FDCWD, pszFile, &here) == FILEVER_OK);
    CHECK(strcmp(answer.szText, byPath.szText) == 0 && strcmp(classic.szText, byPath.szText) == 0 &&
          strcmp(here.szText, byPath.szText) == 0);
    CHECK(answer.ulSource == byPath.ulSource && answer.ullOffset == byPath.ullOffset &&
          answer.ulKind == byPath.ulKind && memcmp(&answer.fvi, &byPath.fvi, sizeof answer.fvi) == 0);
    CHECK(FileVerGetAnswerFromFileAtCtx(pContext, -1, pszName, &answer) == FILEVER_ERROR_BAD_PATH);
    CHECK(FileVerGetAnswerFromFileAtCtx(pContext, fd, "", &answer) == FILEVER_ERROR_BAD_PATH);
    CHECK(FileVerGetAnswerFromFileAtCtx(NULL, fd, pszName, &answer) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(FileVerGetAnswerFromFileAt(fd, pszName, NULL) == FILEVER_ERROR_BUFFER_SIZE);
    /* The directory is the caller's still. */
    CHECK(close(fd) == 0);
}

/* The file's bytes read with stdio in small pieces and fed: the answers of
 * the stream lookups, every text handed over as the stream enumeration
 * hands them, and the lookup's end. */
static void CheckFed(FILEVERCONTEXT *pContext, const char *pszFile) {
    static FILEVERANSWER fed, streamed;
    unsigned char abPiece[509];
    char signature[4096], lan[4096], text[4096];
    uint32_t cbSignature = sizeof signature, cbLan = sizeof lan, cb = sizeof text, fDone = 0;
    uint32_t rcSignature, rcLan;
    size_t cbRead;
    SEEN seen, streamSeen;
    FILE *pFile = fopen(pszFile, "rb");
    CHECK(pFile != NULL);
    if (pFile == NULL)
        return;
    rcSignature = FileVerGetVersionStringFromStreamCtx(pContext, ReadFromFile, pFile, signature, &cbSignature);
    rewind(pFile);
    rcLan = FileVerGetLANVerStringFromStreamCtx(pContext, ReadFromFile, pFile, lan, &cbLan);
    rewind(pFile);
    CHECK(FileVerGetAnswerFromStreamCtx(pContext, ReadFromFile, pFile, &streamed) == FILEVER_OK);
    rewind(pFile);
    memset(&streamSeen, 0, sizeof streamSeen);
    CHECK(FileVerEnumVersionStringsFromStreamCtx(pContext, ReadFromFile, pFile, TakeText, &streamSeen) == FILEVER_OK);
    rewind(pFile);

    /* Every piece, with a callback that wants every text. */
    memset(&seen, 0, sizeof seen);
    CHECK(FileVerFeedBegin(pContext, ALL_ANSWERS, TakeText, &seen) == FILEVER_OK);
    CHECK(FileVerFeedGetVersionString(pContext, text, &cb) == FILEVER_ERROR_BAD_CONTEXT);
    while ((cbRead = fread(abPiece, 1, sizeof abPiece, pFile)) != 0) {
        CHECK(FileVerFeedBytes(pContext, abPiece, (uint32_t)cbRead, &fDone) == FILEVER_OK);
        CHECK(fDone == 0);
    }
    CHECK(FileVerFeedEnd(pContext) == FILEVER_OK);
    CHECK(FileVerFeedGetVersionString(pContext, text, &cb) == rcSignature && strcmp(text, signature) == 0);
    cb = sizeof text;
    CHECK(FileVerFeedGetLANVerString(pContext, text, &cb) == rcLan && (rcLan != FILEVER_OK || strcmp(text, lan) == 0));
    CHECK(FileVerFeedGetAnswer(pContext, &fed) == FILEVER_OK);
    CHECK(strcmp(fed.szText, streamed.szText) == 0 && fed.ulSource == streamed.ulSource &&
          fed.ullOffset == streamed.ullOffset && memcmp(&fed.fvi, &streamed.fvi, sizeof fed.fvi) == 0);
    CHECK(seen.cTexts >= 1 && seen.cTexts == streamSeen.cTexts && strcmp(seen.szFirst, streamSeen.szFirst) == 0);
    CHECK(FileVerFeedBytes(pContext, abPiece, 1, &fDone) == FILEVER_ERROR_BAD_CONTEXT);

    /* Without a callback, a caller stops reading once the lookup is done. */
    rewind(pFile);
    fDone = 0;
    CHECK(FileVerFeedBegin(pContext, ALL_ANSWERS, NULL, NULL) == FILEVER_OK);
    while (!fDone && (cbRead = fread(abPiece, 1, sizeof abPiece, pFile)) != 0)
        CHECK(FileVerFeedBytes(pContext, abPiece, (uint32_t)cbRead, &fDone) == FILEVER_OK);
    CHECK(FileVerFeedEnd(pContext) == FILEVER_OK);
    cb = sizeof text;
    CHECK(FileVerFeedGetVersionString(pContext, text, &cb) == rcSignature && strcmp(text, signature) == 0);
    fclose(pFile);
    /* Another lookup in the context ends the fed lookup. */
    CHECK(FileVerFeedBegin(pContext, ALL_ANSWERS, NULL, NULL) == FILEVER_OK);
    CHECK(FileVerGetAnswerFromFileCtx(pContext, pszFile, &fed) == FILEVER_OK);
    CHECK(FileVerFeedEnd(pContext) == FILEVER_ERROR_BAD_CONTEXT);
}

/* A fed lookup handed its bytes' attribute values: the value as the file
 * system keeps it (a ten-byte multi-valued header, then the text), ranked as
 * a file's attribute sources: .ENHVERSION before the bytes, .VERSION
 * behind them. */
static size_t AttributeValue(unsigned char *pbValue, const char *pszText) {
    const size_t cch = strlen(pszText);
    static const unsigned char abHeader[8] = {0xDF, 0xFF, 0, 0, 1, 0, 0xFD, 0xFF};
    memcpy(pbValue, abHeader, sizeof abHeader);
    pbValue[8] = (unsigned char)(cch & 0xFF);
    pbValue[9] = (unsigned char)(cch >> 8);
    memcpy(pbValue + 10, pszText, cch);
    return 10 + cch;
}

static void CheckFedAttributes(FILEVERCONTEXT *pContext) {
    static const char abSigned[] = "\0@#BYTES:1.0#@ among the bytes\0";
    static const char abPlain[] = "no text here";
    static FILEVERANSWER answer;
    unsigned char abEnh[64], abOld[64];
    const uint32_t cbEnh = (uint32_t)AttributeValue(abEnh, "@#ENH:2.0#@ attribute");
    const uint32_t cbOld = (uint32_t)AttributeValue(abOld, "@#OLD:3.0#@ old attribute");
    uint32_t fDone = 0;

    /* .ENHVERSION outranks the bytes, and decides the answer at once. */
    CHECK(FileVerFeedBegin(pContext, FILEVER_FEED_ANSWER, NULL, NULL) == FILEVER_OK);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_ENHVERSION, abEnh, cbEnh) == FILEVER_OK);
    CHECK(FileVerFeedBytes(pContext, abSigned, sizeof abSigned - 1, &fDone) == FILEVER_OK);
    CHECK(FileVerFeedEnd(pContext) == FILEVER_OK);
    CHECK(FileVerFeedGetAnswer(pContext, &answer) == FILEVER_OK);
    CHECK(answer.ulSource == FILEVER_SOURCE_ENHVERSION && strcmp(answer.szText, "@#ENH:2.0#@ attribute") == 0);
    CHECK(answer.ulKind == FILEVER_KIND_SIGNATURE && strcmp(answer.fvi.szVendor, "ENH") == 0);

    /* The bytes outrank .VERSION, which answers where they hold no text. */
    CHECK(FileVerFeedBegin(pContext, FILEVER_FEED_ANSWER, NULL, NULL) == FILEVER_OK);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_VERSION, abOld, cbOld) == FILEVER_OK);
    CHECK(FileVerFeedBytes(pContext, abSigned, sizeof abSigned - 1, NULL) == FILEVER_OK);
    CHECK(FileVerFeedEnd(pContext) == FILEVER_OK);
    CHECK(FileVerFeedGetAnswer(pContext, &answer) == FILEVER_OK && answer.ulSource == FILEVER_SOURCE_BYTES);
    CHECK(FileVerFeedBegin(pContext, FILEVER_FEED_ANSWER, NULL, NULL) == FILEVER_OK);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_VERSION, abOld, cbOld) == FILEVER_OK);
    CHECK(FileVerFeedBytes(pContext, abPlain, sizeof abPlain - 1, NULL) == FILEVER_OK);
    CHECK(FileVerFeedEnd(pContext) == FILEVER_OK);
    CHECK(FileVerFeedGetAnswer(pContext, &answer) == FILEVER_OK && answer.ulSource == FILEVER_SOURCE_VERSION);
    CHECK(strcmp(answer.szText, "@#OLD:3.0#@ old attribute") == 0);

    /* A value too short for its header holds no text; the codes of misuse. */
    CHECK(FileVerFeedBegin(pContext, FILEVER_FEED_ANSWER, NULL, NULL) == FILEVER_OK);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_ENHVERSION, abEnh, 10) == FILEVER_OK);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_BYTES, abEnh, cbEnh) == FILEVER_ERROR_INFO_LEVEL);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_ENHVERSION, NULL, 1) == FILEVER_ERROR_BAD_STREAM);
    CHECK(FileVerFeedBytes(pContext, abPlain, sizeof abPlain - 1, NULL) == FILEVER_OK);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_ENHVERSION, abEnh, cbEnh) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(FileVerFeedEnd(pContext) == FILEVER_OK);
    CHECK(FileVerFeedGetAnswer(pContext, &answer) == FILEVER_ERROR_NOT_FOUND);
    CHECK(FileVerFeedAttribute(pContext, FILEVER_SOURCE_ENHVERSION, abEnh, cbEnh) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(FileVerFeedAttribute(NULL, FILEVER_SOURCE_ENHVERSION, abEnh, cbEnh) == FILEVER_ERROR_BAD_CONTEXT);
}

static void CheckTexts(FILEVERCONTEXT *pContext) {
    static const char *const texts[] = {"@#ACME:1.2#@ d", "@#acme:1.2.7#@ e", "@#B:2.0#@ f", "1.5", "", "@#A:x#@"};
    const size_t count = sizeof texts / sizeof texts[0];
    size_t i, j;
    for (i = 0; i < count; ++i) {
        FILEVERINFO classic, info;
        uint32_t wordClassic = 0, word = 0;
        MODULEVERINFO mvClassic, mv;
        uint32_t rc = FileVerParseVersionStringCtx(pContext, texts[i], FILEVER_INFO_LEVEL, &info);
        CHECK(rc == FileVerParseVersionString(texts[i], FILEVER_INFO_LEVEL, &classic));
        CHECK(rc != FILEVER_OK || memcmp(&info, &classic, sizeof info) == 0);
        rc = FileVerCreateModuleVersionCtx(pContext, texts[i], &word);
        CHECK(rc == FileVerCreateModuleVersion(texts[i], &wordClassic) && word == wordClassic);
        memset(&mv, 0, sizeof mv);
        memset(&mvClassic, 0, sizeof mvClassic);
        rc = FileVerParseModuleVersionCtx(pContext, word, FILEVER_INFO_LEVEL, &mv);
        CHECK(rc == FileVerParseModuleVersion(wordClassic, FILEVER_INFO_LEVEL, &mvClassic));
        CHECK(memcmp(&mv, &mvClassic, sizeof mv) == 0);
        for (j = 0; j < count; ++j) {
            uint32_t bits = 0, bitsClassic = 0;
            rc = FileVerCompareVersionsCtx(pContext, texts[i], texts[j], &bits);
            CHECK(rc == FileVerCompareVersions(texts[i], texts[j], &bitsClassic) && bits == bitsClassic);
            rc = BaseModuleDependencyCheckPrerequisiteCtx(pContext, texts[i], texts[j], &bits);
            CHECK(rc == BaseModuleDependencyCheckPrerequisite(texts[i], texts[j], &bitsClassic) &&
                  bits == bitsClassic);
        }
    }
    {
        uint32_t bits = 0;
        CHECK(BaseModuleDependencyCheckPrerequisiteCtx(pContext, "@#A:1.2.3#@", "@#A:1.2.3#@", &bits) == 0 &&
              bits == 0);
        CHECK(FileVerCompareVersionsCtx(pContext, "@#A:1.2.3#@", "@#A:1.2.3#@", &bits) == 0 &&
              bits == FVC_BUILD_NOT_HIGHER);
    }
}

/* The answer rule of a context: a signature that parses only by chance is
 * unlikely, and no answer, until the context takes the loose rule. */
static void CheckAnswerRule(FILEVERCONTEXT *pContext) {
    static const char abBytes[] = "\0@#:1.0#@ no vendor\0";
    static FILEVERANSWER answer;
    MEMSTREAM stream;
    FILEVERTEXT text;
    text.ulSource = FILEVER_SOURCE_BYTES;
    text.cchText = 18;
    text.ullOffset = 1;
    text.pszText = abBytes + 1;
    CHECK(FileVerJudgeTextCtx(pContext, &text, &answer) == FILEVER_OK && answer.ulKind == FILEVER_KIND_UNLIKELY);
    stream.pb = (const unsigned char *)abBytes;
    stream.cb = sizeof abBytes - 1;
    stream.iAt = 0;
    stream.cbPiece = 5;
    CHECK(FileVerGetAnswerFromStreamCtx(pContext, ReadFromMemory, &stream, &answer) == FILEVER_ERROR_NOT_FOUND);
    CHECK(answer.ulKind == FILEVER_KIND_UNLIKELY && answer.ullOffset == 1 && strcmp(answer.szText, abBytes + 1) == 0);

    CHECK(FileVerSetAnswerRule(pContext, FILEVER_RULE_LOOSE) == FILEVER_OK);
    CHECK(FileVerJudgeTextCtx(pContext, &text, &answer) == FILEVER_OK && answer.ulKind == FILEVER_KIND_SIGNATURE);
    stream.iAt = 0;
    CHECK(FileVerGetAnswerFromStreamCtx(pContext, ReadFromMemory, &stream, &answer) == FILEVER_OK);
    CHECK(answer.ulKind == FILEVER_KIND_SIGNATURE && strcmp(answer.szText, abBytes + 1) == 0);
    /* The classic operations keep the plausible rule. */
    CHECK(FileVerJudgeText(&text, &answer) == FILEVER_OK && answer.ulKind == FILEVER_KIND_UNLIKELY);

    CHECK(FileVerSetAnswerRule(pContext, 7) == FILEVER_ERROR_INFO_LEVEL);
    CHECK(FileVerSetAnswerRule(NULL, FILEVER_RULE_LOOSE) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(FileVerSetAnswerRule(pContext, FILEVER_RULE_PLAUSIBLE) == FILEVER_OK);
    CHECK(FileVerJudgeTextCtx(pContext, &text, &answer) == FILEVER_OK && answer.ulKind == FILEVER_KIND_UNLIKELY);
}

/* The order of releases: the third part of a revision counts, leading zeros
 * do not, and a bare version's record with its text orders the same. */
static void CheckReleaseOrder(FILEVERCONTEXT *pContext) {
    static const char *const ascending[] = {
        "@#ACME:4.2#@ x", "@#ACME:4.2.9#@ x", "@#ACME:4.2.010#@ x", "4.2.10.3", "@#ACME:4.3#@ x",
    };
    FILEVERINFO records[5];
    int32_t order = 7;
    size_t i, j;
    for (i = 0; i < 5; ++i)
        CHECK(FileVerParseVersionString(ascending[i], FILEVER_INFO_LEVEL, &records[i]) == FILEVER_OK);
    /* 4.2.10.3 as a bare version: its build is the fourth part. */
    records[3].ulBuild = 3;
    for (i = 0; i < 5; ++i) {
        for (j = 0; j < 5; ++j) {
            CHECK(FileVerCompareReleasesCtx(pContext, &records[i], ascending[i], &records[j], ascending[j],
                                            &order) == FILEVER_OK);
            CHECK(order == (i < j ? -1 : i > j ? 1 : 0));
        }
    }
    CHECK(FileVerCompareReleases(&records[1], NULL, &records[0], NULL, &order) == FILEVER_OK && order == 0);
    CHECK(FileVerCompareReleases(NULL, "", &records[0], "", &order) == FILEVER_ERROR_BUFFER_SIZE);
    CHECK(FileVerCompareReleases(&records[0], "", &records[0], "", NULL) == FILEVER_ERROR_BUFFER_SIZE);
    CHECK(FileVerCompareReleasesCtx(NULL, &records[0], "", &records[0], "", &order) == FILEVER_ERROR_BAD_CONTEXT);
}

/* What a chunk observer saw of one file: its bytes in order (FNV-1a), their
 * count, and how the file ended. */
typedef struct OBSERVED {
    uint32_t ulHash;
    uint64_t cbSeen;
    int cEnds;
    uint32_t ulEnd;
} OBSERVED;

static void ResetObserved(OBSERVED *pSeen) {
    pSeen->ulHash = 2166136261u;
    pSeen->cbSeen = 0;
    pSeen->cEnds = 0;
    pSeen->ulEnd = 99;
}

static void Observe(void *pUser, const void *pvData, uint32_t cbData, uint32_t ulEnd) {
    OBSERVED *pSeen = (OBSERVED *)pUser;
    const unsigned char *pb = (const unsigned char *)pvData;
    uint32_t i;
    if (pvData == NULL) {
        ++pSeen->cEnds;
        pSeen->ulEnd = ulEnd;
        return;
    }
    CHECK(pSeen->cEnds == 0);
    for (i = 0; i < cbData; ++i)
        pSeen->ulHash = (pSeen->ulHash ^ pb[i]) * 16777619u;
    pSeen->cbSeen += cbData;
}

static int StopAtFirst(void *pUser, const FILEVERTEXT *pText) {
    (void)pUser;
    (void)pText;
    return 0;
}

/* Every byte of the file once and in order, for an answer lookup that stops
 * at a signature in its first chunk and for an enumeration stopped at its
 * first text; the answers stay what they are without an observer. */
static void CheckChunkObserver(FILEVERCONTEXT *pContext, const char *pszFile) {
    static unsigned char abBig[300001];
    static FILEVERANSWER plain, observed;
    const char szSignature[] = "@#ACME:1.2#@observed";
    char szPath[] = "context_c_test_observer.bin";
    const char *apszFiles[2];
    OBSERVED seen, expect;
    FILE *pFile;
    size_t i, iFile;
    for (i = 0; i < sizeof abBig; ++i)
        abBig[i] = (unsigned char)(i * 7 + (i >> 9));
    memcpy(abBig + 10, szSignature, sizeof szSignature - 1);
    pFile = fopen(szPath, "wb");
    CHECK(pFile != NULL);
    if (pFile == NULL)
        return;
    CHECK(fwrite(abBig, 1, sizeof abBig, pFile) == sizeof abBig);
    fclose(pFile);
    apszFiles[0] = szPath;
    apszFiles[1] = pszFile;
    for (iFile = 0; iFile < 2; ++iFile) {
        unsigned char ab[4096];
        size_t cb;
        ResetObserved(&expect);
        pFile = fopen(apszFiles[iFile], "rb");
        CHECK(pFile != NULL);
        if (pFile == NULL)
            continue;
        while ((cb = fread(ab, 1, sizeof ab, pFile)) > 0)
            Observe(&expect, ab, (uint32_t)cb, 0);
        fclose(pFile);

        CHECK(FileVerGetAnswerFromFileCtx(pContext, apszFiles[iFile], &plain) == FILEVER_OK);
        CHECK(FileVerSetChunkObserver(pContext, Observe, &seen) == FILEVER_OK);
        ResetObserved(&seen);
        CHECK(FileVerGetAnswerFromFileCtx(pContext, apszFiles[iFile], &observed) == FILEVER_OK);
        CHECK(strcmp(plain.szText, observed.szText) == 0 && plain.ulSource == observed.ulSource);
        CHECK(seen.cbSeen == expect.cbSeen && seen.ulHash == expect.ulHash);
        CHECK(seen.cEnds == 1 && seen.ulEnd == 0);
        ResetObserved(&seen);
        CHECK(FileVerEnumVersionStringsCtx(pContext, apszFiles[iFile], StopAtFirst, NULL) == FILEVER_OK);
        CHECK(seen.cbSeen == expect.cbSeen && seen.ulHash == expect.ulHash && seen.cEnds == 1);
        /* A file that does not open is not observed. */
        ResetObserved(&seen);
        CHECK(FileVerGetAnswerFromFileCtx(pContext, "no/such/file", &observed) == FILEVER_ERROR_BAD_PATH);
        CHECK(seen.cbSeen == 0 && seen.cEnds == 0);
        CHECK(FileVerSetChunkObserver(pContext, NULL, NULL) == FILEVER_OK);
        ResetObserved(&seen);
        CHECK(FileVerGetAnswerFromFileCtx(pContext, apszFiles[iFile], &observed) == FILEVER_OK && seen.cbSeen == 0);
    }
    CHECK(seen.cbSeen == 0);
    CHECK(FileVerSetChunkObserver(NULL, Observe, &seen) == FILEVER_ERROR_BAD_CONTEXT);
    remove(szPath);
}

int main(int argc, char *argv[]) {
    FILEVERCONTEXT *heapContext;
    char buffer[64] = "untouched";
    uint32_t cb = sizeof buffer;
    if (argc != 2) {
        fprintf(stderr, "usage: context_c_test FILE-WITH-A-SIGNATURE\n");
        return 2;
    }

    /* Not yet initialised: zero, as static storage starts. */
    CHECK(FileVerGetVersionStringFromFileCtx(&staticContext, argv[1], buffer, &cb) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(FileVerParseVersionStringCtx(NULL, "1.0", FILEVER_INFO_LEVEL, NULL) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(FileVerInitContext(NULL) == FILEVER_ERROR_BAD_CONTEXT);
    CHECK(strcmp(buffer, "untouched") == 0 && cb == sizeof buffer);

    CHECK(FileVerInitContext(&staticContext) == FILEVER_OK);
    CheckLookups(&staticContext, argv[1]);
    CheckTexts(&staticContext);
    CheckEnumeration(&staticContext, argv[1]);
    CheckStreams(&staticContext, argv[1]);
    CheckAnswer(&staticContext, argv[1]);
    CheckAnswerAt(&staticContext, argv[1]);
    CheckFed(&staticContext, argv[1]);
    CheckFedAttributes(&staticContext);
    CheckAnswerRule(&staticContext);
    CheckReleaseOrder(&staticContext);
    CheckChunkObserver(&staticContext, argv[1]);
    /* Initialised again after use, the context answers as before. */
    CHECK(FileVerInitContext(&staticContext) == FILEVER_OK);
    CheckLookups(&staticContext, argv[1]);

    heapContext = (FILEVERCONTEXT *)malloc(sizeof *heapContext);
    CHECK(heapContext != NULL);
    if (heapContext != NULL) {
        CHECK(FileVerInitContext(heapContext) == FILEVER_OK);
        CheckLookups(heapContext, argv[1]);
        CheckTexts(heapContext);
        free(heapContext);
    }
    if (failures != 0)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
