// The kept answers of a context: its "VerStamp:" answer and the signature
// of a lookup that had no room for it.
#include "kept_answer.h"

#include <cstring>

char *VerStampScratch(ContextState &context) {
    DropKeptAnswer(context);
    context.keptVerStamp.kept.text[0] = '\0';  // a text found is written with its zeros to the end
    return context.keptVerStamp.kept.text;
}

namespace {

// Keeps what kept holds for the file described by info, whose reading began
// at startNs: only when both its times are older than that moment can the
// file's state be trusted.
void Keep(KeptText &kept, const HostFileInfo &info, int64_t startNs) {
    kept.valid = info.regular && info.modifiedNs < startNs && info.changedNs < startNs;
    kept.hostGeneration = HostGeneration();
    kept.info = info;
}

// What kept holds is for a file the host now describes by info.
bool HoldsFor(const KeptText &kept, const HostFileInfo &info) {
    return kept.valid && kept.hostGeneration == HostGeneration() && kept.info.SameState(info);
}

}  // namespace

void KeepVerStampAnswer(ContextState &context, const HostFileInfo &info, int64_t scanStartNs, bool found) {
    Keep(context.keptVerStamp.kept, info, scanStartNs);
    context.keptVerStamp.found = found;
}

bool KeptVerStampAnswer(ContextState &context, const HostFileInfo &info, bool *found, const char **text) {
    const KeptVerStamp &kept = context.keptVerStamp;
    if (!HoldsFor(kept.kept, info)) {
        DropKeptAnswer(context);
        return false;
    }
    *found = kept.found;
    *text = kept.kept.text;
    return true;
}

void DropKeptAnswer(ContextState &context) {
    context.keptVerStamp.kept.valid = false;
    context.keptSignature.valid = false;
}

void KeepSignatureAnswer(ContextState &context, const HostFileInfo &info, int64_t lookupStartNs, const char *text) {
    Keep(context.keptSignature, info, lookupStartNs);
    std::memcpy(context.keptSignature.text, text, std::strlen(text) + 1);
}

const char *KeptSignatureAnswer(ContextState &context, const HostFileInfo &info) {
    KeptSignature &kept = context.keptSignature;
    kept.valid = HoldsFor(kept, info);
    return kept.valid ? kept.text : nullptr;
}
