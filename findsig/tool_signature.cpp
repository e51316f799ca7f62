// The tool's own version signature, so that sigview run on its own
// executable reports it.
#include "build_signature.h"

namespace {

FILEVER_SIGNATURE_NOTE(kToolSignature, "sigview - show the version signature of a file");

}  // namespace
