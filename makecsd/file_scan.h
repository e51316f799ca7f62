// Reading a lookup's file through the pass over bytes (file_scan.cpp).
#ifndef FILEVER_FILE_SCAN_H
#define FILEVER_FILE_SCAN_H

#include "byte_pipeline.h"
#include "context.h"
#include "source_text.h"
#include "text_sink.h"

#include <cstddef>
#include <cstdint>

class LookupFile;

// The texts of one kind among the lookup's bytes from `offset` on, each
// handed to sink with its offset in the file as a text of
// FILEVER_SOURCE_BYTES ("@#" texts, verStamps false) or of
// FILEVER_SOURCE_VERSTAMP, as long as the sink wants them; the file is read
// in reads of chunkSize bytes into the lookup's read buffer. A scan for
// "@#" texts from the file's start looks for the first "VerStamp:" text on
// the same pass and keeps the file's "VerStamp:" answer in the context
// (kept_answer.h) once it is decided; when it found that text,
// *firstVerStamp (which may be null) describes it. Returns 0, or the host's
// code of a failed read.
struct FirstVerStamp {
    const char *text = nullptr;  // the kept text, NUL-terminated; null when none
    uint64_t offset = 0;
};
uint32_t ScanFileBytes(ContextState &context, LookupFile &file, bool verStamps, uint64_t offset,
                       std::size_t chunkSize, TextSink &sink, FirstVerStamp *firstVerStamp);

// The first text of the mode among the lookup's bytes, copied into room
// (kVersionBufSize bytes: the text, at most 4095 bytes, zero-filled behind
// it), read as ScanFileBytes reads them. Returns the text, with code 0 when
// the search ran, or the host's code when a read failed.
SourceText ScanLookupFile(ContextState &context, LookupFile &file, uint32_t ulSearchMode, std::size_t chunkSize,
                         char *room);

// ScanLookupFile with the library's reads of kReadChunkSize.
SourceText SearchFileForVersionString(ContextState &context, LookupFile &file, uint32_t ulSearchMode, char *room);

// Opens the file and scans it in the context as ScanLookupFile does;
// FILEVER_ERROR_BAD_PATH when it cannot be opened.
SourceText SearchFileContent(ContextState &context, const char *pszFileName, uint32_t ulSearchMode,
                            std::size_t chunkSize, char *room);

#endif  // FILEVER_FILE_SCAN_H
