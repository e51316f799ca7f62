// Where the library's attributes live on Linux: attribute N of the library
// (".ENHVERSION", ".VERSION") is the extended attribute "user." + N, the
// convention under which SMB file servers keep their clients' attributes.
// The library's host layer reads them there, and the filever command writes
// them there. The header defines no symbol.
#ifndef FILEVER_ATTRIBUTE_NAMESPACE_H
#define FILEVER_ATTRIBUTE_NAMESPACE_H

#include <string_view>

inline constexpr std::string_view kUserNamespace = "user.";

#endif  // FILEVER_ATTRIBUTE_NAMESPACE_H
