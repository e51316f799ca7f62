// The attribute sources of the cascade: the version text kept in the
// ".ENHVERSION" or the ".VERSION" attribute of a file. Each works on the
// lookup's open file and its own query block of the context, writes the text
// into room (kVersionBufSize bytes; a value is shorter than its query
// block) and returns it with the code of the query.
#ifndef FILEVER_EA_SOURCES_H
#define FILEVER_EA_SOURCES_H

#include "source_text.h"

#include <cstdint>

struct ContextState;
class LookupFile;

// The text of the ".ENHVERSION" and ".VERSION" attributes: the value from
// its byte 10 on. Return 0, or the host's code of a refused query.
SourceText GetVersionStringFromEAs(ContextState &context, LookupFile &file, char *room);
SourceText GetOldVersionStringFromEAs(ContextState &context, LookupFile &file, char *room);

#endif  // FILEVER_EA_SOURCES_H
