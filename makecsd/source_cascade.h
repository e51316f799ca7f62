// The source cascade of a file: its sources asked in order, each text handed
// to a sink (text_sink.h) that decides how far the cascade goes.
#ifndef FILEVER_SOURCE_CASCADE_H
#define FILEVER_SOURCE_CASCADE_H

#include "filever_internal.h"
#include "text_sink.h"

class LookupFile;

// Asks the file's sources in the cascade's order: the module description
// (whatever it says), ".ENHVERSION", the "@#" texts among the bytes in file
// order, ".VERSION", the "VerStamp:" texts among the bytes in file order.
// Before each source the sink is told it is reached, and after it the code
// the source was read with; the cascade ends when the sink wants no more.
void RunCascade(ContextState &context, LookupFile &file, TextSink &sink);

#endif  // FILEVER_SOURCE_CASCADE_H
