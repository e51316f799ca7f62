// The command's own version signature, so that sigview and filever show,
// run on the filever executable, report it.
#include "build_signature.h"

namespace {

FILEVER_SIGNATURE_NOTE(kToolSignature, "filever command - show, compare, pack, make and check version signatures");

}  // namespace
