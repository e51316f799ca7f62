// The "VerStamp:" answer of the last scan that decided it (found the first
// such text, or read the whole file without one), kept in the context of the
// lookup for that one file, so that the "VerStamp:" lookup that follows a
// signature lookup on the same unchanged file answers without reading it
// again. Beside it, the signature of a lookup that had no room for it
// (KeepSignatureAnswer below), under the same rules.
//
// The answer is keyed on the file's device, inode, size and its times of
// last modification and change, as the host told them for the open file the
// scan read, and on the host table that read it. It is kept only when both
// times are older than the moment the scan began, so that a file written
// during the scan, or so shortly before it that the host's time stamps
// cannot tell, is scanned again. One file at most is kept per context; an
// answer asked for a file in any other state is not given.
#ifndef FILEVER_KEPT_ANSWER_H
#define FILEVER_KEPT_ANSWER_H

#include "context.h"
#include "host_ops.h"

#include <cstdint>

// Where a scan writes the "VerStamp:" text it finds alongside its own
// search: 4096 bytes, the text and zeros behind it. Writing there drops the
// context's kept answer first.
char *VerStampScratch(ContextState &context);

// Keeps the answer now in VerStampScratch() for the file described by info,
// whose scan began at scanStartNs (the host's clock).
void KeepVerStampAnswer(ContextState &context, const HostFileInfo &info, int64_t scanStartNs, bool found);

// The kept answer for a file the host now describes by info: true when there
// is one for exactly that state, with *found and, when found, the 4096 bytes
// of the text in *text.
bool KeptVerStampAnswer(ContextState &context, const HostFileInfo &info, bool *found, const char **text);

// Drops both kept answers of the context.
void DropKeptAnswer(ContextState &context);

// Keeps the signature text of a lookup that had no room for it, for the file
// described by info, whose lookup began at lookupStartNs (the host's
// clock), with the same rule of times as the "VerStamp:" answer.
void KeepSignatureAnswer(ContextState &context, const HostFileInfo &info, int64_t lookupStartNs, const char *text);

// The kept signature for a file the host now describes by info, or null;
// any other file drops it.
const char *KeptSignatureAnswer(ContextState &context, const HostFileInfo &info);

#endif  // FILEVER_KEPT_ANSWER_H
