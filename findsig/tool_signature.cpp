// The tool's own version signature, so that sigview run on its own
// executable reports it.
#include "build_signature.h"

namespace {

[[gnu::used]] constexpr auto kToolSignature = FILEVER_BUILD_SIGNATURE("sigview - show the version signature of a file");

}  // namespace
