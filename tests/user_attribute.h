// Gives a test file attribute N, which the library reads as the Linux
// extended attribute "user." + N.
#ifndef FILEVER_TESTS_USER_ATTRIBUTE_H
#define FILEVER_TESTS_USER_ATTRIBUTE_H

#include <sys/xattr.h>

#include <string>

// Sets attribute name of path to value; on failure errno tells why (ENOTSUP
// for a file system that keeps no user. attributes).
inline bool SetUserAttribute(const std::string &path, const std::string &name, const std::string &value) {
    return setxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0) == 0;
}

#endif  // FILEVER_TESTS_USER_ATTRIBUTE_H
