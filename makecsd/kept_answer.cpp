// The one kept "VerStamp:" answer.
#include "kept_answer.h"

#include "filever_internal.h"

namespace {

struct Kept {
    bool valid = false;
    HostFileInfo info;
    bool found = false;
};

Kept g_kept;
char cKeptVerStampBuf[kVersionBufSize];

}  // namespace

char *VerStampScratch() {
    DropKeptAnswer();
    cKeptVerStampBuf[0] = '\0';  // a text found is written with its zeros to the end
    return cKeptVerStampBuf;
}

void KeepVerStampAnswer(const HostFileInfo &info, int64_t scanStartNs, bool found) {
    g_kept.valid = info.regular && info.modifiedNs < scanStartNs && info.changedNs < scanStartNs;
    g_kept.info = info;
    g_kept.found = found;
}

bool KeptVerStampAnswer(const HostFileInfo &info, bool *found, const char **text) {
    if (!g_kept.valid || !g_kept.info.SameState(info)) {
        DropKeptAnswer();
        return false;
    }
    *found = g_kept.found;
    *text = cKeptVerStampBuf;
    return true;
}

void DropKeptAnswer() { g_kept.valid = false; }
