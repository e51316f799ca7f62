// The kept "VerStamp:" answer of a context.
#include "kept_answer.h"

#include <cstring>

char *VerStampScratch(ContextState &context) {
    DropKeptAnswer(context);
    context.keptVerStamp.text[0] = '\0';  // a text found is written with its zeros to the end
    return context.keptVerStamp.text;
}

namespace {

// A file's state can be trusted when both its times are older than the
// moment its reading began.
bool SettledBefore(const HostFileInfo &info, int64_t startNs) {
    return info.regular && info.modifiedNs < startNs && info.changedNs < startNs;
}

}  // namespace

void KeepVerStampAnswer(ContextState &context, const HostFileInfo &info, int64_t scanStartNs, bool found) {
    KeptVerStamp &kept = context.keptVerStamp;
    kept.valid = SettledBefore(info, scanStartNs);
    kept.hostGeneration = HostGeneration();
    kept.info = info;
    kept.found = found;
}

bool KeptVerStampAnswer(ContextState &context, const HostFileInfo &info, bool *found, const char **text) {
    const KeptVerStamp &kept = context.keptVerStamp;
    if (!kept.valid || kept.hostGeneration != HostGeneration() || !kept.info.SameState(info)) {
        DropKeptAnswer(context);
        return false;
    }
    *found = kept.found;
    *text = kept.text;
    return true;
}

void DropKeptAnswer(ContextState &context) {
    context.keptVerStamp.valid = false;
    context.keptSignature.valid = false;
}

void KeepSignatureAnswer(ContextState &context, const HostFileInfo &info, int64_t lookupStartNs, const char *text) {
    KeptSignature &kept = context.keptSignature;
    kept.valid = SettledBefore(info, lookupStartNs);
    kept.hostGeneration = HostGeneration();
    kept.info = info;
    std::memcpy(kept.text, text, std::strlen(text) + 1);
}

const char *KeptSignatureAnswer(ContextState &context, const HostFileInfo &info) {
    KeptSignature &kept = context.keptSignature;
    kept.valid = kept.valid && kept.hostGeneration == HostGeneration() && kept.info.SameState(info);
    return kept.valid ? kept.text : nullptr;
}
