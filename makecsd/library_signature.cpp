// The version signature of the library. It is linked into libfilever.so and
// is a member of libfilever.a that nothing refers to, so a program linked
// with the static archive carries only its own signature, never the
// library's.
#include "build_signature.h"

namespace {

FILEVER_SIGNATURE_NOTE(kLibrarySignature, "filever library - find, parse, compare and pack version signatures");

}  // namespace
