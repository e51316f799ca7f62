// The source cascade of a file: its sources asked in order, each text handed
// to a sink (text_sink.h) that decides how far the cascade goes.
#ifndef FILEVER_SOURCE_CASCADE_H
#define FILEVER_SOURCE_CASCADE_H

#include "context.h"
#include "text_sink.h"

class LookupFile;

// 1 when the file's header makes it a program or a dynamic link library.
// The header is read into the lookup's head, where the scan that may follow
// finds its first chunk.
uint32_t FileIsExecutable(LookupFile &file);

// Finds the file's version text by the classic rule (answer_rule.h) over
// the cascade of its sources, and hands it over by the caller buffer
// protocol. Does not parse it.
uint32_t GetVersionStringFromFile(ContextState &context, LookupFile &file, char *pszBuffer, uint32_t *pcbBuffer);

// Asks the file's sources in the cascade's order: the module description
// (whatever it says), ".ENHVERSION", the "@#" texts among the bytes in file
// order, ".VERSION", the "VerStamp:" texts among the bytes in file order.
// Before each source the sink is told it is reached, and after it the code
// the source was read with; the cascade ends when the sink wants no more.
void RunCascade(ContextState &context, LookupFile &file, TextSink &sink);

#endif  // FILEVER_SOURCE_CASCADE_H
