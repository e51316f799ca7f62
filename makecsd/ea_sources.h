// The attribute sources of the cascade: the version text kept in the
// ".ENHVERSION" or the ".VERSION" attribute of a file. Each works on the
// lookup's open file, puts its text into the context's cVersionBuf and sets
// *pfFound to 1 only when it did; callers decide on the flag, not on the
// code.
#ifndef FILEVER_EA_SOURCES_H
#define FILEVER_EA_SOURCES_H

#include <cstdint>

struct ContextState;
class LookupFile;

// The text of the ".ENHVERSION" and ".VERSION" attributes: the value from
// its byte 10 on. Return 0, or the host's code of a refused query.
uint32_t GetVersionStringFromEAs(ContextState &context, LookupFile &file, uint32_t *pfFound);
uint32_t GetOldVersionStringFromEAs(ContextState &context, LookupFile &file, uint32_t *pfFound);

#endif  // FILEVER_EA_SOURCES_H
