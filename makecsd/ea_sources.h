// The attribute sources of the cascade: the version text kept in the
// ".ENHVERSION" or the ".VERSION" attribute of a file. Each works on the
// lookup's open file and its own query block of the context, writes the text
// into room (kVersionBufSize bytes; a value is shorter than its query
// block) and returns it with the code of the query.
#ifndef FILEVER_EA_SOURCES_H
#define FILEVER_EA_SOURCES_H

#include "byte_view.h"
#include "source_text.h"

#include <cstdint>
#include <string_view>

struct ContextState;
class LookupFile;

// The text of the ".ENHVERSION" and ".VERSION" attributes: the value from
// its byte 10 on. Return 0, or the host's code of a refused query.
SourceText GetVersionStringFromEAs(ContextState &context, LookupFile &file, char *room);
SourceText GetOldVersionStringFromEAs(ContextState &context, LookupFile &file, char *room);

// The text that a value of attribute name holds, as the query of a file's
// attribute reads it: the value from its byte 10 on, up to its first NUL.
// False when it holds none: shorter, empty, or longer than the reply that
// the query's block has room for.
bool AttributeValueText(std::string_view name, ByteView value, ByteView *text);

#endif  // FILEVER_EA_SOURCES_H
