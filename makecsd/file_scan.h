// Reading a lookup's file through the content scanner (file_scan.cpp).
#ifndef FILEVER_FILE_SCAN_H
#define FILEVER_FILE_SCAN_H

#include "content_scanner.h"
#include "context.h"
#include "source_text.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

class LookupFile;

// Reads the lookup's file from its start, the head it already holds first,
// then in chunks of kReadChunkSize into the context's cBuf, and copies the
// first acceptable text of the mode into room (kVersionBufSize bytes: the
// text, at most 4095 bytes, zero-filled behind it). Returns the text, with
// code 0 when the search ran, or the host's code when a read failed. A
// search that read the whole file keeps its "VerStamp:" answer for the file
// in the context (kept_answer.h): the signature search looks for that text
// on the same pass.
SourceText SearchFileForVersionString(ContextState &context, LookupFile &file, uint32_t ulSearchMode, char *room);

// SearchFileForVersionString with the size of its reads as a parameter, so
// that tests can put chunk boundaries anywhere; the library reads
// kReadChunkSize.
SourceText ScanLookupFile(ContextState &context, LookupFile &file, uint32_t ulSearchMode, std::size_t chunkSize,
                         char *room);

// Every text of the mode among the lookup's bytes from `offset` on, each
// handed to sink as a text of `source` with its offset in the file, in reads
// of chunkSize bytes; the texts pass through the context's cVersionBuf.
// *stopped tells whether the sink ended the scan. A signature enumeration
// from the file's start keeps the file's first "VerStamp:" text as its
// answer (kept_answer.h) once its side look has decided it: it found the
// text, or read the whole file (which it goes on to do when the sink that
// ends the scan still wants that text). When the sink did not end the scan
// and there is such a text, *firstVerStamp (which may be null) describes
// it. Returns 0, or the host's code of a failed read.
struct FirstVerStamp {
    const char *text = nullptr;  // the kept text, NUL-terminated; null when none
    uint64_t offset = 0;
};
uint32_t EnumerateLookupFile(ContextState &context, LookupFile &file, uint32_t ulSearchMode, uint64_t offset,
                             std::size_t chunkSize, TextSink &sink, uint32_t source, bool *stopped,
                             FirstVerStamp *firstVerStamp);

// Opens the file and scans it in the context as ScanLookupFile does;
// FILEVER_ERROR_BAD_PATH when it cannot be opened.
SourceText SearchFileContent(ContextState &context, const char *pszFileName, uint32_t ulSearchMode,
                            std::size_t chunkSize, char *room);

#endif  // FILEVER_FILE_SCAN_H
