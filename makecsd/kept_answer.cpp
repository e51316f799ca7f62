// The kept "VerStamp:" answer of a context.
#include "kept_answer.h"

char *VerStampScratch(ContextState &context) {
    DropKeptAnswer(context);
    context.kept.cKeptVerStampBuf[0] = '\0';  // a text found is written with its zeros to the end
    return context.kept.cKeptVerStampBuf;
}

void KeepVerStampAnswer(ContextState &context, const HostFileInfo &info, int64_t scanStartNs, bool found) {
    KeptAnswer &kept = context.kept;
    kept.valid = info.regular && info.modifiedNs < scanStartNs && info.changedNs < scanStartNs;
    kept.hostGeneration = HostGeneration();
    kept.info = info;
    kept.found = found;
}

bool KeptVerStampAnswer(ContextState &context, const HostFileInfo &info, bool *found, const char **text) {
    const KeptAnswer &kept = context.kept;
    if (!kept.valid || kept.hostGeneration != HostGeneration() || !kept.info.SameState(info)) {
        DropKeptAnswer(context);
        return false;
    }
    *found = kept.found;
    *text = kept.cKeptVerStampBuf;
    return true;
}

void DropKeptAnswer(ContextState &context) { context.kept.valid = false; }
